#!/usr/bin/env bash
# check-register.sh <krnacim-register> <folder of the module's class and registration files> <the package's prerm>
# Runs the registration command against stand-ins of sfcb's and OpenPegasus's
# tools (standins/), in a temporary folder: a registration and its removal,
# a second run, sfcb's classes staged again at an upgrade, a server that is
# not there or not running, a schema that lacks a class or that others can
# change, another copy of the module in a server's provider folders, a
# module whose folder is not known, a failure at each step and a signal,
# each leaving the server's state as it was or fully registered, an undo
# that fails, and the package's removal (its prerm) with a server's tool
# that cannot be run, or with a server that is gone. Every sfcb holds a subscription to the module's alerts
# that sfcb stored, with properties its schema lacks, and starts (its
# stand-in sfcbd) after each kind of removal with it in place: the start
# that waits for ever for a provider that cannot load its library, as
# sfcb's does, is a fault. The cases of failures and signals run over a
# small module cut from the real class files: a removal deletes each of the
# real module's 200 classes from OpenPegasus with a call of its own, and
# the real module's removal is proven once.
# The cases run in groups side by side, each in a folder of its own with
# its own copies of the module's installation (and so its own record of the
# servers) and of the servers, copied from one fixture made first. Reports
# every fault, then exits 1 if there was one.
set -uo pipefail
command=$(realpath -- "$1")
deploy=$(realpath -- "$2")
prerm=$(realpath -- "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/check-register.XXXXXX)
groups=()
trap 'for pid in "${groups[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
# Traversable by other users, for the schema that nobody copies.
chmod 0711 "$work"
cd "$work"
fail() {
    echo "FAIL: $*" >&2
}

# ---- the shared fixture, made once: the module installed, whole and small,
# the schema, sfcb with a stored subscription and OpenPegasus. Each group's
# folder starts as a copy of $work/first (one process): mod, small, sfcb,
# pegasus, tmp and calls.
mkdir -p "$work/first/tmp" "$work/first/calls"

# install_module DIR DEPLOY: the module as installed under DIR/usr: the
# command, the class and registration files of DEPLOY, the module.
install_module() {
    local usr=$1/usr
    mkdir -p "$usr/sbin" "$usr/share/krnacim" "$usr/lib/x86_64-linux-gnu/tarnell"
    cp "$command" "$usr/sbin/krnacim-register"
    cp "$2"/krnacim*.mof "$2"/krnacim*.reg "$usr/share/krnacim/"
    : >"$usr/lib/x86_64-linux-gnu/tarnell/libkrnacim.so"
}
install_module "$work/first/mod" "$deploy"

# The small module: the first classes of the class file of root/krna (a
# class file names only classes defined above, so its first ones compile
# alone), the whole class file of the interop namespace and OpenPegasus's
# registration of the module with its first providers.
first_blocks() { awk -v n="$1" '{ print } /^};/ && ++k == n { exit }' "$2"; }
mkdir "$work/small-deploy"
cp "$deploy"/krnacim-interop.mof "$deploy"/krnacim*.reg "$work/small-deploy/"
first_blocks 12 "$deploy/krnacim.mof" >"$work/small-deploy/krnacim.mof"
first_blocks 7 "$deploy/krnacim-pegasus.mof" >"$work/small-deploy/krnacim-pegasus.mof"
install_module "$work/first/small" "$work/small-deploy"

# . fixtures.sh: make_schema, install_sfcb, sfcb_starts, sfcb_store_subscription, install_pegasus
. "$here/fixtures.sh"
# hang_limit: the guards against a hang, scaled as every test's time limit.
. "$here/../support/time-limit.sh"
schema=$work/schema
make_schema "$schema" "$deploy"
install_sfcb "$work/first/sfcb" "$schema" >/dev/null &&
    sfcb_store_subscription "$work/first/sfcb/var/lib/sfcb/registration/repository/root/interop" ||
    { fail "the stand-in sfcb cannot be set up"; exit 1; }
PEGASUS_HOME=$work/first/pegasus/home install_pegasus "$work/first/pegasus" "$schema" ||
    { fail "the stand-in OpenPegasus cannot be set up"; exit 1; }

# ---- what each group uses, in its folder $w.

# use_module NAME: the module installation $w/NAME (mod, the whole module,
# or small), copied from the fixture: register, moddir, record, mod.
use_module() {
    mod=$w/$1/usr
    [ -d "$mod" ] || cp -a "$work/first/$1" "$w/$1"
    moddir=$mod/lib/x86_64-linux-gnu/tarnell
    register=$mod/sbin/krnacim-register
    record=$mod/var/lib/tarnell/krnacim-servers
}
# setup_sfcb: sfcb as made first, in $sfcb (copied with the group's
# folder), its provider folders its own.
setup_sfcb() {
    sfcb=$w/sfcb
    interop_repository=$sfcb/var/lib/sfcb/registration/repository/root/interop
    { [ -d "$sfcb" ] || cp -a "$work/first/sfcb" "$sfcb"; } &&
        sed -i "s|$work/first/sfcb/|$sfcb/|g" "$sfcb/etc/sfcb/sfcb.cfg" ||
        fail "the stand-in sfcb cannot be copied"
    sfcb_lib="$sfcb/lib/sfcb $sfcb/lib/cmpi"
}
# files_state DIR SKIP PATTERN...: the regular files that the patterns
# match under DIR but those named SKIP, each with its text, as tail prints
# them after /dev/null, in $state.
files_state() {
    local dir=$1 skip=$2 pattern file files=()
    shift 2
    shopt -s globstar nullglob dotglob
    for pattern in "$@"; do
        for file in "$dir"/$pattern; do
            [ ! -f "$file" ] || [ -L "$file" ] || [ "${file##*/}" = "$skip" ] || files+=("${file#"$dir"/}")
        done
    done
    shopt -u globstar nullglob dotglob
    state=$(cd "$dir" && tail -n +1 -- /dev/null "${files[@]}")
}
# tree_state DIR: the files under DIR's etc and var.
tree_state() { files_state "$1" "" 'etc/**' 'var/**'; }
sfcb_state() { tree_state "$sfcb"; }
stored_instances() { (cd "$interop_repository" && grep -H . cim_* 2>&1); }
# setup_pegasus: OpenPegasus as made first, running, in $pegasus (copied
# with the group's folder).
setup_pegasus() {
    pegasus=$w/pegasus
    export PEGASUS_HOME=$pegasus/home
    [ -d "$pegasus" ] || cp -a "$work/first/pegasus" "$pegasus" || fail "the stand-in OpenPegasus cannot be copied"
}
# The files of OpenPegasus's home but the mark of a running server.
pegasus_state() { files_state "$PEGASUS_HOME" running '**'; }

# run NAME EXPECTED-STATUS ARGS...: runs the command (under the command in
# $guard, where a case sets one); its output is in $w/out and $w/err. A
# status other than the one expected is a fault.
guard=()
run() {
    local name=$1 expected=$2 status=0
    shift 2
    "${guard[@]}" "$register" "$@" >"$w/out" 2>"$w/err" || status=$?
    if [ "$status" != "$expected" ]; then
        fail "$name: krnacim-register $* exited $status, not $expected: $(tail -n 3 "$w/err")"
        return 1
    fi
}
said() {
    local text
    text=$(<"$w/err")$'\n'$(<"$w/out")
    [[ $text == *"$2"* ]] || fail "$1: nothing says '$2': $(<"$w/err")"
}
same_state() {
    local name=$1 before=$2 now=$3
    [ "$before" = "$now" ] || fail "$name: the server's state changed: $(diff <(echo "$before") <(echo "$now") | head -n 8)"
}
# same_sfcb NAME BEFORE, same_pegasus NAME BEFORE: same_state with the
# server's state now.
same_sfcb() {
    sfcb_state
    same_state "$1" "$2" "$state"
}
same_pegasus() {
    pegasus_state
    same_state "$1" "$2" "$state"
}

# fresh_calls: $w/calls made anew and empty, where the stand-ins count
# their calls.
fresh_calls() { rm -rf "$w/calls" && mkdir "$w/calls"; }
# injected_run NAME SIGNAL INJECTION ARGS...: runs the command with a
# failure (FAIL=<tool>:<n>) or a hang (HANG=<tool>:<n>, then SIGNAL to the
# command) injected into the stand-ins; either ends it with status 1, said.
# The stand-in that hangs writes its process id into the FIFO hung.
injected_run() {
    local name=$1 signal=$2 injection=$3 pid status=0 hung= fd
    shift 3
    fresh_calls
    if [[ $injection == FAIL=* ]]; then
        STANDIN_CALLS=$w/calls STANDIN_FAIL=${injection#FAIL=} run "$name" 1 "$@" &&
            said "$name" "undone: the server is as it was"
        return
    fi
    mkfifo "$w/calls/hung"
    exec {fd}<>"$w/calls/hung"
    STANDIN_CALLS=$w/calls STANDIN_HANG=${injection#HANG=} "$register" "$@" >"$w/out" 2>"$w/err" &
    pid=$!
    # A guard against a hang only: the stand-in starts at once.
    read -r -t "$(hang_limit 300)" -u "$fd" hung || fail "$name: the stand-in did not hang as injected"
    exec {fd}<&-
    kill -"$signal" "$pid"
    wait "$pid" || status=$?
    [ "$status" = 1 ] || fail "$name: a signal ends the run with $status, not 1"
    said "$name" "interrupted during"
    [ -z "$hung" ] || kill "$hung" 2>/dev/null
}

# by_hand_module DIR [command]: a module installed by hand under DIR (its
# folder DIR/lib), with its own krnacim-register or without.
by_hand_module() {
    mkdir -p "$1/lib"
    : >"$1/lib/libkrnacim.so"
    if [ "${2:-}" = command ]; then
        mkdir -p "$1/sbin"
        cp "$command" "$1/sbin/krnacim-register"
    fi
}

# without_folder NAME EXPECTED-STATUS COMMAND...: runs a command of a
# server's with the module's folder moved away; its output is in $w/err.
without_folder() {
    local name=$1 expected=$2 status=0
    shift 2
    mv "$moddir" "$moddir.away"
    "$@" >"$w/err" 2>&1 || status=$?
    mv "$moddir.away" "$moddir"
    [ "$status" = "$expected" ] || fail "$name: $* exited $status, not $expected: $(cat "$w/err")"
}
# sfcb_starts_without_folder NAME: sfcb starts and answers with the module's
# folder moved away, its stored subscription in place.
sfcb_starts_without_folder() {
    mv "$moddir" "$moddir.away"
    sfcb_starts "$1" "$sfcb/bin/sfcbd"
    mv "$moddir.away" "$moddir"
}
# The module's alert indication provider's stanzas in a registration file.
indications() { grep -c '^ *type:.*indication' "$1"; }
# An alert that sfcb stored in root/krna (sfcbd's start, the module loaded).
alert_stored() { [ -s "$sfcb/var/lib/sfcb/registration/repository/root/krna/krna_raidmonitoralertindication" ]; }
# What sfcb holds of the module in its repository: its namespace's folder,
# or an instance of one of its classes.
stored_of_module() {
    (cd "$sfcb/var/lib/sfcb/registration/repository" &&
        find . -path ./root/krna -o -iname 'krna_*' | head -n 3)
}

# ---- sfcb, whose repository holds a subscription that sfcb stored: its
# own sfcbrepos -f fails on it, and the command's runs keep it; sfcb starts
# with the module registered, storing the alerts it cannot deliver in
# root/krna, and a removal takes those out with the namespace.
group_sfcb() {
    use_module mod
    setup_sfcb
    local initial stored registered before name other expected how
    sfcb_state; initial=$state
    stored=$(stored_instances)
    cp -a "$sfcb" "$w/sfcb-copy"
    "$w/sfcb-copy/bin/sfcbrepos" -f >/dev/null 2>"$w/err" && fail "sfcbrepos -f passes over a stored listener destination"
    grep -q 'bad property name "SequenceContext"' "$w/err" ||
        fail "sfcbrepos -f does not refuse SequenceContext: $(cat "$w/err")"
    rm -rf "$w/sfcb-copy"
    sfcb_starts "sfcb start before the registration" "$sfcb/bin/sfcbd"
    if run "sfcb registration" 0 sfcb --prefix "$sfcb"; then
        for ns in root/krna root/interop; do
            grep -qx KRNA_ControllerPortController "$sfcb/var/lib/sfcb/registration/repository/$ns/classSchemas" ||
                fail "sfcb registration: $ns holds no KRNA_ControllerPortController"
        done
        grep -q "^providerDirs: $sfcb_lib $moddir\$" "$sfcb/etc/sfcb/sfcb.cfg" ||
            fail "sfcb registration: providerDirs is $(grep providerDirs "$sfcb/etc/sfcb/sfcb.cfg")"
        grep -qx "sfcb $sfcb -" "$record" || fail "sfcb registration: not recorded in $record"
    fi
    [ "$(stored_instances)" = "$stored" ] || fail "sfcb registration: the stored subscription is now $(stored_instances)"
    sfcb_state; registered=$state
    run "sfcb second run" 0 sfcb --prefix "$sfcb" && said "sfcb second run" "already registered"
    same_sfcb "sfcb second run" "$registered"
    # A removal that fails at its last tool call leaves the registration whole.
    STANDIN_CALLS=$w/calls STANDIN_FAIL=sfcbrepos:1 run "sfcb failed removal" 1 sfcb --remove --prefix "$sfcb" &&
        said "sfcb failed removal" "undone"
    same_sfcb "sfcb failed removal" "$registered"
    # sfcb started with the module: the alerts of the subscription stored in
    # root/krna, kept by a registration's rebuild.
    sfcb_starts "sfcb start, registered" "$sfcb/bin/sfcbd"
    alert_stored || fail "sfcb start, registered: no alert stored in root/krna"
    # An upgrade's changed files are staged again.
    echo "#" >>"$mod/share/krnacim/krnacim.reg"
    run "sfcb upgrade" 0 sfcb --prefix "$sfcb" && said "sfcb upgrade" "sfcb: registered"
    cmp -s "$mod/share/krnacim/krnacim.reg" "$sfcb/var/lib/sfcb/stage/regs/krnacim.reg" ||
        fail "sfcb upgrade: the changed krnacim.reg is not staged"
    [ "$(stored_instances)" = "$stored" ] || fail "sfcb upgrade: the stored subscription is now $(stored_instances)"
    alert_stored || fail "sfcb upgrade: the alerts stored in root/krna are gone"
    cp "$deploy/krnacim.reg" "$mod/share/krnacim/"
    # The removal: sfcb as before the registration, nothing of the module in
    # its repository, and it starts with the subscription in place.
    run "sfcb removal" 0 sfcb --remove --prefix "$sfcb"
    same_sfcb "sfcb removal" "$initial"
    [ -z "$(stored_of_module)" ] || fail "sfcb removal: left in the repository: $(stored_of_module)"
    [ ! -e "$record" ] || fail "sfcb removal: $record is left"
    sfcb_starts_without_folder "sfcb start after the removal"
    run "sfcb second removal" 0 sfcb --remove --prefix "$sfcb" && said "sfcb second removal" "not registered"
    # With the module's folder not known, nothing matches it.
    rm "$moddir/libkrnacim.so"
    run "sfcb removal, the module's folder not known" 0 sfcb --remove --prefix "$sfcb" &&
        said "sfcb removal, the module's folder not known" "not registered"
    same_sfcb "sfcb removal, the module's folder not known" "$initial"
    : >"$moddir/libkrnacim.so"
}

# What sfcb refuses to take, nothing changed: another module in its
# provider folders, a schema that lacks a class; and no sfcb at all.
group_sfcb_refused() {
    use_module mod
    setup_sfcb
    local initial before name other expected how class
    sfcb_state; initial=$state
    # Another module in providerDirs: refused, with the command that takes it
    # out (its own krnacim-register, or an edit of sfcb.cfg), which works.
    for how in command edit; do
        other=$w/sfcb-by-hand-$how
        by_hand_module "$other" "$how"
        if [ "$how" = command ]; then
            expected="$other/sbin/krnacim-register sfcb --remove --prefix $sfcb"
        else
            expected="sed -i '/^[[:space:]]*providerDirs[[:space:]]*:/{s| ${other//./\\.}/lib\$||;s| ${other//./\\.}/lib | |}' $sfcb/etc/sfcb/sfcb.cfg"
        fi
        sed -i "s|^providerDirs: .*|& $other/lib|" "$sfcb/etc/sfcb/sfcb.cfg"
        sfcb_state; before=$state
        name="sfcb with a module by hand ($how)"
        run "$name" 6 sfcb --prefix "$sfcb" && said "$name" "another libkrnacim.so is in $other/lib" && said "$name" "($expected"
        same_sfcb "$name" "$before"
        eval "$expected" >/dev/null 2>&1 || fail "$name: $expected failed"
        same_sfcb "$name, taken out" "$initial"
    done

    # A schema without a class the class files need (a superclass, the class
    # of a reference): said, nothing changed.
    for class in CIM_ReplacementFRU CIM_JobSettingData; do
        name="sfcb schema without $class"
        mv "$sfcb/share/sfcb/CIM/Core/$class.mof" "$w/$class.mof"
        run "$name" 4 sfcb --prefix "$sfcb" && said "$name" "$class"
        same_sfcb "$name" "$initial"
        mv "$w/$class.mof" "$sfcb/share/sfcb/CIM/Core/$class.mof"
    done
    run "sfcb not installed" 3 sfcb --prefix "$w/nowhere" && said "sfcb not installed" "sfcbd is not found"
}

# A failure at one of sfcb's tools, or a signal while one runs (TERM):
# the server as it was (the small module).
group_sfcb_injected() {
    use_module small
    setup_sfcb
    local initial
    sfcb_state; initial=$state
    injected_run "sfcb $1" TERM "$1" sfcb --prefix "$sfcb"
    same_sfcb "sfcb $1" "$initial"
}

# An undo that fails, on a disk that is full where the server's files lie
# (a copy from the saved ones back to the server fails): the files are left
# in place, and the saved copies kept and named.
group_sfcb_full_disk() {
    use_module small
    setup_sfcb
    local initial kept
    sfcb_state; initial=$state
    mkdir "$w/full-disk"
    cat >"$w/full-disk/cp" <<'EOF'
#!/bin/bash
case ${*: -2:1} in
*/krnacim-register.*/saved/*) echo "cp: error writing '${*: -1}': No space left on device" >&2; exit 1 ;;
esac
exec /bin/cp "$@"
EOF
    chmod +x "$w/full-disk/cp"
    PATH=$w/full-disk:$PATH STANDIN_CALLS=$w/calls STANDIN_FAIL=sfcbrepos:1 run "sfcb undo on a full disk" 1 sfcb --prefix "$sfcb"
    [ -f "$sfcb/etc/sfcb/sfcb.cfg" ] || fail "sfcb undo on a full disk: sfcb.cfg is gone"
    kept=$(sed -n 's/.* are kept in \(.*\), each under its own path.*/\1/p' "$w/err")
    if [ -z "$kept" ]; then
        fail "sfcb undo on a full disk: no saved copies named: $(cat "$w/err")"
    else
        tree_state "$kept$sfcb"
        same_state "sfcb undo on a full disk: the saved copies" "$initial" "$state"
        rm -rf "$(dirname "$kept")"
    fi
}

# ---- OpenPegasus, with the real module: what it refuses to take, nothing
# changed: no schema named for the two classes root/PG_InterOp lacks, a
# schema that others could change, another module in its provider folders.
group_pegasus_refused() {
    use_module mod
    setup_pegasus
    local initial registered now providers other expected how name case cases
    pegasus_state; initial=$state
    run "pegasus without --schema" 4 pegasus --prefix "$pegasus" &&
        said "pegasus without --schema" "CIM_Controller CIM_PortController"
    same_pegasus "pegasus without --schema" "$initial"

    # A schema that others could change is compiled from nowhere: a folder of
    # it writable by others, a folder above it so, another user's copy.
    mkdir -m 0777 "$w/open"
    mkdir -m 1777 "$w/shared"
    cp -r "$schema" "$w/open-device"
    chmod 0777 "$w/open-device/Device"
    cp -r "$schema" "$w/open/schema"
    cases=("$w/open-device:$w/open-device/Device may be written by other users"
           "$w/open/schema:$w/open may be written by other users")
    if [ "$EUID" = 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups cp -r "$schema" "$w/shared/schema"
        cases+=("$w/shared/schema:$w/shared/schema/Device/CIM_Controller.mof belongs to another user")
    fi
    for case in "${cases[@]}"; do
        run "pegasus --schema ${case%%:*}" 2 pegasus --prefix "$pegasus" --schema "${case%%:*}" &&
            said "pegasus --schema ${case%%:*}" "refused: ${case#*:}"
        same_pegasus "pegasus --schema ${case%%:*}" "$initial"
    done

    # Another module in providerDir: refused, with the command that takes it
    # out (its own krnacim-register, cimconfig, or deleting it from a folder
    # under the server's home), which works.
    for how in command cimconfig home; do
        other=$w/pegasus-by-hand-$how
        by_hand_module "$other" "$how"
        case $how in
        command) expected="$other/sbin/krnacim-register pegasus --remove --prefix $pegasus" ;;
        cimconfig) expected="cimconfig -s providerDir=lib -p" ;;
        home)
            other=$PEGASUS_HOME
            : >"$other/lib/libkrnacim.so"
            expected="rm $other/lib/libkrnacim.so"
            ;;
        esac
        [ "$how" = home ] || "$pegasus/bin/cimconfig" -s "providerDir=lib:$other/lib" -p
        pegasus_state; before=$state
        name="pegasus with a module by hand ($how)"
        run "$name" 6 pegasus --prefix "$pegasus" --schema "$schema" &&
            said "$name" "another libkrnacim.so is in $other/lib" && said "$name" "$expected"
        same_pegasus "$name" "$before"
        PATH=$pegasus/bin:$PATH eval "$expected" >/dev/null 2>&1 || fail "$name: $expected failed"
        same_pegasus "$name, taken out" "$initial"
    done
}

# The real module registered and removed. A class of the module's left
# alone, first in root/PG_InterOp's list (and so right after root/krna's),
# is found by a removal, which deletes it.
group_pegasus() {
    use_module mod
    setup_pegasus
    local registered now providers classes
    if run "pegasus registration" 0 pegasus --prefix "$pegasus" --schema "$schema"; then
        for ns in root/krna root/PG_InterOp; do
            "$pegasus/bin/cimcli" nc -n "$ns" -di >"$w/classes"
            grep -qx KRNA_ControllerPortController "$w/classes" ||
                fail "pegasus registration: $ns holds no KRNA_ControllerPortController"
        done
        providers=$(grep -c '^instance of PG_Provider$' "$deploy/krnacim-pegasus.mof")
        [ "$("$pegasus/bin/cimprovider" -l -m KRNA_Module | wc -l)" = "$providers" ] ||
            fail "pegasus registration: KRNA_Module does not have its $providers providers"
        grep -qx "lib:$moddir" "$PEGASUS_HOME/providerDir.planned" ||
            fail "pegasus registration: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
    fi
    pegasus_state; registered=$state
    run "pegasus second run" 0 pegasus --prefix "$pegasus" --schema "$schema" && said "pegasus second run" "already registered"
    same_pegasus "pegasus second run" "$registered"
    "$pegasus/bin/cimserver" -s
    run "pegasus removal, server stopped" 5 pegasus --remove --prefix "$pegasus" &&
        said "pegasus removal, server stopped" "the module was not removed, and the server is as it was"
    "$pegasus/bin/cimserver"
    run "pegasus removal" 0 pegasus --remove --prefix "$pegasus" &&
        said "pegasus removal" "restart the server (cimserver -s, then cimserver) to take the module's folder out of the providerDir it runs with"
    pegasus_state; now=$state
    grep -qi 'KRNA_' <<<"$now" && fail "pegasus removal: left $(grep -i KRNA_ <<<"$now" | head -n 3)"
    grep -qx "lib" "$PEGASUS_HOME/providerDir.planned" || fail "pegasus removal: providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
    classes=$PEGASUS_HOME/repository/root#PG_InterOp/classes
    sed -i '1i KRNA_ProfileHHRRegisteredProfile CIM_RegisteredProfile' "$classes"
    run "pegasus removal, a class left first in root/PG_InterOp" 0 pegasus --remove --prefix "$pegasus" &&
        said "pegasus removal, a class left first in root/PG_InterOp" "pegasus: removed"
    same_pegasus "pegasus removal, a class left first in root/PG_InterOp" "$now"
}

# ---- OpenPegasus, with the small module: a failure at a step of a
# registration, or a signal (HUP): as it was.
group_pegasus_injected() {
    use_module small
    setup_pegasus
    local initial
    pegasus_state; initial=$state
    injected_run "pegasus $1" HUP "$1" pegasus --prefix "$pegasus" --schema "$schema"
    same_pegasus "pegasus $1" "$initial"
}

# A removal that fails at its last step: undone. The module's folder gone
# while the planned providerDir names it: the server does not start, nor
# does cimconfig take a planned value with it stopped, as in OpenPegasus.
# With the folder there, --folder-only takes it out of the planned
# providerDir with the server stopped, and that alone: the server then
# starts without the folder, and a removal with the server running takes
# out the registration and the classes. A providerDir that names the
# module's folder alone becomes the server's default, never empty.
group_pegasus_folder() {
    use_module small
    setup_pegasus
    local initial registered now
    pegasus_state; initial=$state
    "$pegasus/bin/cimserver" -s
    run "pegasus not running" 5 pegasus --prefix "$pegasus" --schema "$schema" && said "pegasus not running" "the module was not registered, and the server is as it was"
    same_pegasus "pegasus not running" "$initial"
    "$pegasus/bin/cimserver"
    run "pegasus registration, small module" 0 pegasus --prefix "$pegasus" --schema "$schema"
    pegasus_state; registered=$state
    fresh_calls
    STANDIN_CALLS=$w/calls STANDIN_FAIL=cimconfig:2 run "pegasus failed removal" 1 pegasus --remove --prefix "$pegasus" &&
        said "pegasus failed removal" "undone"
    same_pegasus "pegasus failed removal" "$registered"

    "$pegasus/bin/cimserver" -s
    without_folder "the stand-in's start, the module's folder gone" 1 "$pegasus/bin/cimserver" &&
        grep -qxF "cimserver not started: Invalid property value: providerDir=lib:$moddir" "$w/err" ||
        fail "the stand-in's start does not refuse the missing folder as OpenPegasus does: $(cat "$w/err")"
    without_folder "the stand-in's cimconfig, the module's folder gone" 1 "$pegasus/bin/cimconfig" -s providerDir=lib -p &&
        grep -qF "Invalid property value: providerDir=lib:$moddir" "$w/err" ||
        fail "the stand-in's cimconfig -p does not refuse the missing folder as OpenPegasus does: $(cat "$w/err")"
    same_pegasus "the stand-in's refusals" "$registered"
    run "pegasus --folder-only, server stopped" 0 pegasus --remove --folder-only --prefix "$pegasus" &&
        said "pegasus --folder-only, server stopped" "registration and classes stay"
    same_pegasus "pegasus --folder-only, server stopped" "$(sed "s|^lib:$moddir\$|lib|" <<<"$registered")"
    run "pegasus --folder-only again" 0 pegasus --remove --folder-only --prefix "$pegasus" &&
        said "pegasus --folder-only again" "not in the planned providerDir"
    without_folder "pegasus start after --folder-only, the module's folder gone" 0 "$pegasus/bin/cimserver"
    # A registration then puts the folder back, and that alone (as an
    # installation of the packages again does); --folder-only takes it out
    # with the server running too.
    run "pegasus registration after --folder-only" 0 pegasus --prefix "$pegasus" &&
        said "pegasus registration after --folder-only" "pegasus: registered"
    grep -qx "lib:$moddir" "$PEGASUS_HOME/providerDir.planned" ||
        fail "pegasus registration after --folder-only: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
    run "pegasus --folder-only, server running" 0 pegasus --remove --folder-only --prefix "$pegasus"
    grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
        fail "pegasus --folder-only, server running: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
    run "pegasus removal after --folder-only" 0 pegasus --remove --prefix "$pegasus" &&
        said "pegasus removal after --folder-only" "removed (the module's folder was out of the planned providerDir already)"
    pegasus_state; now=$state
    grep -qi 'KRNA_' <<<"$now" && fail "pegasus removal after --folder-only: left $(grep -i KRNA_ <<<"$now" | head -n 3)"
    [ ! -e "$record" ] || fail "pegasus removal after --folder-only: $record is left"
}

# The module's folder the only entry of providerDir: --folder-only, and a
# removal, leave the server's default "lib" there, the one value without
# the folder that OpenPegasus takes.
group_pegasus_folder_alone() {
    use_module small
    setup_pegasus
    run "pegasus registration" 0 pegasus --prefix "$pegasus" --schema "$schema"
    "$pegasus/bin/cimconfig" -s "providerDir=$moddir" -p
    "$pegasus/bin/cimserver" -s
    run "pegasus --folder-only, the folder alone in providerDir" 0 pegasus --remove --folder-only --prefix "$pegasus" &&
        said "pegasus --folder-only, the folder alone in providerDir" "which becomes lib"
    grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
        fail "pegasus --folder-only, the folder alone in providerDir: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
    without_folder "pegasus start after --folder-only, the folder alone in providerDir" 0 "$pegasus/bin/cimserver"
    "$pegasus/bin/cimconfig" -s "providerDir=$moddir" -p
    run "pegasus removal, the folder alone in providerDir" 0 pegasus --remove --prefix "$pegasus"
    grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
        fail "pegasus removal, the folder alone in providerDir: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
}

# ---- a server that the packages' removal finds with a tool it cannot run
# (ARGUMENTS: the server, the tool and how: not-executable or missing), or
# gone (its prefix folder removed): the removal of the module from every
# recorded server (run as the package's prerm does it where this runs as
# root, else krnacim-register all --remove) fails on a tool that cannot run,
# saying so, and leaves the server as it was and in the record, so that
# the package stays installed; a server that is gone is dropped from the
# record, and the removal goes on.
group_server_left() {
    local server=$1 tool=$2 how=$3 registered expected=1 status=0
    use_module small
    setup_$server
    if [ "$server" = sfcb ]; then
        run "$server registration" 0 sfcb --prefix "$sfcb"
    else
        run "$server registration" 0 pegasus --prefix "$pegasus" --schema "$schema"
    fi
    ${server}_state; registered=$state
    local prefix=$w/$server name="$server with $tool $how"
    case $how in
    not-executable) rm "$prefix/bin/$tool" && : >"$prefix/bin/$tool" ;;
    missing) rm "$prefix/bin/$tool" ;;
    gone) rm -rf "$prefix"; expected=0 ;;
    esac
    if [ "$EUID" = 0 ]; then
        # The prerm in a mount namespace of its own, where /var/lib is the
        # module installation's (the record), its command first in PATH.
        PATH=$mod/sbin:$PATH unshare --mount --propagation private \
            sh -c 'mount --bind "$1" /var/lib && exec sh "$2" remove' prerm "$mod/var/lib" "$prerm" \
            >"$w/out" 2>"$w/err" || status=$?
        name="the package's removal, $name"
    else
        "$register" all --remove >"$w/out" 2>"$w/err" || status=$?
    fi
    [ "$status" = "$expected" ] || fail "$name: exited $status, not $expected: $(cat "$w/err")"
    if [ "$how" = gone ]; then
        said "$name" "$server under $prefix is no longer installed: dropped from $record"
        [ ! -e "$record" ] || fail "$name: still in the record: $(cat "$record")"
        return
    fi
    said "$name" "$tool"
    said "$name" "though the server is installed under $prefix"
    [ "$EUID" != 0 ] || said "$name" "the package stays installed"
    grep -qx "$server $prefix -" "$record" || fail "$name: dropped from the record: $(cat "$record" 2>&1)"
    same_$server "$name" "$registered"
}

# ---- both servers, then every recorded registration removed at once.
group_both() {
    use_module small
    setup_sfcb
    setup_pegasus
    local sfcb_initial registered_reg stanzas
    sfcb_state; sfcb_initial=$state
    run "both: pegasus" 0 pegasus --prefix "$pegasus" --schema "$schema"
    run "both: sfcb" 0 sfcb --prefix "$sfcb"
    [ "$(wc -l <"$record")" = 2 ] || fail "both: $record holds $(wc -l <"$record") lines, not 2"
    run "all --remove" 0 all --remove
    same_sfcb "all --remove" "$sfcb_initial"
    "$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 && fail "all --remove: KRNA_Module is left in OpenPegasus"
    [ ! -e "$record" ] || fail "all --remove: $record is left"
}

# Both servers, then the module's folder alone out of both (OpenPegasus
# stopped, sfcb started with the module before, its alerts stored): each
# starts with the folder gone and sfcb's subscription in place; sfcb's alert
# indication provider, which its start would wait for, is set aside until a
# registration takes it back; then every registration is removed with the
# server running, and nothing of the module is left in sfcb.
group_both_folder_only() {
    use_module small
    setup_sfcb
    setup_pegasus
    local sfcb_initial registered_reg stanzas
    sfcb_state; sfcb_initial=$state
    run "both again: sfcb" 0 sfcb --prefix "$sfcb"
    run "both again: pegasus" 0 pegasus --prefix "$pegasus" --schema "$schema"
    sfcb_starts "sfcb start, registered" "$sfcb/bin/sfcbd"
    alert_stored || fail "sfcb start, registered: no alert stored in root/krna"
    stanzas=$(indications "$mod/share/krnacim/krnacim.reg")
    sfcb_state
    registered_reg=$(sed '/^providerDirs:/d; /^==> .*\/\(providerRegister\|krnacim\.reg\) <==$/,/^$/d' <<<"$state")
    "$pegasus/bin/cimserver" -s
    run "all --remove --folder-only" 0 all --remove --folder-only &&
        said "all --remove --folder-only" "alert indication provider's registration is set aside"
    grep -q "^providerDirs: $sfcb_lib\$" "$sfcb/etc/sfcb/sfcb.cfg" ||
        fail "all --remove --folder-only: providerDirs is $(grep providerDirs "$sfcb/etc/sfcb/sfcb.cfg")"
    for file in registration/providerRegister stage/regs/krnacim.reg; do
        [ "$(indications "$sfcb/var/lib/sfcb/$file")" = 0 ] ||
            fail "all --remove --folder-only: sfcb's $file still registers the alert indication provider"
    done
    [ "$(grep -c '^\[' "$sfcb/var/lib/sfcb/stage/regs/krnacim.reg")" = "$(($(grep -c '^\[' "$mod/share/krnacim/krnacim.reg") - stanzas))" ] ||
        fail "all --remove --folder-only: sfcb's staged krnacim.reg lost other stanzas than the alert indication provider's"
    sfcb_state
    same_state "all --remove --folder-only: sfcb but providerDirs and the registrations" \
        "$registered_reg" "$(sed '/^providerDirs:/d; /^==> .*\/\(providerRegister\|krnacim\.reg\) <==$/,/^$/d' <<<"$state")"
    grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
        fail "all --remove --folder-only: the planned providerDir is $(grep . "$PEGASUS_HOME/providerDir.planned")"
    [ "$(wc -l <"$record")" = 2 ] || fail "all --remove --folder-only: $record holds $(wc -l <"$record") lines, not 2"
    sfcb_starts_without_folder "sfcb start after all --remove --folder-only, the module's folder gone"
    without_folder "OpenPegasus start after all --remove --folder-only, the module's folder gone" 0 "$pegasus/bin/cimserver"
    "$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 ||
        fail "all --remove --folder-only: KRNA_Module is no longer registered in OpenPegasus"
    # A registration takes sfcb's alert indication provider back.
    run "sfcb registration after --folder-only" 0 sfcb --prefix "$sfcb"
    [ "$(indications "$sfcb/var/lib/sfcb/registration/providerRegister")" = "$stanzas" ] ||
        fail "sfcb registration after --folder-only: providerRegister registers $(indications "$sfcb/var/lib/sfcb/registration/providerRegister") classes of the alert indication provider, not $stanzas"
    sfcb_starts "sfcb start, registered again" "$sfcb/bin/sfcbd"
    run "all --remove after --folder-only" 0 all --remove
    same_sfcb "all --remove after --folder-only" "$sfcb_initial"
    "$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 && fail "all --remove after --folder-only: KRNA_Module is left in OpenPegasus"
    [ ! -e "$record" ] || fail "all --remove after --folder-only: $record is left"
    sfcb_starts_without_folder "sfcb start after all --remove"
}

# ---- the work folder, which holds the copies an undo puts back, only where
# no one else can rename it: a TMPDIR that others may write without the
# sticky bit, or under a folder so, is refused before anything changes, and
# so is a relative one that realpath cannot resolve (from a working folder
# that was removed), whose check must end; one with the sticky bit (as
# /tmp) serves. And the usage: no server, "all" without --remove, --help
# with other words, and the usage on a standard output that is full or
# closed: one line, status 2.
group_usage() {
    use_module small
    setup_sfcb
    local sfcb_initial case dir name status output args=()
    sfcb_state; sfcb_initial=$state
    mkdir -m 0777 "$w/open-tmp" "$w/open-above"
    mkdir "$w/open-above/tmp" "$w/rel-tmp"
    mkdir -m 1777 "$w/sticky-tmp"
    # Each case <TMPDIR>:<why it is refused>, TMPDIR being $w/<TMPDIR>, or,
    # where it begins with ../, <TMPDIR> itself, taken from $w/gone.
    for case in "open-tmp:$w/open-tmp may be written by other users" \
        "open-above/tmp:$w/open-above may be written by other users" \
        "../rel-tmp:../rel-tmp/krnacim-register."; do
        dir=${case%%:*}
        name="TMPDIR $dir"
        if [[ $dir == ../* ]]; then
            # Run from $w/gone, removed first; a run that does not end is
            # stopped (status 124).
            mkdir "$w/gone"
            (cd "$w/gone" && rmdir "$w/gone" && guard=(timeout "$(hang_limit 60)") && TMPDIR=$dir run "$name" 2 sfcb --prefix "$sfcb")
        else
            TMPDIR=$w/$dir run "$name" 2 sfcb --prefix "$sfcb"
        fi && said "$name" "refused: ${case#*:}"
        same_sfcb "$name" "$sfcb_initial"
        [ -z "$(ls -A "$w/${dir#../}")" ] || fail "$name: left $(ls -A "$w/${dir#../}")"
    done
    TMPDIR=$w/sticky-tmp run "TMPDIR with the sticky bit" 0 sfcb --prefix "$sfcb" &&
        TMPDIR=$w/sticky-tmp run "TMPDIR with the sticky bit, removal" 0 sfcb --remove --prefix "$sfcb"
    same_sfcb "TMPDIR with the sticky bit" "$sfcb_initial"

    run "no server" 2 || true
    run "all without --remove" 2 all
    for case in "--help extra:--help" "sfcb --help:--help" "-h -h:-h" "--remove -h:-h"; do
        read -r -a args <<<"${case%:*}"
        run "${case%:*}" 2 "${args[@]}" && [ ! -s "$w/out" ] &&
            [ "$(cat "$w/err")" = "krnacim-register: ${case##*:} takes no other arguments (krnacim-register ${case##*:} prints the usage)" ] ||
            fail "${case%:*}: not refused in one line: $(cat "$w/out" "$w/err")"
    done
    run "--help" 0 --help && grep -q '^usage: krnacim-register' "$w/out" || fail "--help prints no usage"
    for output in /dev/full closed; do
        status=0
        if [ "$output" = closed ]; then
            "$register" --help >&- 2>"$w/err" || status=$?
        else
            "$register" --help >"$output" 2>"$w/err" || status=$?
        fi
        [ "$status" = 2 ] && [ "$(wc -l <"$w/err")" = 1 ] && grep -q '^krnacim-register: the usage cannot be written: ' "$w/err" ||
            fail "--help on a standard output $output: status $status, $(cat "$w/err")"
    done
}

# ---- the groups, side by side; each one's output is printed once all
# have ended, in this order.
parts=(pegasus both_folder_only both pegasus_folder pegasus_folder_alone sfcb sfcb_refused pegasus_refused
       sfcb_full_disk usage)
for injection in FAIL=sfcbstage:1 FAIL=sfcbstage:2 FAIL=sfcbrepos:1 HANG=sfcbrepos:1 HANG=sfcbstage:2; do
    parts+=("sfcb_injected $injection")
done
for left in "pegasus cimconfig not-executable" "pegasus cimcli missing" "pegasus - gone" \
    "sfcb sfcbrepos not-executable" "sfcb sfcbunstage missing" "sfcb - gone"; do
    parts+=("server_left $left")
done
for injection in FAIL=cimconfig:2 FAIL=cimmof:1 FAIL=cimmof:2 FAIL=cimmof:3 FAIL=cimmof:4 FAIL=cimmof:5 HANG=cimmof:2; do
    parts+=("pegasus_injected $injection")
done
started=$SECONDS
for i in "${!parts[@]}"; do
    (
        w=$work/job$i
        # A copy of the fixture, with the command's own work folders (kept
        # when an undo fails) in tmp.
        cp -a "$work/first" "$w" && cd "$w" || exit 1
        export TMPDIR=$w/tmp
        group_${parts[i]}
        echo "$SECONDS" >"$work/job$i.seconds"
        exit 0
    ) >"$work/job$i.log" 2>&1 &
    groups+=($!)
done
for i in "${!groups[@]}"; do
    wait "${groups[i]}" || echo "FAIL: the cases of ${parts[i]} ended with status $?" >>"$work/job$i.log"
done
groups=()
faults=0
for i in "${!parts[@]}"; do
    took=?
    [ ! -f "$work/job$i.seconds" ] || took=$(($(<"$work/job$i.seconds") - started))
    echo "== ${parts[i]} ($took s)"
    [ ! -s "$work/job$i.log" ] || cat "$work/job$i.log"
    faults=$((faults + $(grep -c '^FAIL: ' "$work/job$i.log")))
done
if [ "$faults" -gt 0 ]; then
    echo "register: $faults fault(s)" >&2
    exit 1
fi
echo "register: every case passed"
