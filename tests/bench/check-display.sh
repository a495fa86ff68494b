#!/usr/bin/env bash
# check-display.sh PROGRAM...: each benchmark program writes its results in
# the format asked for (--benchmark_format: console, json, csv, every csv row
# with the header's columns), and writes colour codes only to a terminal and
# not when told --benchmark_color=false. Each benchmark is measured for a
# moment, at one controller; the colour checks and the json one measure only
# the first. Each run is a part of its own (tests/support/parts.sh). The csv
# runs, which measure every benchmark and take the longest, start first,
# beside the programs' lists and usages; the other runs start once every
# program has listed its benchmarks and given its usage. Output is read by
# bash (tests/support/text.sh).
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/parts.sh"
. "$support/text.sh"
top=$(mktemp -d /tmp/check-display.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1
escape=$'\033'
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

# The runs, each given the program and its first benchmark; the text of
# their output in `text`.
to_a_file() {
    local text
    run "$1" $quick "--benchmark_filter=^$2\$"
    has_line_starting out "$2 " || fail "$name printed no result of $2: $(cat out)"
    read_text text out
    [[ $text != *$escape* ]] || fail "$name wrote colour codes into a file"
}
to_a_file_tabular() {
    local text
    run "$1" $quick "--benchmark_filter=^$2\$" --benchmark_color=auto --benchmark_counters_tabular=true
    read_text text out
    [[ $text != *$escape* ]] || fail "$name wrote colour codes into a file (tabular)"
}
to_a_terminal() {
    local text
    on_terminal "$1" $quick "'--benchmark_filter=^$2\$'"
    read_text text out
    [[ $text == *$escape* ]] || fail "$name wrote no colour codes to a terminal"
}
to_a_terminal_without_colour() {
    local text
    on_terminal "$1" $quick "'--benchmark_filter=^$2\$'" --benchmark_color=false
    read_text text out
    [[ $text == *"$2"* ]] || fail "$name printed no result on a terminal: $text"
    [[ $text != *$escape* ]] || fail "$name wrote colour codes with --benchmark_color=false"
}
# A program over controller counts ends with how each benchmark grows,
# also from the medians of repetitions reported alone.
growth() {
    local family=${2%/*} line
    export TARNELL_SCALE_CONTROLLERS=1,2
    run "$1" $quick "--benchmark_filter=^$family/" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
    while IFS= read -r line; do
        [[ $line != "$family: exponent "*" over 1 to 2 controllers"* ]] || return 0
    done <out
    fail "$name printed no exponent: $(cat out)"
}
# Every benchmark: the columns of the header are those of all of them (as
# many commas in each row). Whether the first benchmark has its row is seen
# once the list is known (csv_has_first).
as_csv() {
    local header line commas
    run "$1" $quick --benchmark_format=csv
    first_line header out
    [[ $header == name,iterations,* ]] || fail "$name csv header: $header"
    commas=${header//[!,]/}
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line//[!,]/}
        [ "$line" = "$commas" ] || fail "$name csv rows differ from the header: $(cat out)"
    done <out
}
csv_has_first() {
    has_line_starting "$1" "\"$2\"," || fail "$name csv has no row of $2: $(cat "$1")"
}
as_json() {
    local first last text
    run "$1" $quick "--benchmark_filter=^$2\$" --benchmark_format=json
    first_line first out
    last_line last out
    [ "$first" = "{" ] && [ "$last" = "}" ] || fail "$name json: $(head -3 out)"
    read_text text out
    [[ $text == *"\"name\": \"$2\""* ]] || fail "$name json has no result of $2: $text"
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
firsts=() usage=
for ((i = 1; i <= programs; i++)); do
    program=${!i}
    name=${program##*/}
    first_line first "learn-$i/list"
    [ -n "$first" ] || fail "$name listed no benchmark"
    firsts[i]=$first
    runs=(to_a_file to_a_file_tabular to_a_terminal to_a_terminal_without_colour as_json)
    read_text usage "learn-$i/usage"
    [[ $usage != *TARNELL_SCALE_CONTROLLERS* ]] || runs+=(growth)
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
