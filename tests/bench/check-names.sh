#!/usr/bin/env bash
# check-names.sh NAMES PROGRAM...: the benchmarks each program lists
# (--benchmark_list_tests) are those that the names file of scripts/bench
# (bench/benchmark-names.txt) gives it, in its order, over the controller
# counts of each benchmark over controllers: its own, and those of
# TARNELL_SCALE_CONTROLLERS when that is set. Nothing is measured.
set -euo pipefail
names=$1
shift
work=$(mktemp -d /tmp/check-names.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
    echo "FAIL: $*"
    exit 1
}

# The names the file gives a program, {A,B,...} made each count in turn
# (the counts given, or those of the second argument when it is not empty).
expected() {
    awk -v program="$1" -v counts="$2" '
        /^#/ || NF == 0 || $1 != program { next }
        !match($2, /\{[0-9,]+\}/) { print $2; next }
        {
            n = split(counts != "" ? counts : substr($2, RSTART + 1, RLENGTH - 2), each, ",")
            for (i = 1; i <= n; i++)
                print substr($2, 1, RSTART - 1) each[i] substr($2, RSTART + RLENGTH)
        }' "$names"
}

for program in "$@"; do
    name=$(basename "$program")
    # TARNELL_SCALE_CONTROLLERS|the counts it stands for
    while IFS='|' read -r value counts; do
        status=0
        TARNELL_SCALE_CONTROLLERS=$value "$program" --benchmark_list_tests=true >out 2>err || status=$?
        [ "$status" = 0 ] || fail "$name with TARNELL_SCALE_CONTROLLERS='$value' exited with $status: $(cat err)"
        listed=$(grep '^BM_' out || true)
        [ -n "$listed" ] || fail "$name listed no benchmark"
        want=$(expected "$name" "$counts")
        [ "$listed" = "$want" ] || fail "$name with TARNELL_SCALE_CONTROLLERS='$value' lists other benchmarks than" \
            "$names gives it (< the file's, > the program's):"$'\n'"$(diff <(echo "$want") <(echo "$listed") | grep '^[<>]')"
    done <<'EOF_VALUES'
|
3, 005|3,5
EOF_VALUES
done
echo "benchmark names: $# programs checked"
