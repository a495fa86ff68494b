#!/usr/bin/env bash
# check-hang-guard.sh <hanging_case>
# A case that hangs, and its child with it, at the largest scale (100): the
# program's case guard ends it at the cap (lowered to 5 s in that program,
# so 4.5 s, a tenth before it), not at 100 times the case's limit, naming
# the case, with the stacks of its threads and of its child's, and kills
# the child.
set -euo pipefail
program=$1
work=$(mktemp -d /tmp/check-hang-guard.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/out" >&2; exit 1; }

status=0
# Two minutes: a guard of this check's own, far above the 4.5 s expected.
TARNELL_TEST_TIME_SCALE=100 timeout -s KILL 120 "$program" >"$work/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "the program ended with status $status, not 1 from its guard"
grep -q '^the case Hanging.WaitsForAChildThatHangs did not end within 4.5 s: it is taken for hung$' "$work/out" ||
    fail "the guard did not name the case and its time"
child=$(sed -n 's/^child \([0-9]*\)$/\1/p' "$work/out")
[ -n "$child" ] || fail "the case did not name its child"
grep -q "^the stacks of process $child:\$" "$work/out" || fail "no stacks of the child"
[ "$(grep -c '^the stacks of process ' "$work/out")" = 2 ] || fail "not the stacks of the program and its child"
grep -q 'waitsForItsChild' "$work/out" || fail "the program's stack does not show where it waited"
grep -q 'childWaitsForever' "$work/out" || fail "the child's stack does not show where it waited"
# The child was killed: gone, or a zombie until it is reaped.
for _ in $(seq 100); do
    state=$(sed -n 's/^[^)]*) \(.\).*/\1/p' "/proc/$child/stat" 2>/dev/null) || state=
    [ -z "$state" ] || [ "$state" = Z ] && exit 0
    sleep 0.1
done
fail "the child $child was left running"
