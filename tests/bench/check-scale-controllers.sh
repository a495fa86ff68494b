#!/usr/bin/env bash
# check-scale-controllers.sh PROGRAM...: each benchmark program that runs
# over controller counts takes those of TARNELL_SCALE_CONTROLLERS (whole
# numbers from 1 to 1024 separated by commas or blanks) and refuses any
# other value with one line naming it and exit status 2, before it runs
# anything. The counts are seen in the benchmarks it lists; nothing is
# measured. Each program with each value is a part of its own
# (tests/support/parts.sh).
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/parts.sh"
. "$support/text.sh"
top=$(mktemp -d /tmp/check-scale-controllers.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1

# check PROGRAM VALUE COUNTS: the counts listed, "-" for a value refused.
# The output is read by bash: the parts start programs by the dozen.
check() {
    local program=$1 value=$2 counts=$3 name=${1##*/} status=0 said line seen=()
    TARNELL_SCALE_CONTROLLERS=$value "$program" --benchmark_list_tests=true >out 2>err || status=$?
    read_text said err
    if [ "$counts" = - ]; then
        [ "$status" = 2 ] || fail "$name with '$value': exit $status, not 2"
        [ ! -s out ] || fail "$name with '$value' printed: $(cat out)"
        [ "$said" = "$name: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '$value'" ] ||
            fail "$name with '$value' said: $said"
    else
        [ "$status" = 0 ] || fail "$name with '$value': exit $status: $said"
        # Each "/N" of the names that ends them or another "/" follows,
        # from the left (as grep -o finds them), noted at its index: the
        # indices are the counts, each once and in order.
        while IFS= read -r line; do
            while [[ $line =~ /([0-9]+)(/|$) ]]; do
                seen[10#${BASH_REMATCH[1]}]=1
                line=${line#*"${BASH_REMATCH[0]}"}
            done
        done <out
        [ "${!seen[*]}" = "$counts" ] || fail "$name with '$value' listed the counts '${!seen[*]}', not '$counts'"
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
    for row in "${values[@]}"; do
        value=${row%%|*} counts=${row#*|}
        case=$((case + 1))
        start_part "case-$case" check "$program" "$value" "$counts"
    done
done
end_parts || exit 1
echo "scale benchmarks: $# programs checked"
