#!/usr/bin/env bash
# check-packages.sh <source folder> [<jobs>]
# The Debian packages, as root (skipped otherwise, said on standard output):
#  - builds them with dpkg-buildpackage from a copy of the tree, with
#    Debian's compiler flags (dpkg-buildflags: -O2, -D_FORTIFY_SOURCE=2, the
#    hardening options), whose warnings are errors, as in the lanes' builds,
#    but without debug information; the build leaves nothing in the tree
#    that git would not ignore (a checkout's .gitignore), as a build in a
#    checkout would show in its `git status`; the previous version that the
#    upgrade starts from ("<version>~prev") is the same packages with that
#    version in their control files (and in the dependencies of one on
#    another), repacked with dpkg-deb rather than built a second time;
#  - runs lintian on them: no error and no warning;
#  - in a throw-away root, an overlay of the host's / in private mount,
#    IPC, process and network namespaces, whose upper folder lists every
#    file written (what it sees of the host is said below): the
#    installation refused over a planted folder, then the previous version
#    installed on a host without a CIM server (said), stand-ins of sfcb
#    (with a subscription that sfcb stored) and OpenPegasus (standins/)
#    installed later under /usr and the module registered in both with
#    krnacim-register (sfcb then started, storing the alerts it cannot
#    deliver), the installed programs run (show_config, watch_events, whose
#    simulated run writes nothing into the packages' folders but keeps its
#    logs and snapshot in the user's state folder, the module's alert
#    indications and every class of it through cim_enum, a Java program
#    through the jar and the JNI library, show_config built against the
#    development files
#    with pkg-config and with CMake, the CMake one also installed; the
#    family log, which they share, keeping each one's lines), the
#    upgrade (logs, snapshots, configuration and the registrations kept),
#    a removal with OpenPegasus stopped whose fallback fails too (the
#    package kept installed, and registered again where the removal took
#    it out), the removal with OpenPegasus stopped, and then sfcb's tools
#    failing too, with apt as the documents print it (the module's package
#    removed, its folder out of the servers' provider folders and sfcb's
#    alert indication provider set aside, so that they start without it
#    with sfcb's subscription in place, what stays in them said once with
#    the kept command that takes it out, which a reinstallation takes back
#    and which then works; configuration and state kept, nothing of the
#    module left in the servers, tarnell-libs alone left to purge) and the
#    purge (nothing left, nothing of another user's at the names of the
#    files it removes, a lock's file that a process holds kept, in / and
#    in /run/tarnell with the folder, and a thousand names another user
#    planted said in one line, escaped, without a process each). Each start
#    of sfcb that hangs, as sfcb's does, is killed and said.
# The throw-away root sees nothing of the project on the host and reaches
# nothing of it: the host is / under a layer on which the packages are
# installed and the module registered in servers whose tools call out to
# the host (host.sh), and the root sees it under a layer that hides what
# the project left there (hide-project.sh), with a /dev and a network of
# its own; the trials pass as on a host without the project, no port of
# the host's loopback is reached and no tool of its servers is run.
# Nothing is written under /usr or in the programs' working directory while
# they run, only in the packages' folders. The builds and the trials run in
# a mount namespace of the lane's own, where the host's folders of the
# packages (/var/log/tarnell, /var/lib/tarnell, /etc/tarnell, /run/tarnell)
# are the lane's own (private-folders.sh): the host's stay as they are, and
# what the host's programs write there meanwhile (a CIM server's logs) is
# neither seen nor a fault; each path the lane wrote there is a fault. A
# --isolation COMMAND... runs that command in place of the builds and
# trials, in the same namespace and with the same looks after it, so that
# check-isolation.sh tests them. Reports every fault, then exits 1 if there
# was one, with their count in one line. As the throw-away root sees the
# host's /, trials during which the host's packages changed (its dpkg
# database) tell nothing of the packages: that is said in one line instead
# of their faults, and the script exits 1, after naming what the lane wrote
# in the host's folders of the packages. Each phase says how long it took.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The halves: the lane (here, no option), which goes on in a mount namespace
# of its own (--private), where it builds and starts the trials (--trial).
trial=false
case ${1:-} in
--trial) trial=true; shift ;;
--private) shift ;;
*)
    if [ "$(id -u)" != 0 ]; then
        echo "packages: skipped (the package trials run as root)"
        exit 0
    fi
    exec unshare --mount --propagation private -- "$0" --private "$@"
    ;;
esac
step=()
if [ "${1:-}" = --isolation ]; then
    shift
    step=("$@")
else
    src=$(cd "$1" && pwd)
    jobs=${2:-2} # in the trial: the work folder of the builds
fi
# hang_limit: the guards against a hang, scaled as every test's time limit.
. "$here/../support/time-limit.sh"
. "$here/private-folders.sh"
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}
# Ends the script with status 1 after a fault, or when the host's packages
# changed during the trials; the trial leaves the count of its faults to the
# build half (in $work/trial-faults), which says the total. The build half
# first names what it wrote in the host's folders of the packages.
dpkg_changed=false
finish() {
    if ! $trial; then
        while read -r path; do
            [ -z "$path" ] || fail "the lane wrote in the host's folders of the packages: $path"
        done < <(private_folders_written)
        private_dir=
    fi
    if [ "$faults" -gt 0 ] || $dpkg_changed; then
        [ "$faults" = 0 ] || $trial || echo "packages: $faults fault(s)" >&2
        exit 1
    fi
}
phase_start=$SECONDS
phase() {
    echo "packages: $* ($((SECONDS - phase_start)) s)"
    phase_start=$SECONDS
}

if ! $trial; then
    work=$(mktemp -d /tmp/check-packages.XXXXXX)
    listener=
    # (The private folders' file system first unmounted from $work, so that
    # rm removes its folder on the host's /tmp.)
    leave() {
        [ -z "$listener" ] || kill "$listener"
        umount -l "$work/private" 2>/dev/null
        rm -rf "$work"
    }
    trap leave EXIT
    mkdir "$work/private"
    private_folders_make "$work/private" || { fail "the host's folders of the packages cannot be made the lane's own"; finish; }
    # The builds, lintian and the listener of the trials; none in place of
    # the isolation step's command.
    if [ ${#step[@]} = 0 ]; then
        # The tree as git knows it, changes not yet committed included.
        mkdir "$work/src" "$work/prev" "$work/current"
        (cd "$src" && git ls-files -z -co --exclude-standard | tar --null -T - -cf -) | tar -xf - -C "$work/src" ||
            { fail "the tree cannot be copied"; finish; }
        copied=$(cd "$src" && git ls-files -co --exclude-standard)
        cd "$work/src"
        version=$(dpkg-parsechangelog -S Version)
        # The variables of the environment that would have the builds run a
        # program, or take code or objects, that no check has passed are
        # unset (drop_build_variables), said in one line.
        script=packages root=$src/scripts/..
        . "$src/scripts/lib/common.sh"
        drop_build_variables
        export DEB_BUILD_OPTIONS="nocheck noddebs parallel=$jobs" DEB_CFLAGS_APPEND="-g0 -Werror" \
            DEB_CXXFLAGS_APPEND="-g0 -Werror"
        # With TARNELL_CCACHE=1 (scripts/check's, when it uses the compiler
        # cache), the package builds use ccache, the copy's folder made
        # relative in what it compares as the checkout's is; nothing else
        # does. debhelper gives the build a home folder of its own, so the
        # cache is named as the check finds it: else each build would fill a
        # new one. The cache folder and ccache's configuration are trusted as
        # the check trusts them (ccache_trust, for the folder named so), else
        # the builds go without the cache, said in one line; without it,
        # ccache's folders of compilers' names are taken out of PATH too.
        # dpkg-buildpackage and dpkg-buildflags are given an empty folder of
        # configuration (XDG_CONFIG_HOME), so that they read no user's
        # buildpackage.conf (whose hooks are commands) or buildflags.conf;
        # lintian reads no user's or system's configuration either.
        build_env=(XDG_CONFIG_HOME="$work/config")
        cached=false
        if [ "${TARNELL_CCACHE-}" = 1 ] && command -v ccache >/dev/null; then
            cache=(CCACHE_BASEDIR="$work/src")
            cache_dir=${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null)} || cache_dir=
            [ -z "$cache_dir" ] || cache+=(CCACHE_DIR="$cache_dir")
            if refusal=$(export "${cache[@]}"; ccache_trust || echo "$ccache_refused") && [ -n "$refusal" ]; then
                echo "packages: the package builds do not use the compiler cache ccache: $refusal"
            else
                build_env+=("${cache[@]}" CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
                cached=true
            fi
        fi
        $cached || path_without_ccache
        if ! env "${build_env[@]}" dpkg-buildpackage -b -uc -us >"$work/build.log" 2>&1; then
            tail -n 40 "$work/build.log" >&2
            fail "dpkg-buildpackage failed"
            finish
        fi
        phase "built the packages of version $version"
        # The previous version: each package unpacked, its version (and the
        # exact version it asks of the others) lowered, and packed again. Its
        # files are the build's, the copy of the changelog under
        # /usr/share/doc included; only dpkg's records of it differ.
        for deb in "$work"/*.deb; do
            unpacked="$work/prev/${deb##*/}.d"
            if ! dpkg-deb -R "$deb" "$unpacked" ||
                ! sed -i -e "s/^Version: .*/Version: $version~prev/" -e "s/(= ${version//./\\.})/(= $version~prev)/g" \
                    "$unpacked/DEBIAN/control" ||
                ! dpkg-deb --root-owner-group -Zgzip -z1 -b "$unpacked" "$work/prev/" >/dev/null; then
                fail "the package ${deb##*/} cannot be repacked as version $version~prev"
                finish
            fi
            rm -rf "$unpacked"
        done
        phase "repacked them as version $version~prev"
        # What git, given the tree as a checkout of its own, finds untracked and
        # not ignored beyond the files copied.
        git init -q "$work/src" || fail "git cannot take the copy of the tree"
        left=$(git -C "$work/src" -c core.excludesFile=/dev/null ls-files -o --exclude-standard | sort |
                   comm -13 <(sort <<<"$copied") -)
        rm -rf "$work/src/.git"
        [ -z "$left" ] || fail "the package builds left files in the tree that .gitignore does not name: $(tr "\n" " " <<<"$left")"
        lintian --no-user-dirs --ignore-lintian-env --no-cfg --fail-on error,warning --tag-display-limit 0 "$work/tarnell_${version}_amd64.changes" \
            >"$work/lintian.log" 2>"$work/lintian.err" || fail "lintian: $(cat "$work/lintian.log" "$work/lintian.err")"
        phase "lintian: $(grep -c . "$work/lintian.log") line(s) (infos only, if any)"
        mv "$work"/*.deb "$work/current/"
        # The trials run over a host where the project is installed and in
        # use (below): they must pass as on a host without it, and leave it as
        # it was. Its servers' tools, if they ran, would note it in
        # $work/host-tool-ran and connect to a port of the host's loopback,
        # where a listener notes every connection in $work/reached.
        python3 -c '
import os, socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen()
with open(sys.argv[1] + ".new", "w") as port:
    print(server.getsockname()[1], file=port)
os.rename(sys.argv[1] + ".new", sys.argv[1])
while True:
    connection, _ = server.accept()
    with open(sys.argv[2], "a") as reached:
        print("reached", file=reached)
    connection.close()' "$work/port" "$work/reached" &
        listener=$!
        # A guard against a hang only: the listener starts at once.
        for _ in $(seq $((10 * $(hang_limit 30)))); do [ -e "$work/port" ] && break; sleep 0.1; done
        [ -e "$work/port" ] || { fail "the listener on the host's loopback did not start"; finish; }
    fi
    # The trials in namespaces of their own, with a network of their own:
    # the overlay's mounts, the libraries' lock files in the overlay's / and
    # any process left go with them; the process ids count the processes
    # the purge starts. Their faults (standard error) are kept aside until
    # the host's dpkg database, which the overlay sees, is found as it was
    # before them: names, times of change and contents of its files, read
    # where private-folders.sh keeps it as the host has it.
    dpkg_database() {
        (cd "$work/private/dpkg" && find status available info updates triggers -type f -printf '%p %C@\n' \
            -exec sha256sum {} + 2>/dev/null) | sort | sha256sum
    }
    host_before=$(dpkg_database)
    status=0
    if [ ${#step[@]} = 0 ]; then
        unshare --mount --ipc --pid --net --fork --propagation private -- "$0" --trial "$src" "$work" \
            2>"$work/trial.err" || status=$?
    else
        "${step[@]}" 2>"$work/trial.err" || status=$?
    fi
    # What the lane wrote in the host's folders of the packages is named
    # (finish) even then.
    if [ "$(dpkg_database)" != "$host_before" ]; then
        echo "packages: the host's packages changed during the trials (its dpkg database); nothing is known" \
            "of the packages: run the lane again (scripts/check --lane packages)" >&2
        dpkg_changed=true
    else
        cat "$work/trial.err" >&2
        counted=$(cat "$work/trial-faults" 2>/dev/null)
        faults=$((faults + ${counted:-0}))
        [ "$status" = 0 ] || [ "${counted:-0}" -gt 0 ] || fail "the trials ended with status $status"
    fi
    [ ! -e "$work/reached" ] || fail "the trials reached a port of the host's loopback"
    for ran in "$work/host-tool-ran" "$work/upper$work/host-tool-ran"; do
        [ ! -e "$ran" ] || fail "the trials ran tools of the host's CIM servers: $(cat "$ran")"
    done
    finish
    if [ ${#step[@]} = 0 ]; then
        echo "packages: built, lintian clean, installed, upgraded, removed and purged"
    else
        echo "packages: the isolation step passed"
    fi
    exit 0
fi

# ---- the trial, in the namespaces: $2 is the work folder of the builds.
work=$jobs
trap 'echo "$faults" >"$work/trial-faults"' EXIT
upper=$work/upper
root=$work/root
mapfile -t packages < <(sed -n 's/^Package: //p' "$work/src/debian/control")
# The host: the machine's /, under a layer on which the project is
# installed and in use (host.sh), so that the trials show they see nothing
# of it. Then the host as the trials see it: under a layer that hides what
# the project left on it, made by hide-project.sh in an overlay of its own.
# (The layers are on a file system of their own: overlayfs takes no layer
# below another one's folder.)
layers=$work/layers
mkdir -p "$layers" "$work/sealing"
mount -t tmpfs -o mode=0755 tmpfs "$layers" || { fail "no file system for the host's layers"; finish; }
. "$here/host.sh"
read -r port <"$work/port"
plant_host "$layers/host" "$work/current" "$port" "$work/host-tool-ran" || { fail "the installed host cannot be planted"; finish; }
host=$layers/host:/
mkdir -p "$layers/seal" "$layers/seal-work"
mount -t overlay overlay -o "lowerdir=$host,upperdir=$layers/seal,workdir=$layers/seal-work" "$work/sealing" &&
    chroot "$work/sealing" /bin/bash -s -- "${packages[@]}" <"$here/hide-project.sh" &&
    umount "$work/sealing" || { fail "what the project left on the host cannot be hidden"; finish; }
mkdir -p "$upper" "$work/overlay-work" "$root"
mount -t overlay overlay -o "lowerdir=$layers/seal:$host,upperdir=$upper,workdir=$work/overlay-work" "$root" ||
    { fail "the overlay of the host cannot be mounted"; finish; }
mount -t proc proc "$root/proc"
# A /dev of its own: the devices programs use, pseudo-terminals of its own
# (apt runs dpkg on one) and an empty /dev/shm; nothing else of the
# host's, no socket (/dev/log).
mount -t tmpfs -o mode=0755,nosuid tmpfs "$root/dev"
for device in null zero full random urandom tty; do
    : >"$root/dev/$device"
    mount --bind "/dev/$device" "$root/dev/$device"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
for fd in 0:stdin 1:stdout 2:stderr; do
    ln -s "/proc/self/fd/${fd%%:*}" "$root/dev/${fd#*:}"
done
# /var/lock is /run/lock, in a /run as empty as after a boot
# (hide-project.sh): made, as Debian's, for everyone to write.
mkdir -p "$root/run/lock"
chmod 1777 "$root/run/lock"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
# The network is the trials' own: the port the host listens on (the
# listener of the build half) is not reachable.
! in_root /bin/bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null ||
    fail "the throw-away root reaches the port $port of the host's loopback"
# . fixtures.sh: sfcb_starts (and, in the root, the stand-in servers)
. "$here/fixtures.sh"

# No manual page index rebuilt at each installation in the throw-away root.
rm -f "$root/var/lib/man-db/auto-update"
deploy=$work/src/obj-packages/src/provider/deploy
scratch=$work/scratch
mkdir -p "$root$scratch"

# The files of the upper folder: path, type, size and time of change.
listing() { (cd "$upper" && find . -mindepth 1 -path "./${scratch#/}" -prune -o -printf '%P %y %s %C@\n' | sort); }
# What changed in the upper folder since the listing given, path by path,
# but the folders of / itself, whose times change as files come and go.
changed_since() {
    local path type
    comm -13 <(echo "$1") <(listing) | while read -r path type _; do
        [ "$type" = d ] && [ -d "/$path" ] && continue
        echo "$path"
    done | sort -u
}

registered_in() {
    local server=$1
    case $server in
    sfcb) in_root grep -qsx KRNA_StorageVolume /var/lib/sfcb/registration/repository/root/krna/classSchemas ;;
    pegasus) in_root env PEGASUS_HOME=/var/lib/pegasus cimprovider -l -m KRNA_Module >/dev/null 2>&1 ;;
    esac
}

# ---- a folder of the packages that another user planted stops the
# installation before anything is unpacked.
for plant in "-o nobody -m 0755:belongs to another user" "-m 0777:is writable by its group or others"; do
    in_root install -d ${plant%%:*} /var/log/tarnell
    if in_root dpkg -i "$work"/prev/tarnell-libs_*.deb >"$work/plant.log" 2>&1; then
        fail "installed over a planted /var/log/tarnell (${plant%%:*})"
    fi
    grep -q "folder /var/log/tarnell refused: /var/log/tarnell ${plant#*:}" "$work/plant.log" ||
        fail "a planted /var/log/tarnell (${plant%%:*}) is not refused as such: $(grep tarnell "$work/plant.log")"
    [ "$(in_root dpkg-query -W -f '${Status}' tarnell-libs 2>/dev/null)" != "install ok installed" ] ||
        fail "tarnell-libs is installed over a planted /var/log/tarnell"
    rm -rf "$root/var/log/tarnell"
done

# ---- the previous version, on a host without a CIM server
in_root dpkg -i "$work"/prev/*.deb >"$work/install.log" 2>&1 ||
    fail "the previous version does not install without a CIM server: $(tail -n 20 "$work/install.log")"
[ "$(grep -c 'no CIM server found' "$work/install.log")" = 1 ] ||
    fail "the installation without a CIM server does not say once that it registered the module in none"
phase "refused planted folders, installed the previous version"

# ---- CIM servers installed later: the stand-ins under /usr, the module
# registered in each by hand, as the documents say.
in_root /bin/bash -c "
    . '$here/fixtures.sh'
    make_schema '$scratch/schema' '$deploy' &&
        install_sfcb /usr '$scratch/schema' &&
        sfcb_store_subscription /var/lib/sfcb/registration/repository/root/interop &&
        PEGASUS_HOME=/var/lib/pegasus install_pegasus /usr '$scratch/schema' full" >"$work/servers.log" 2>&1 ||
    fail "the stand-in servers cannot be set up: $(tail -n 5 "$work/servers.log")"
sfcb_state() { in_root /bin/bash -c 'find /etc/sfcb /var/lib/sfcb -type f | sort | xargs cat'; }
# (Not the providerDir the server runs with, which each start sets.)
pegasus_state() { in_root /bin/bash -c 'cd /var/lib/pegasus && find . -type f ! -name running ! -name providerDir.current | sort | xargs grep -H .'; }
sfcb_before=$(sfcb_state)
pegasus_before=$(pegasus_state)
for server in sfcb pegasus; do
    in_root krnacim-register $server >"$work/register.log" 2>&1 ||
        fail "krnacim-register $server: $(tail -n 5 "$work/register.log")"
    registered_in $server || fail "installed: the module is not registered in $server"
done
# sfcb started with the module: it stores the alerts of its subscription,
# which no listener takes, in root/krna, which the removal takes out.
sfcb_starts "installed: sfcb's start" in_root sfcbd
[ -s "$root/var/lib/sfcb/registration/repository/root/krna/krna_raidmonitoralertindication" ] ||
    fail "installed: sfcb's start stored no alert in root/krna"
for folder in /etc/tarnell /var/lib/tarnell /var/log/tarnell; do
    [ "$(stat -c '%U %a' "$root$folder" 2>/dev/null)" = "root 755" ] ||
        fail "installed: $folder is not root's with mode 755: $(stat -c '%U %a' "$root$folder" 2>&1)"
done
phase "set up two CIM servers and registered the module in them"

# ---- the programs, in a working directory of their own; /run/tarnell
# gone, as after a boot without the package's tmpfiles.d entry run: the
# libraries make it again.
cwd=/root/trial-cwd
mkdir -p "$root$cwd"
rm -rf "$root/run/tarnell"
before=$(listing)
run_in_cwd() { in_root /bin/bash -c "cd $cwd && $1"; }
run_in_cwd 'show_config' >"$work/show.xml" || fail "show_config exited with $?"
[ "$(head -c 8 "$work/show.xml")" = "<System " ] || fail "show_config: the document does not begin with <System"
# watch_events, whose controllers and clock are simulated, with a home and
# a TMPDIR of its own: it writes nothing into the host's logs and snapshots
# (only the Pelm type's lock in /run/tarnell), and keeps its own in the
# user's state folder, made 0700.
home=$scratch/watch-home
mkdir -p "$root$home/tmp"
before_watch=$(listing)
run_in_cwd "HOME=$home TMPDIR=$home/tmp watch_events --fresh --change disk-fails --polls 10" >"$work/events.txt" ||
    fail "watch_events exited with $?"
grep -q 'event 404 ' "$work/events.txt" || fail "watch_events: no event 404 (the failed disk): $(head -n 5 "$work/events.txt")"
# The Pelm monitor, whose library's calls take the Pelm type's lock.
run_in_cwd "HOME=$home TMPDIR=$home/tmp watch_events --family pelm --fresh --polls 5" >"$work/events-pelm.txt" ||
    fail "watch_events --family pelm exited with $?"
while read -r path; do
    case /$path in
    /run/tarnell | /run/tarnell/StorLock512 | /root/trial-cwd) ;;
    *) fail "watch_events wrote outside a folder of its own: /$path" ;;
    esac
done < <(changed_since "$before_watch")
own=$root$home/.local/state/tarnell-watch-events
[ "$(stat -c '%U %a' "$own" 2>&1)" = "root 700" ] ||
    fail "watch_events' own folder is not root's with mode 700: $(stat -c '%U %a' "$own" 2>&1)"
for file in WATCHTARNELLConfig.xml WATCHPELMConfig.xml WATCHTARNELLEvents.log WATCHPELMEvents.log; do
    [ -f "$own/$file" ] || fail "watch_events left no $file in its own folder: $(ls "$own" 2>&1 | tr '\n' ' ')"
done
# The module's alert indications, whose monitors keep their snapshots and
# logs in the packages' folders.
run_in_cwd 'cim_enum --indications 3' >"$work/indications.txt" 2>&1 ||
    fail "cim_enum --indications 3 exited with $?: $(head -n 3 "$work/indications.txt")"
run_in_cwd 'cim_enum --classes' >"$work/classes.txt" || fail "cim_enum --classes exited with $?"
classes=0
while read -r class namespaces kinds; do
    [[ $kinds == *instance* ]] || continue
    for ns in ${namespaces//,/ }; do
        classes=$((classes + 1))
        run_in_cwd "cim_enum --namespace $ns $class" >/dev/null 2>"$work/cim_enum.err" ||
            fail "cim_enum --namespace $ns $class exited with $?: $(head -n 3 "$work/cim_enum.err")"
    done
done <"$work/classes.txt"
[ "$classes" -gt 90 ] || fail "cim_enum --classes lists $classes classes with instances"
# Its usage and manual page name the module it ran over by default: the
# installed one.
module=$(run_in_cwd 'cim_enum --help' | sed -n '/--module FILE/,/^  --namespace/p' | grep -o '/[^ ]*/libkrnacim\.so')
[ "$module" = /usr/lib/x86_64-linux-gnu/tarnell/libkrnacim.so ] ||
    fail "cim_enum --help names as its default module: '$module'"
zcat "$root/usr/share/man/man1/cim_enum.1.gz" | sed 's/\\-/-/g' | grep -A 2 -- '--module' | grep -qF -- "$module" ||
    fail "the manual page of cim_enum does not name its default module $module"
# A diagnostic, which writes the diagnostics' log.
device=$(run_in_cwd 'cim_enum KRNA_Device' | sed -n 's/^ *DeviceID = "\(VSK[^"]*\)".*/\1/p' | head -n 1)
run_in_cwd "cim_enum --invoke 'KRNA_DiagService.SystemCreationClassName=\"PG_ComputerSystem\",SystemName=\"localhost\",CreationClassName=\"KRNA_DiagService\",Name=\"TestAdapterInfo\"' RunKRNADiagnostic 'ManagedElement=KRNA_Device.SystemCreationClassName=\"PG_ComputerSystem\",SystemName=\"localhost\",CreationClassName=\"KRNA_Device\",DeviceID=\"$device\"'" \
    >"$work/diag.txt" 2>&1 || fail "a diagnostic of $device through cim_enum failed: $(head -n 3 "$work/diag.txt")"
# The Java bridges: the jar's classes over the JNI library.
mkdir -p "$root$scratch/java"
cat >"$root$scratch/java/Trial.java" <<'EOF'
import com.zeq.sysmgt.raidmgr.dataproc.StorDataProc;
import com.zeq.sysmgt.raidmgr.dataproc.jni.StorRet;

public class Trial {
    public static void main(String[] args) {
        System.loadLibrary("tarnellcore");
        StorDataProc proc = new StorDataProc();
        StorRet ret = proc.getSystemConfig();
        System.out.println(ret.iReturnCode + " " + proc.xmlConfigBuffer.startsWith("<System "));
        proc.destructDLL();
    }
}
EOF
jdk=/usr/lib/jvm/java-17-openjdk-amd64/bin
in_root "$jdk/javac" -J-XX:-UsePerfData -cp /usr/share/java/tarnell.jar -d "$scratch/java" "$scratch/java/Trial.java" ||
    fail "a Java program does not compile against /usr/share/java/tarnell.jar"
java_out=$(run_in_cwd "$jdk/java -XX:-UsePerfData -cp /usr/share/java/tarnell.jar:$scratch/java Trial" 2>&1)
[ "$java_out" = "0 true" ] || fail "the Java bridge through the installed jar and JNI library: $java_out"
# show_config built against the installed core with pkg-config and with CMake.
in_root /bin/bash -c "g++ -std=c++17 -o '$scratch/show_config_pc' '$src/examples/show_config/show_config.cpp' \
        -I'$src/examples/common' \$(pkg-config --cflags --libs tarnellcore)" >"$work/pc.log" 2>&1 ||
    fail "show_config does not build with pkg-config: $(tail -n 5 "$work/pc.log")"
mkdir -p "$root$scratch/cmake-host"
cat >"$root$scratch/cmake-host/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(Host CXX)
find_package(Tarnell REQUIRED)
add_executable(show_config_cmake $src/examples/show_config/show_config.cpp)
target_include_directories(show_config_cmake PRIVATE $src/examples/common)
target_link_libraries(show_config_cmake PRIVATE Tarnell::tarnellcore)
install(TARGETS show_config_cmake DESTINATION bin)
EOF
in_root /bin/bash -c "cmake -S '$scratch/cmake-host' -B '$scratch/cmake-build' -G Ninja &&
        cmake --build '$scratch/cmake-build' && cmake --install '$scratch/cmake-build' --prefix '$scratch/cmake-installed'" \
    >"$work/cmake.log" 2>&1 ||
    fail "show_config does not build and install with find_package(Tarnell): $(tail -n 5 "$work/cmake.log")"
# Each run as built, and the CMake one as installed too (CMake sets an
# installed program's run path anew).
for host in show_config_pc cmake-build/show_config_cmake cmake-installed/bin/show_config_cmake; do
    run_in_cwd "$scratch/$host" >"$work/host.xml" && [ "$(head -c 8 "$work/host.xml")" = "<System " ] ||
        fail "$host, built against the installed core, does not print the document"
done
# What the runs wrote: only the packages' folders, nothing under /usr, in /
# or /var/lock, and nothing in the working directory.
while read -r path; do
    case /$path in
    /var/log/tarnell/* | /var/lib/tarnell/* | /etc/tarnell/* | /run/tarnell/*) ;;
    /root/trial-cwd | /var/log/tarnell | /var/lib/tarnell | /etc/tarnell | /run/tarnell) ;; # their times
    *) fail "written at run time: /$path" ;;
    esac
done < <(changed_since "$before")
[ "$(stat -c '%U %a' "$root/run/tarnell" 2>&1)" = "root 755" ] ||
    fail "the runs did not make /run/tarnell again as root's with mode 755: $(stat -c '%U %a' "$root/run/tarnell" 2>&1)"
[ "$(stat -c '%U %a' "$root/run/tarnell/StorLock512" 2>&1)" = "root 600" ] ||
    fail "the Pelm type's lock file is not root's with mode 600 in /run/tarnell: $(ls -la "$root/run/tarnell" 2>&1)"
for file in /var/log/tarnell/TARNELLlog.txt /var/log/tarnell/krnaprov.log /var/log/tarnell/KRNA_Debug.log \
    /var/lib/tarnell/WATCHTARNELLConfig.xml /var/log/tarnell/WATCHTARNELLEvents.log; do
    [ -f "$root$file" ] || fail "the runs wrote no $file"
done
phase "ran the programs, $classes classes through cim_enum, Java and three host programs"

# ---- the family log, which every process shares in the packages' folder:
# a process's start keeps what the processes before it wrote there (each
# show_config says how many controllers it found).
family=$root/var/log/tarnell/TARNELLlog.txt
found_before=$(grep -c 'Number of Controllers found' "$family")
run_in_cwd 'show_config' >/dev/null || fail "show_config exited with $?"
[ "$found_before" -gt 1 ] && [ "$(grep -c 'Number of Controllers found' "$family")" = $((found_before + 1)) ] ||
    fail "a start took from the family log the lines of the processes before it: $(head -c 600 "$family")"

# ---- the state folder removed, and the catalogue missing: the module's
# monitors make the folder again (root's, mode 0755) for their snapshots;
# the catalogue, a file of the package under /usr, is not made.
catalogue=/usr/lib/x86_64-linux-gnu/tarnell/RaidNLS.properties
if mv "$root/var/lib/tarnell" "$root/var/lib/tarnell.kept" && mv "$root$catalogue" "$root$catalogue.kept"; then
    run_in_cwd 'cim_enum --indications 3' >"$work/state.txt" 2>&1 ||
        fail "cim_enum --indications without the state folder exited with $?: $(head -n 3 "$work/state.txt")"
    [ "$(stat -c '%U %a' "$root/var/lib/tarnell" 2>&1)" = "root 755" ] ||
        fail "the monitor did not make /var/lib/tarnell again as root's with mode 755: $(stat -c '%U %a' "$root/var/lib/tarnell" 2>&1)"
    [ -f "$root/var/lib/tarnell/WATCHTARNELLConfig.xml" ] ||
        fail "the monitor stored no snapshot in the folder it made again: $(ls "$root/var/lib/tarnell" 2>&1)"
    [ ! -e "$root$catalogue" ] || fail "the missing catalogue was made again under /usr"
    rm -rf "$root/var/lib/tarnell"
    mv "$root/var/lib/tarnell.kept" "$root/var/lib/tarnell" && mv "$root$catalogue.kept" "$root$catalogue" ||
        fail "the state folder and the catalogue cannot be put back"
else
    fail "the state folder and the catalogue cannot be moved aside"
fi
phase "made the state folder again, and not the catalogue"

# ---- the upgrade: an administrator's setting, the logs, the snapshot and
# the registrations stay.
echo "nrm.debugMask = 1" >>"$root/etc/tarnell/NRMConfig.conf"
kept=$(cd "$root" && sha256sum etc/tarnell/NRMConfig.conf var/lib/tarnell/WATCHTARNELLConfig.xml \
    var/log/tarnell/TARNELLlog.txt)
servers=$(cat "$root/var/lib/tarnell/krnacim-servers")
in_root dpkg -i "$work"/current/*.deb >"$work/upgrade.log" 2>&1 ||
    fail "the upgrade fails: $(tail -n 20 "$work/upgrade.log")"
[ "$(cd "$root" && sha256sum -c --quiet <<<"$kept" 2>&1)" = "" ] ||
    fail "the upgrade changed: $(cd "$root" && sha256sum -c --quiet <<<"$kept" 2>&1)"
for server in sfcb pegasus; do
    registered_in $server || fail "upgraded: the module is no longer registered in $server"
done
[ "$(cat "$root/var/lib/tarnell/krnacim-servers")" = "$servers" ] ||
    fail "upgraded: the record of the servers changed: $(cat "$root/var/lib/tarnell/krnacim-servers")"
[ "$(in_root dpkg-query -W -f '${Version}' tarnell-libs)" = "$(cd "$work/src" && dpkg-parsechangelog -S Version)" ] ||
    fail "upgraded: tarnell-libs is at $(in_root dpkg-query -W -f '${Version}' tarnell-libs)"
phase "upgraded"

# ---- the removal, with OpenPegasus stopped, first of the module's package,
# then of every package with apt as the documents print it, sfcb's
# repository failing to rebuild meanwhile: the module's folder is taken out
# of the provider folders of each server the removal cannot change, so that
# the server starts once the folder is gone, and what stays there (the
# registration and the classes) is said once with the command kept to take
# it out. A reinstallation takes that back; after the removal of every
# package, both servers start and the kept command takes the module out of
# them. Configuration, state and logs stay; tarnell-libs alone is left to
# purge.
kit=/var/lib/tarnell/krnacim-register
moddir=/usr/lib/x86_64-linux-gnu/tarnell
pegasus_registered=$(pegasus_state)
# OpenPegasus as registered, but its planned providerDir as before.
pegasus_unlisted=$(sed "s|^\(\./providerDir\.planned:lib\):$moddir\$|\1|" <<<"$pegasus_registered")
[ "$pegasus_unlisted" != "$pegasus_registered" ] || fail "registered: the planned providerDir does not name $moddir"
pegasus_ctl() { in_root env PEGASUS_HOME=/var/lib/pegasus cimserver "$@"; }
sfcb_dirs() { in_root sed -n 's/^providerDirs: //p' /etc/sfcb/sfcb.cfg; }
pegasus_ctl -s
# First the module's folder cannot be taken out of OpenPegasus's providerDir
# either (its cimconfig failing): the removal stops, and the package stays
# installed and registered where it was: sfcb, which the removal had taken
# the module out of, gets it back, and the record names both servers.
mkdir -p "$root$scratch/calls-kept"
status=0
in_root env STANDIN_CALLS="$scratch/calls-kept" STANDIN_FAIL=cimconfig:2 dpkg -r tarnell-krnacim >"$work/kept.out" 2>&1 ||
    status=$?
[ "$status" != 0 ] || fail "the removal whose fallback fails passes"
# (dpkg keeps the removal asked for as the package's selection: "deinstall".)
[ "$(in_root dpkg-query -W -f '${db:Status-Status}' tarnell-krnacim 2>&1)" = installed ] ||
    fail "the removal whose fallback fails: tarnell-krnacim is left $(in_root dpkg-query -W -f '${Status}' tarnell-krnacim 2>&1)"
registered_in sfcb || fail "the removal whose fallback fails: the module is not registered in sfcb again: $(grep tarnell-krnacim "$work/kept.out")"
[ "$(sort "$root/var/lib/tarnell/krnacim-servers" 2>&1)" = "$(sort <<<"$servers")" ] ||
    fail "the removal whose fallback fails: the record is $(cat "$root/var/lib/tarnell/krnacim-servers" 2>&1), not $servers"
[ "$(pegasus_state)" = "$pegasus_registered" ] ||
    fail "the removal whose fallback fails: OpenPegasus changed: $(diff <(echo "$pegasus_registered") <(pegasus_state) | head -n 5)"
grep -q "^tarnell-krnacim: .*: the package stays installed; it is registered again in sfcb under /usr, which this removal had taken it out of; start or repair the server, then remove the package again\$" "$work/kept.out" ||
    fail "the removal whose fallback fails: what became of the servers is not said: $(grep tarnell-krnacim "$work/kept.out")"
phase "kept installed and registered where the fallback of the removal failed"
mkdir -p "$root$scratch/calls"
for round in krnacim all; do
    status=0
    case $round in
    krnacim)
        left=("pegasus /usr -")
        in_root dpkg -r tarnell-krnacim tarnell-tools >"$work/remove.out" 2>&1 || status=$?
        ;;
    all)
        left=("pegasus /usr -" "sfcb /usr -")
        in_root env STANDIN_CALLS="$scratch/calls" STANDIN_FAIL=sfcbrepos:1 \
            apt-get remove -y tarnell-libs tarnell-simapi libtarnell-java >"$work/remove.out" 2>&1 || status=$?
        ;;
    esac
    # (apt has dpkg write to a terminal of its own, its lines ended by CR LF.)
    tr -d '\r' <"$work/remove.out" >"$work/remove.log"
    [ "$status" = 0 ] || fail "the removal ($round) with OpenPegasus stopped fails: $(tail -n 20 "$work/remove.log")"
    [ "$(in_root dpkg-query -W -f '${Status}' tarnell-krnacim 2>/dev/null)" != "install ok installed" ] ||
        fail "removed ($round): tarnell-krnacim is still installed"
    said=$(grep "^tarnell-krnacim: the module's folder is out of the provider folders of .*, so that the server starts without it, but the module's registration and classes stay there: start or repair the server, then take them out with $kit/sbin/krnacim-register all --remove\$" "$work/remove.log")
    [ "$(wc -l <<<"$said")" = 1 ] || fail "removed ($round): what stays is not said once: $(grep tarnell-krnacim "$work/remove.log")"
    for line in "${left[@]}"; do
        grep -qF "${line%% *} under /usr" <<<"$said" || fail "removed ($round): what stays in ${line%% *} is not said: $said"
    done
    [ "$(sort "$root$kit/var/lib/tarnell/krnacim-servers" 2>&1)" = "$(printf '%s\n' "${left[@]}")" ] ||
        fail "removed ($round): the kept record is $(cat "$root$kit/var/lib/tarnell/krnacim-servers" 2>&1)"
    [ ! -e "$root/var/lib/tarnell/krnacim-servers" ] ||
        fail "removed ($round): the record is left: $(cat "$root/var/lib/tarnell/krnacim-servers")"
    [ "$(pegasus_state)" = "$pegasus_unlisted" ] ||
        fail "removed ($round): OpenPegasus is not as registered with the module's folder out of its planned providerDir: $(diff <(echo "$pegasus_unlisted") <(pegasus_state) | head -n 5)"
    [ "$(sfcb_dirs)" = "/usr/lib/sfcb /usr/lib/cmpi" ] || fail "removed ($round): sfcb's providerDirs is $(sfcb_dirs)"
    case $round in
    krnacim)
        registered_in sfcb && fail "removed ($round): the module is left in sfcb"
        in_root dpkg -i "$work"/current/tarnell-krnacim_*.deb "$work"/current/tarnell-tools_*.deb >"$work/reinstall.log" 2>&1 ||
            fail "the reinstallation fails: $(tail -n 20 "$work/reinstall.log")"
        [ ! -e "$root$kit" ] || fail "reinstalled: $kit is left"
        [ "$(sort "$root/var/lib/tarnell/krnacim-servers" 2>&1)" = "$(sort <<<"$servers")" ] ||
            fail "reinstalled: the record is $(cat "$root/var/lib/tarnell/krnacim-servers" 2>&1), not $servers"
        registered_in sfcb || fail "reinstalled: the module is not registered in sfcb"
        sfcb_starts "reinstalled: sfcb's start" in_root sfcbd
        ;;
    all)
        # sfcb's removal was undone, but for the folder.
        registered_in sfcb || fail "removed ($round): sfcb's removal, which failed, was not undone"
        # apt took along every package that needs tarnell-libs, and dpkg
        # keeps tarnell-libs alone, for its configuration file and purge.
        known=$(in_root dpkg-query -W -f '${Package} ${db:Status-Status}\n' | awk '/tarnell/ && $2 != "not-installed"')
        [ "$known" = "tarnell-libs config-files" ] || fail "removed ($round): dpkg knows $known"
        ;;
    esac
done
[ "$(cd "$root" && sha256sum -c --quiet <<<"$kept" 2>&1)" = "" ] ||
    fail "the removal removed: $(cd "$root" && sha256sum -c --quiet <<<"$kept" 2>&1)"
[ ! -e "$root$moddir" ] || fail "removed: $moddir is left"
# Both servers start without the folder, and the kept command then takes
# the module out of them.
pegasus_ctl >"$work/start.log" 2>&1 || fail "OpenPegasus does not start after the removal: $(cat "$work/start.log")"
sfcb_starts "removed: sfcb's start, its subscription in place" in_root sfcbd
in_root "$kit/sbin/krnacim-register" all --remove >"$work/kept.log" 2>&1 ||
    fail "the kept command does not take the module out of the servers: $(tail -n 5 "$work/kept.log")"
sfcb_starts "removed by the kept command: sfcb's start" in_root sfcbd
[ "$(sfcb_state)" = "$sfcb_before" ] || fail "removed: sfcb is not as it was: $(diff <(echo "$sfcb_before") <(sfcb_state) | head -n 5)"
[ "$(pegasus_state)" = "$pegasus_before" ] ||
    fail "removed: OpenPegasus is not as it was: $(diff <(echo "$pegasus_before") <(pegasus_state) | head -n 5)"
[ ! -e "$root$kit/var/lib/tarnell/krnacim-servers" ] ||
    fail "removed: the module is still recorded in $(cat "$root$kit/var/lib/tarnell/krnacim-servers")"
phase "removed with OpenPegasus stopped, reinstalled, removed with sfcb failing, both started, and the module taken out of them later"

# ---- the purge, with apt as the documents print it: nothing of the
# packages or the libraries is left; what the upper folder still holds is
# dpkg's own, the trial's setup, or folders of / that the trial's files
# passed through. Of what lies at the names of the locks' files and record
# queues that an earlier version or a build without the packages left in /,
# and of an earlier version's record queues in /var/lock, only root's
# regular files go,
# and of the locks' files only those whose lock no process holds: a folder,
# another user's file, a link (to a file of root's) and a lock's file held
# by a running process (a program of a build without the packages) stay.
# So does, in /run/tarnell, a lock's file whose lock a process of the
# libraries holds (a console or a server still running), with the folder;
# the folder's other files go, a lock's file whose lock no one holds and a
# record queue. What stays is said in one line, with every name escaped, whatever another
# user planted in /var/lock (a thousand names, a name that would move the
# terminal's cursor and write a line of its own, a name with the "\c" that
# cuts echo's output), with no process for each name; the purge succeeds.
own_files=(/StorLock1792 /StorShMem-512sec /var/lock/StorShMem-512 /run/tarnell/StorLock1792 /run/tarnell/StorShMem-512)
others=(/StorLock7 /StorLock9 /StorShMem-9 /var/lock/StorShMem-7 /var/lock/StorShMem-9 /var/lock/StorShMem-3)
held=/StorLock512 run_held=/run/tarnell/StorLock512
forged="StorShMem-1$(printf '\033[2K\r')tarnell-libs: purge complete"
in_root /bin/sh -ec '
    for file in /StorLock512 /StorLock1792 /StorShMem-512sec /var/lock/StorShMem-512 /run/tarnell/StorLock512 /run/tarnell/StorLock1792 /run/tarnell/StorShMem-512; do
        : >"$file"; chmod 600 "$file"
    done
    mkdir /StorLock7 /var/lock/StorShMem-7
    echo "nobody'"'"'s" >/var/lock/StorShMem-7/kept
    chown -R nobody /var/lock/StorShMem-7
    for file in /StorLock9 /StorShMem-9 /var/lock/StorShMem-9; do echo "nobody'"'"'s" >"$file"; chown nobody "$file"; done
    echo "root'"'"'s" >/root/linked
    ln -s /root/linked /var/lock/StorShMem-3' || fail "the names of the purge cannot be planted"
in_root setpriv --reuid=nobody --regid=nogroup --clear-groups /bin/bash -c '
    cd /var/lock && touch StorShMem-{1000..1999} "$1" "StorShMem-2\c"' planter "$forged" ||
    fail "nobody cannot plant names in /var/lock"
planted=$((${#others[@]} + 1002))
# The held locks: a process of root's holding the locks of /StorLock512 and
# /run/tarnell/StorLock512 (as the libraries do, flock), said once it holds
# them.
rm -f "$root$scratch/held"
in_root /bin/sh -c "exec 9<$held 8<$run_held && flock 9 && flock 8 && : >$scratch/held && exec sleep 600" &
holder=$!
# A guard against a hang only: the holder locks at once.
for _ in $(seq $((10 * $(hang_limit 30)))); do [ -e "$root$scratch/held" ] && break; sleep 0.1; done
[ -e "$root$scratch/held" ] || fail "the holder of $held and $run_held did not take their locks"
pids_before=$(cat "$root/proc/sys/kernel/ns_last_pid")
in_root apt-get purge -y tarnell-libs >"$work/purge.out" 2>&1 || fail "the purge fails: $(tail -n 20 "$work/purge.out")"
processes=$(($(cat "$root/proc/sys/kernel/ns_last_pid") - pids_before))
sed 's/\r$//' "$work/purge.out" >"$work/purge.log"
# Looked at in the root, where /var/lock leads to the root's /run/lock.
for path in "${own_files[@]}"; do
    ! in_root test -e "$path" || fail "purged: $path, a file of root's an earlier version made, is left"
done
for path in "${others[@]}" "/var/lock/$forged" '/var/lock/StorShMem-2\c' /var/lock/StorShMem-1999; do
    in_root test -e "$path" -o -L "$path" || fail "purged: $path, which is not root's to remove, was removed"
done
for path in "$held" "$run_held"; do
    in_root test -e "$path" || fail "purged: $path, whose lock a running process holds, was removed"
done
[ "$(in_root ls -A /run/tarnell 2>&1)" = "${run_held##*/}" ] ||
    fail "purged: /run/tarnell holds $(in_root ls -A /run/tarnell 2>&1), not ${run_held##*/} alone"
[ "$(in_root cat /var/lock/StorShMem-7/kept /StorShMem-9 /var/lock/StorShMem-9 /root/linked 2>&1)" = "nobody's
nobody's
nobody's
root's" ] || fail "purged: what was planted changed"
said=$(grep '^tarnell-libs: ' "$work/purge.log")
[ "$said" = "tarnell-libs: the purge left /run/tarnell with $run_held, whose lock a running process of the libraries holds (a console or a CIM server still running); at the names of earlier versions' and builds' lock files (/StorLock...) and record queues (/StorShMem-..., /var/lock/StorShMem-...): $planted name(s) that are not regular files of root's (another user's, or a folder or a link); $held, whose lock a running process holds (a program of a build without the packages)" ] ||
    fail "purged: what the purge left is not said in one line, with the held locks' files named: $(head -c 800 <<<"$said" | od -c | head -n 16)"
raw=$(LC_ALL=C grep -a 'tarnell\|Stor' "$work/purge.log" | LC_ALL=C grep -a $'[\001-\010\013-\037\177]')
[ -z "$raw" ] || fail "purged: a name another user planted reached the output as it is: $(head -c 300 <<<"$raw" | od -c | head -n 6)"
[ "$processes" -lt 1000 ] || fail "purged: $processes processes for the $planted names planted"
kill "$holder"
wait "$holder" 2>/dev/null
in_root rm -rf "${others[@]}" "$held" /run/tarnell /root/linked
rm -rf "$root"/run/lock/StorShMem-*
while read -r path type; do
    case /$path in
    /var/lib/dpkg/* | /var/log/dpkg.log | /var/cache/debconf/* | /var/cache/man/* | /var/lib/man-db/auto-update) continue ;;
    /var/log/apt* | /var/cache/apt* | /var/lib/apt*) continue ;;
    /etc/sfcb* | /var/lib/sfcb* | /usr/share/sfcb* | /var/lib/pegasus* | /usr/bin/sfcb* | /usr/bin/cim*) continue ;;
    /usr/lib/sfcb | /usr/lib/cmpi) continue ;;
    /root/trial-cwd | "${scratch%/*}"*) continue ;;
    esac
    # A folder of / itself, passed through.
    [ "$type" = d ] && [ -d "/$path" ] && continue
    fail "left after the purge: /$path ($type)"
done < <(cd "$upper" && find . -mindepth 1 -path "./${scratch#/}" -prune -o -printf '%P %y\n')
phase "purged: $processes processes for $planted names planted"
finish
