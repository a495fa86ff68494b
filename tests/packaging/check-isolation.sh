#!/usr/bin/env bash
# check-isolation.sh CHECK_PACKAGES
# The packages lane's isolation (CHECK_PACKAGES --isolation COMMAND, the
# command in place of its builds and trials), over a host of the test's
# own: a mount namespace where /var/log, /var/lib and /run are file systems
# of the test's, so that nothing of the machine's is written; there
# /var/log/tarnell holds krnaprov.log, which a writer standing for a CIM
# server of the host appends a line to every half second throughout,
# /var/lib/tarnell and /run/tarnell are missing, and /var/lib/dpkg is a
# dpkg database of the test's. Each case's command waits until the writer
# has written twice (seen through the host's folder at another name), then
# writes as the case says: the lane passes where it wrote nothing, else it
# fails naming each path it wrote (none of the writer's), and the host's
# folders hold the writer's log alone. When the host's packages change
# while the command runs, the lane says so and still names what it wrote.
# Another user than root runs it in a user namespace of its own (skipped,
# status 77, where none can be made).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --host ]; then
    if [ "$(id -u)" = 0 ]; then
        exec unshare --mount --propagation private -- "$0" --host "$@"
    fi
    unshare --user --map-root-user --mount true 2>/dev/null ||
        { echo "skipped: no user namespace of the test's own"; exit 77; }
    exec unshare --user --map-root-user --mount --propagation private -- "$0" --host "$@"
fi
lane=$2
. "$here/../support/time-limit.sh"
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}
T=$(mktemp -d)
writer=
trap '[ -z "$writer" ] || kill "$writer"; rm -rf "$T"' EXIT
mkdir "$T/dpkg" "$T/host-log"
echo "Package: base-files" >"$T/dpkg/status"
cp "$T/dpkg/status" "$T/status.kept"
for folder in /var/log /var/lib /run; do
    mount -t tmpfs -o mode=0755 tmpfs "$folder" || { echo "no file system of the test's at $folder" >&2; exit 1; }
done
mkdir /var/log/tarnell /var/lib/dpkg
mount --bind "$T/host-log" /var/log/tarnell && mount --bind "$T/dpkg" /var/lib/dpkg ||
    { echo "the test's host cannot be made" >&2; exit 1; }
while :; do
    echo "writer $(date +%s.%N)" >>/var/log/tarnell/krnaprov.log
    sleep 0.5
done &
writer=$!
mode=$(stat -c %a /var/log/tarnell)

# The start of every case's command: it waits (a guard against a hang
# only) until the writer has written twice more.
wait_for_writer="T='$T' log=$T/host-log/krnaprov.log
lines() { cat \"\$log\" 2>/dev/null | wc -l; }
until=\$((\$(lines) + 2))
for _ in \$(seq $((10 * $(hang_limit 30)))); do [ \"\$(lines)\" -ge \$until ] && break; sleep 0.1; done
[ \"\$(lines)\" -ge \$until ] || { echo 'the writer wrote nothing' >&2; exit 9; }"
# case|what its command writes (sh)|the paths the lane names|a change of the host's packages said (yes)
while IFS='|' read -r name writes named packages; do
    status=0
    "$lane" --isolation /bin/sh -c "$wait_for_writer
$writes" >"$T/out" 2>"$T/err" || status=$?
    expected=0
    [ -z "$named$packages" ] || expected=1
    [ "$status" = "$expected" ] || fail "$name: the lane exited $status, not $expected: $(cat "$T/err")"
    said=$(grep '^FAIL: ' "$T/err")
    wanted=$(for path in $named; do echo "FAIL: the lane wrote in the host's folders of the packages: $path"; done)
    [ "$said" = "$wanted" ] || fail "$name: the lane said '$said', not '$wanted'"
    grep -q "^packages: the host's packages changed during the trials" "$T/err" && changed=yes || changed=
    [ "$changed" = "$packages" ] || fail "$name: a change of the host's packages said: '$changed', not '$packages'"
    [ "$(ls -A /var/log/tarnell)" = krnaprov.log ] && [ -z "$(grep -v '^writer ' /var/log/tarnell/krnaprov.log)" ] ||
        fail "$name: the host's /var/log/tarnell changed: $(ls -lA /var/log/tarnell; grep -v '^writer ' /var/log/tarnell/*)"
    [ "$(stat -c %a /var/log/tarnell)" = "$mode" ] && [ ! -e /var/lib/tarnell ] && [ ! -e /run/tarnell ] ||
        fail "$name: the lane changed the host's folders: $(ls -ld /var/log/tarnell /var/lib/tarnell /run/tarnell 2>&1)"
    cp "$T/status.kept" "$T/dpkg/status"
done <<'CASES'
nothing written beside the host's writer|||
a file made in a folder the host has|echo lane >/var/log/tarnell/made.log|/var/log/tarnell/made.log|
the host's log appended to|echo lane >>/var/log/tarnell/krnaprov.log|/var/log/tarnell/krnaprov.log|
the folder's mode changed|chmod 700 /var/log/tarnell|/var/log/tarnell|
a folder the host has not, made with a file|mkdir /run/tarnell && : >/run/tarnell/StorLock7|/run/tarnell /run/tarnell/StorLock7|
a folder the host has not, under the dpkg database's|mkdir -p /var/lib/tarnell/x|/var/lib/tarnell /var/lib/tarnell/x|
the host's packages changed meanwhile|echo changed >>"$T/dpkg/status"; : >/var/log/tarnell/made.log|/var/log/tarnell/made.log|yes
CASES
[ "$faults" = 0 ] || exit 1
