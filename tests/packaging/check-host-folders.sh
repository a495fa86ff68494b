#!/usr/bin/env bash
# check-host-folders.sh
# The packages lane's look at the host's folders (host-folders.sh), over a
# root of its own standing for the host's, which holds files of its own in
# /var/log/tarnell and /var/lib/tarnell and no /run/tarnell: unchanged, it
# names nothing; a file emptied (as a start of the libraries did to the
# family log), one changed to another of the same size, one made, one
# removed and a folder made where none was are each named, and nothing else.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/host-folders.sh"
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/log/tarnell" "$root/var/lib/tarnell" "$root/etc/tarnell"
echo "12/16/2026 18:09:30  <Information> Number of Controllers found is 2" >"$root/var/log/tarnell/TARNELLlog.txt"
echo "[Wed Dec 16 18:09:30 2026] [debug] ENTERING" >"$root/var/log/tarnell/krnaprov.log"
echo "<System />" >"$root/var/lib/tarnell/WATCHTARNELLConfig.xml"
echo "nrm.debugMask = 0" >"$root/etc/tarnell/NRMConfig.conf"
before=$(host_folders_state "$root")
grep -q $'^/run/tarnell\tmissing$' <<<"$before" || fail "a missing folder is not listed as such: $before"
changed=$(host_folders_changed "$before" "$root")
[ -z "$changed" ] || fail "named as changed with nothing changed: $changed"
: >"$root/var/log/tarnell/TARNELLlog.txt"
echo "nrm.debugMask = 1" >"$root/etc/tarnell/NRMConfig.conf"
echo "made" >"$root/var/log/tarnell/WATCHTARNELLDebug.log"
rm "$root/var/lib/tarnell/WATCHTARNELLConfig.xml"
mkdir "$root/run" "$root/run/tarnell"
expected="/etc/tarnell/NRMConfig.conf
/run/tarnell
/var/lib/tarnell/WATCHTARNELLConfig.xml
/var/log/tarnell/TARNELLlog.txt
/var/log/tarnell/WATCHTARNELLDebug.log"
changed=$(host_folders_changed "$before" "$root")
[ "$changed" = "$expected" ] || fail "named as changed: $(tr '\n' ' ' <<<"$changed"), not $(tr '\n' ' ' <<<"$expected")"
[ "$faults" = 0 ] || exit 1
