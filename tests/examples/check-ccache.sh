#!/usr/bin/env bash
# check-ccache.sh <scripts folder>
# scripts/check compiles through the compiler cache ccache only where its
# cache folder and every configuration file ccache reads are the user's or
# root's and no other user can change them or a folder above them; else it
# compiles without the cache (ccache's folders of compilers' names taken out
# of PATH too) and says why in one line. As root, with a folder of nobody's
# whose ccache.conf names a program of theirs (prefix_command, which ccache
# runs before each compile; it leaves a mark), reached through each way
# ccache finds a configuration: the check of the x64 lane, its cmake a
# stand-in that compiles one small file through the launcher it is given,
# never runs that program and prints the one line. The same program named
# in a configuration of root's own runs: the cache is used where it may be.
# Skipped (77) where it cannot be shown: not root, no ccache, no user nobody.
set -euo pipefail
umask 022
scripts=$1
[ "$(id -u)" = 0 ] || { echo "skipped: files of another user's are made as root"; exit 77; }
command -v ccache >/dev/null || { echo "skipped: ccache is not installed"; exit 77; }
nobody=$(id -u nobody 2>/dev/null) || { echo "skipped: no user nobody"; exit 77; }
top=$(mktemp -d /tmp/check-ccache.XXXXXX)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset TARNELL_JOBS TARNELL_CCACHE TARNELL_TEST_TIME_SCALE CCACHE_DIR CCACHE_CONFIGPATH CCACHE_CONFIGPATH2 \
    XDG_CONFIG_HOME XDG_CACHE_HOME CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

# Stand-ins: dpkg-query finds every package installed; cmake, configuring,
# compiles tiny.c as a build would, through the launcher it is given, and
# builds nothing; ctest passes. A folder of compilers' names as ccache's
# (cc running ccache) comes next in PATH.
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
EOF_CMAKE
printf '#!/bin/sh\n' >"$top/bin/ctest"
chmod +x "$top/bin"/*
ln -s "$(command -v ccache)" "$top/masquerade/ccache/cc"
echo 'int tiny(void) { return 1; }' >"$top/tiny.c"

# prefix_command programs that leave a mark and then compile: nobody's and
# root's own; the configurations naming them.
mark() {
    printf '#!/bin/sh\necho "$0" >>%s\nexec "$@"\n' "$top/marks" >"$1"
    chmod 755 "$1"
}
conf() {
    mkdir -p "${1%/*}"
    printf 'prefix_command = %s\n' "$2" >"$1"
}
mkdir -m 755 "$top/nobody" "$top/own" "$top/group" "$top/sticky" "$top/caches"
mark "$top/nobody/mark"
mark "$top/own-mark"
conf "$top/nobody/ccache.conf" "$top/nobody/mark"
conf "$top/nobody/home/.config/ccache/ccache.conf" "$top/nobody/mark"
mkdir -m 755 "$top/nobody/inner"
conf "$top/nobody/inner/ccache.conf" "$top/nobody/mark"
conf "$top/own/ccache.conf" "$top/own-mark"
conf "$top/group/ccache.conf" "$top/own-mark"
chmod 775 "$top/group"
chmod 1777 "$top/sticky"
chown -R nobody: "$top/nobody"
chown root: "$top/nobody/inner" "$top/nobody/inner/ccache.conf"
: >"$top/system.conf"

# case|environment|the check's line on ccache (after "check: the builds ")|the mark left
while IFS='|' read -r case environment line marked; do
    rm -rf "$top/marks" "$top/tiny.c.o" "$top/build" "$top/caches"/* "$top/own"/[0-9a-f] "$top/own/tmp"
    status=0
    # shellcheck disable=SC2086 # the environment is split on purpose
    env PATH="$top/bin:$top/masquerade/ccache:$PATH" HOME="$top/home" TINY="$top/tiny.c" \
        TARNELL_BUILD_ROOT="$top/build" CCACHE_CONFIGPATH2="$top/system.conf" $environment \
        "$scripts/check" --lane x64 >"$top/out" 2>"$top/err" || status=$?
    [ "$status" = 0 ] || fail "$case: the check exited with $status: $(cat "$top/err")"
    [ -e "$top/tiny.c.o" ] || fail "$case: nothing was compiled"
    said=$(grep 'compiler cache' "$top/out" || true)
    [ "$said" = "${line:+check: the builds $line}" ] || fail "$case: the check said '$said'"
    [ "$(cat "$top/marks" 2>/dev/null)" = "$marked" ] || fail "$case: ran '$(cat "$top/marks" 2>/dev/null)'"
done <<EOF_CASES
the cache folder nobody's|CCACHE_DIR=$top/nobody|do not use the compiler cache ccache: its cache folder $top/nobody belongs to another user (uid $nobody)|
a cache folder below one of nobody's|CCACHE_DIR=$top/nobody/inner|do not use the compiler cache ccache: its cache folder $top/nobody/inner: $top/nobody belongs to another user (uid $nobody)|
the cache folder writable by its group|CCACHE_DIR=$top/group|do not use the compiler cache ccache: its cache folder $top/group is writable by its group|
the cache folder to be made where others can|CCACHE_DIR=$top/sticky/cache|do not use the compiler cache ccache: its cache folder $top/sticky/cache: $top/sticky is writable by others, who could make cache there|
CCACHE_CONFIGPATH nobody's|CCACHE_DIR=$top/caches CCACHE_CONFIGPATH=$top/nobody/ccache.conf|do not use the compiler cache ccache: its configuration file $top/nobody/ccache.conf belongs to another user (uid $nobody)|
the system's configuration nobody's|CCACHE_DIR=$top/caches CCACHE_CONFIGPATH2=$top/nobody/ccache.conf|do not use the compiler cache ccache: its system configuration file $top/nobody/ccache.conf belongs to another user (uid $nobody)|
the home folder's configuration nobody's|HOME=$top/nobody/home XDG_CACHE_HOME=$top/caches|do not use the compiler cache ccache: its configuration file $top/nobody/home/.config/ccache/ccache.conf belongs to another user (uid $nobody)|
left out, nobody's cache folder named|TARNELL_CCACHE=0 CCACHE_DIR=$top/nobody||
root's own|CCACHE_DIR=$top/own|use the compiler cache ccache (TARNELL_CCACHE=0 leaves it out)|$top/own-mark
EOF_CASES
echo "ccache: every case passed"
