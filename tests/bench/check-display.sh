#!/usr/bin/env bash
# check-display.sh PROGRAM...: each benchmark program writes its results in
# the format asked for (--benchmark_format: console, json, csv, every csv row
# with the header's columns), and writes colour codes only to a terminal and
# not when told --benchmark_color=false. Each benchmark is measured for a
# moment, at one controller; the colour checks and the json one measure only
# the first. Each run is a part of its own (tests/support/parts.sh). The csv
# runs, which measure every benchmark and take the longest, start first,
# beside the programs' lists and usages; the other runs start once every
# program has listed its benchmarks and given its usage.
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
. "$(cd "$(dirname "$0")/../support" && pwd)/parts.sh"
top=$(mktemp -d /tmp/check-display.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1
escape=$(printf '\033')
export TARNELL_SCALE_CONTROLLERS=1
quick="--benchmark_min_time=0.001"

# Runs the program with the arguments given; its status must be 0.
run() {
    local status=0
    "$@" >out 2>err </dev/null || status=$?
    [ "$status" = 0 ] || fail "$name $*: exit $status: $(tail -3 err)"
}
# The same on a terminal (TERM=xterm) made by script(1); its output in out.
on_terminal() {
    local status=0
    TERM=xterm script -qec "$*" /dev/null >out 2>err </dev/null || status=$?
    [ "$status" = 0 ] || fail "$name $* on a terminal: exit $status: $(tail -3 out)"
}

# What the runs need of a program: its benchmarks (the file "list") and its
# usage ("usage"), which says whether it runs over controller counts.
learn() {
    "$1" --benchmark_list_tests=true >list || fail "$name listed nothing"
    "$1" --help >usage || fail "$name --help failed"
}

# The runs, each given the program and its first benchmark.
to_a_file() {
    run "$1" $quick "--benchmark_filter=^$2\$"
    grep -q "^$2 " out || fail "$name printed no result of $2: $(cat out)"
    ! grep -q "$escape" out || fail "$name wrote colour codes into a file"
}
to_a_file_tabular() {
    run "$1" $quick "--benchmark_filter=^$2\$" --benchmark_color=auto --benchmark_counters_tabular=true
    ! grep -q "$escape" out || fail "$name wrote colour codes into a file (tabular)"
}
to_a_terminal() {
    on_terminal "$1" $quick "'--benchmark_filter=^$2\$'"
    grep -q "$escape" out || fail "$name wrote no colour codes to a terminal"
}
to_a_terminal_without_colour() {
    on_terminal "$1" $quick "'--benchmark_filter=^$2\$'" --benchmark_color=false
    grep -q "$2" out || fail "$name printed no result on a terminal: $(cat out)"
    ! grep -q "$escape" out || fail "$name wrote colour codes with --benchmark_color=false"
}
# A program over controller counts ends with how each benchmark grows,
# also from the medians of repetitions reported alone.
growth() {
    local family=${2%/*}
    export TARNELL_SCALE_CONTROLLERS=1,2
    run "$1" $quick "--benchmark_filter=^$family/" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
    grep -q "^$family: exponent .* over 1 to 2 controllers" out || fail "$name printed no exponent: $(cat out)"
}
# Every benchmark: the columns of the header are those of all of them (as
# many fields in each row). Whether the first benchmark has its row is seen
# once the list is known (csv_has_first).
as_csv() {
    run "$1" $quick --benchmark_format=csv
    head -1 out | grep -q '^name,iterations,' || fail "$name csv header: $(head -1 out)"
    [ "$(awk -F, '{ print NF }' out | sort -u | wc -l)" = 1 ] ||
        fail "$name csv rows differ from the header: $(cat out)"
}
csv_has_first() {
    grep -q "^\"$2\"," "$1" || fail "$name csv has no row of $2: $(cat "$1")"
}
as_json() {
    run "$1" $quick "--benchmark_filter=^$2\$" --benchmark_format=json
    [ "$(head -1 out)" = "{" ] && [ "$(tail -1 out)" = "}" ] || fail "$name json: $(head -3 out)"
    grep -q "\"name\": \"$2\"" out || fail "$name json has no result of $2: $(cat out)"
}

programs=$#
learning=()
for ((i = 1; i <= programs; i++)); do
    name=${!i##*/}
    start_part "as_csv-$i" as_csv "${!i}"
done
for ((i = 1; i <= programs; i++)); do
    name=${!i##*/}
    start_part "learn-$i" learn "${!i}"
    learning+=("learn-$i")
done
await_parts "${learning[@]}"
# shellcheck disable=SC2154 # parts.sh's
[ ${#parts_failed[@]} = 0 ] || {
    end_parts
    exit 1
}
firsts=()
for ((i = 1; i <= programs; i++)); do
    program=${!i}
    name=${program##*/}
    first=$(head -1 "learn-$i/list")
    [ -n "$first" ] || fail "$name listed no benchmark"
    firsts[i]=$first
    runs=(to_a_file to_a_file_tabular to_a_terminal to_a_terminal_without_colour as_json)
    ! grep -q TARNELL_SCALE_CONTROLLERS "learn-$i/usage" || runs+=(growth)
    for each in "${runs[@]}"; do
        start_part "$each-$i" "$each" "$program" "$first"
    done
done
end_parts || exit 1
for ((i = 1; i <= programs; i++)); do
    name=${!i##*/}
    csv_has_first "as_csv-$i/out" "${firsts[i]}"
done
echo "benchmark display: $programs programs checked"
