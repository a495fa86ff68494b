#!/usr/bin/env bash
# check-ccache.sh <scripts folder>
# scripts/check compiles through the compiler cache ccache only where its
# cache folder, what that holds, its folder of temporary files, its remote
# storage and every configuration file ccache reads are the user's or
# root's and no other user can change them or a folder above them; else it
# compiles without the cache (ccache's folders of compilers' names taken out
# of PATH too) and says why in one line. The variables of the environment
# that would have a build run a program or take objects that no check has
# passed (ccache's CCACHE_PREFIX, CCACHE_COMPILERCHECK, CCACHE_SECONDARY_STORAGE,
# CMake's launchers, ...) it unsets, saying which in one line. As root, with
# a folder of nobody's whose ccache.conf names a program of theirs
# (prefix_command, which ccache runs before each compile; it leaves a mark)
# and which holds an object of theirs, reached through each way ccache finds
# a configuration, a store or a program: the check of the x64 lane, its
# cmake a stand-in that compiles one small file through the launcher it is
# given, never runs that program, never takes that object and prints the
# lines. The same program named in a configuration of root's own runs: the
# cache is used where it may be. ccache is our stand-in
# (stand-in-ccache/ccache), so that the check runs where ccache is not
# installed; where it is, the stand-in must name the same folders and
# settings as ccache for each case. Skipped (77) where it cannot be shown:
# not root, no user nobody.
set -euo pipefail
umask 022
scripts=$1
stand_in=$(cd "$(dirname "$0")/stand-in-ccache" && pwd)
[ "$(id -u)" = 0 ] || { echo "skipped: files of another user's are made as root"; exit 77; }
nobody=$(id -u nobody 2>/dev/null) || { echo "skipped: no user nobody"; exit 77; }
real=$(command -v ccache || true)
top=$(mktemp -d /tmp/check-ccache.XXXXXX)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Stand-ins: dpkg-query finds every package installed; cmake, configuring,
# compiles tiny.c as a build would, through the launcher it is given, and
# links through a linker launcher of the environment, as CMake does where
# none is given; ctest passes. ccache's stand-in comes first in PATH, and a
# folder of compilers' names as ccache's (cc running ccache) next.
mkdir "$top/bin" "$top/masquerade" "$top/masquerade/ccache"
cat >"$top/bin/dpkg-query" <<'EOF_QUERY'
#!/bin/sh
shift 3
for package; do echo "$package ii "; done
EOF_QUERY
cat >"$top/bin/cmake" <<'EOF_CMAKE'
#!/bin/sh
[ "$1" != --build ] || exit 0
launcher=
for arg; do
    case $arg in -DCMAKE_C_COMPILER_LAUNCHER=*) launcher=${arg#*=} ;; esac
done
$launcher cc -c "$TINY" -o "$TINY.o"
${CMAKE_C_LINKER_LAUNCHER:-} true
EOF_CMAKE
printf '#!/bin/sh\n' >"$top/bin/ctest"
chmod +x "$top/bin"/*
ln -s "$stand_in/ccache" "$top/masquerade/ccache/cc"
echo 'int tiny(void) { return 1; }' >"$top/tiny.c"

# prefix_command programs that leave a mark and then compile: nobody's and
# root's own; the configurations naming them; an object of nobody's where a
# remote storage of theirs, or one that a group may write, would hand it
# back.
mark() {
    printf '#!/bin/sh\necho "$0" >>%s\nexec "$@"\n' "$top/marks" >"$1"
    chmod 755 "$1"
}
conf() {
    mkdir -p "${1%/*}"
    printf 'prefix_command = %s\n' "$2" >"$1"
}
mkdir -m 755 "$top/nobody" "$top/own" "$top/group" "$top/sticky" "$top/caches" "$top/loose" "$top/shares"
mark "$top/nobody/mark"
mark "$top/own-mark"
conf "$top/nobody/ccache.conf" "$top/nobody/mark"
conf "$top/nobody/home/.config/ccache/ccache.conf" "$top/nobody/mark"
mkdir -m 755 "$top/nobody/inner"
conf "$top/nobody/inner/ccache.conf" "$top/nobody/mark"
conf "$top/own/ccache.conf" "$top/own-mark"
conf "$top/group/ccache.conf" "$top/own-mark"
conf "$top/loose/ccache.conf" "$top/own-mark"
mkdir -m 775 "$top/loose/a"
chmod 775 "$top/loose/a"
conf "$top/shares/ccache.conf" "$top/own-mark"
echo "remote_storage = file:$top/group|read-only" >>"$top/shares/ccache.conf"
echo planted >"$top/nobody/tiny.c.o"
echo planted >"$top/group/tiny.c.o"
chmod 775 "$top/group"
chmod 1777 "$top/sticky"
chown -R nobody: "$top/nobody"
chown root: "$top/nobody/inner" "$top/nobody/inner/ccache.conf"
: >"$top/system.conf"

# Where ccache is installed, the stand-in names what it names.
# Runs the command in the case's environment alone.
in_case() {
    # shellcheck disable=SC2086 # the environment is split on purpose
    env -i PATH="$top/bin:$stand_in:$top/masquerade/ccache:$PATH" HOME="$top/home" TINY="$top/tiny.c" \
        TARNELL_BUILD_ROOT="$top/build" CCACHE_CONFIGPATH2="$top/system.conf" $environment "$@"
}
names() {
    in_case "$1" --show-stats --verbose | grep -E '^(Cache directory|Config file|System config file):'
    in_case "$1" --show-config | grep -E ' (cache_dir|prefix_command|compiler_check|temporary_dir|remote_storage) = '
}
same_as_ccache() {
    local ours theirs
    ours=$(names "$stand_in/ccache") theirs=$(names "$real")
    [ "$ours" = "$theirs" ] || fail "$case: the stand-in names$(printf '\n%s' "$ours")$(printf '\nwhere ccache names')$(printf '\n%s' "$theirs")"
}

# case|environment|the variables the check leaves out|its line on ccache (after "check: the builds ")|the mark left
while IFS='|' read -r case environment dropped line marked; do
    rm -rf "$top/marks" "$top/tiny.c.o" "$top/build" "$top/caches"/* "$top/own"/[0-9a-f] "$top/own/tmp"
    [ -z "$real" ] || same_as_ccache
    status=0
    in_case "$scripts/check" --lane x64 >"$top/out" 2>"$top/err" || status=$?
    [ "$status" = 0 ] || fail "$case: the check exited with $status: $(cat "$top/err")"
    [ -e "$top/tiny.c.o" ] || fail "$case: nothing was compiled"
    ! grep -q planted "$top/tiny.c.o" || fail "$case: the object was another user's"
    [ "$(cat "$top/marks" 2>/dev/null)" = "$marked" ] || fail "$case: ran '$(cat "$top/marks" 2>/dev/null)'"
    said=$(grep 'compiler cache' "$top/out" || true)
    [ "$said" = "${line:+check: the builds $line}" ] || fail "$case: the check said '$said'"
    said=$(sed -n 's/^check: the builds do not take \(.*\) from the environment: .*/\1/p' "$top/out")
    [ "$said" = "$dropped" ] || fail "$case: the check left out '$said' from the environment"
done <<EOF_CASES
the cache folder nobody's|CCACHE_DIR=$top/nobody||do not use the compiler cache ccache: its cache folder $top/nobody belongs to another user (uid $nobody)|
a cache folder below one of nobody's|CCACHE_DIR=$top/nobody/inner||do not use the compiler cache ccache: its cache folder $top/nobody/inner: $top/nobody belongs to another user (uid $nobody)|
the cache folder writable by its group|CCACHE_DIR=$top/group||do not use the compiler cache ccache: its cache folder $top/group is writable by its group|
a folder in the cache writable by its group|CCACHE_DIR=$top/loose||do not use the compiler cache ccache: its cache folder $top/loose holds $top/loose/a (uid 0, mode 775): another user's, or writable by its group or others|
the cache folder to be made where others can|CCACHE_DIR=$top/sticky/cache||do not use the compiler cache ccache: its cache folder $top/sticky/cache: $top/sticky is writable by others, who could make cache there|
CCACHE_CONFIGPATH nobody's|CCACHE_DIR=$top/caches CCACHE_CONFIGPATH=$top/nobody/ccache.conf||do not use the compiler cache ccache: its configuration file $top/nobody/ccache.conf belongs to another user (uid $nobody)|
the system's configuration nobody's|CCACHE_DIR=$top/caches CCACHE_CONFIGPATH2=$top/nobody/ccache.conf||do not use the compiler cache ccache: its system configuration file $top/nobody/ccache.conf belongs to another user (uid $nobody)|
the home folder's configuration nobody's|HOME=$top/nobody/home XDG_CACHE_HOME=$top/caches||do not use the compiler cache ccache: its configuration file $top/nobody/home/.config/ccache/ccache.conf belongs to another user (uid $nobody)|
the temporary folder nobody's|CCACHE_DIR=$top/own XDG_RUNTIME_DIR=$top/nobody||do not use the compiler cache ccache: its temporary folder $top/nobody/ccache-tmp: $top/nobody belongs to another user (uid $nobody)|
a remote storage that a group may write|CCACHE_DIR=$top/shares||do not use the compiler cache ccache: its remote storage $top/group is writable by its group|
a program of nobody's as CCACHE_PREFIX|CCACHE_DIR=$top/own CCACHE_PREFIX=$top/nobody/mark|CCACHE_PREFIX|use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
a program of nobody's as CCACHE_COMPILERCHECK|CCACHE_DIR=$top/own CCACHE_COMPILERCHECK=$top/nobody/mark|CCACHE_COMPILERCHECK|use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
nobody's folder as CCACHE_SECONDARY_STORAGE|CCACHE_DIR=$top/own CCACHE_SECONDARY_STORAGE=file:$top/nobody|CCACHE_SECONDARY_STORAGE|use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
a program of nobody's as CMake's linker launcher|CCACHE_DIR=$top/own CMAKE_C_LINKER_LAUNCHER=$top/nobody/mark|CMAKE_C_LINKER_LAUNCHER|use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
left out, nobody's cache folder named|TARNELL_CCACHE=0 CCACHE_DIR=$top/nobody|||
root's own|CCACHE_DIR=$top/own CCACHE_COMPILERCHECK=content||use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
EOF_CASES
echo "ccache: every case passed"
