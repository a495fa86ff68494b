#!/usr/bin/env bash
# check-scale-controllers.sh PROGRAM...: each benchmark program that runs
# over controller counts takes those of TARNELL_SCALE_CONTROLLERS (whole
# numbers from 1 to 1024 separated by commas or blanks) and refuses any
# other value with one line naming it and exit status 2, before it runs
# anything. The counts are seen in the benchmarks it lists; nothing is
# measured. Every program reads the value with the same code (BenchScale.h):
# the first program is tried with every value of the table, the others
# with a value taken and one refused, which shows each reads it with that
# code. Each program with each value is a part of its own
# (tests/support/parts.sh).
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
. "$(cd "$(dirname "$0")/../support" && pwd)/parts.sh"
top=$(mktemp -d /tmp/check-scale-controllers.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1

# check PROGRAM VALUE COUNTS: the counts listed, "-" for a value refused.
check() {
    local program=$1 value=$2 counts=$3 name=${1##*/} status=0 listed
    TARNELL_SCALE_CONTROLLERS=$value "$program" --benchmark_list_tests=true >out 2>err || status=$?
    if [ "$counts" = - ]; then
        [ "$status" = 2 ] || fail "$name with '$value': exit $status, not 2"
        [ ! -s out ] || fail "$name with '$value' printed: $(cat out)"
        [ "$(cat err)" = "$name: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '$value'" ] ||
            fail "$name with '$value' said: $(cat err)"
    else
        [ "$status" = 0 ] || fail "$name with '$value': exit $status: $(cat err)"
        listed=$(grep -o '/[0-9][0-9]*\(/\|$\)' out | tr -d / | sort -nu | tr '\n' ' ')
        [ "$listed" = "$counts " ] || fail "$name with '$value' listed the counts '$listed', not '$counts'"
    fi
}

# A value|the counts listed, "-" for a value refused
mapfile -t values <<'EOF_VALUES'
8, 16|8 16
 007,,3 |3 7
abc|-
0|-
-8|-
8,16x|-
8;16|-
2.5|-
,|-
1234567890123456789|-
0001024,1|1 1024
1025|-
8,100000000|-
EOF_VALUES
case=0
for program in "$@"; do
    rows=("${values[@]}")
    [ "$program" = "$1" ] || rows=("${values[0]}" "${values[2]}")
    for row in "${rows[@]}"; do
        IFS='|' read -r value counts <<<"$row"
        case=$((case + 1))
        start_part "case-$case" check "$program" "$value" "$counts"
    done
done
end_parts || exit 1
echo "scale benchmarks: $# programs checked"
