#!/bin/sh
# check-display.sh PROGRAM...: each benchmark program writes its results in
# the format asked for (--benchmark_format: console, json, csv, every csv row
# with the header's columns), and writes colour codes only to a terminal and
# not when told --benchmark_color=false. Each benchmark is measured for a
# moment, at one controller; the colour checks measure only the first.
fail() {
    echo "FAIL: $*"
    exit 1
}
work=$(mktemp -d /tmp/check-display.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
escape=$(printf '\033')
export TARNELL_SCALE_CONTROLLERS=1
programs=$#
for program in "$@"; do
    name=$(basename "$program")
    "$program" --benchmark_list_tests=true >list || fail "$name listed nothing"
    first=$(head -1 list)
    [ -n "$first" ] || fail "$name listed no benchmark"
    quick="--benchmark_min_time=0.001"
    only_first="--benchmark_filter=^$first\$"

    # Runs the program with the arguments given; its status must be 0.
    run() {
        status=0
        "$@" >out 2>err </dev/null || status=$?
        [ "$status" = 0 ] || fail "$name $*: exit $status: $(tail -3 err)"
    }
    # The same on a terminal (TERM=xterm) made by script(1); its output in out.
    on_terminal() {
        status=0
        TERM=xterm script -qec "$*" /dev/null >out 2>err </dev/null || status=$?
        [ "$status" = 0 ] || fail "$name $* on a terminal: exit $status: $(tail -3 out)"
    }

    run "$program" $quick "$only_first"
    grep -q "^$first " out || fail "$name printed no result of $first: $(cat out)"
    ! grep -q "$escape" out || fail "$name wrote colour codes into a file"
    run "$program" $quick "$only_first" --benchmark_color=auto --benchmark_counters_tabular=true
    ! grep -q "$escape" out || fail "$name wrote colour codes into a file (tabular)"
    on_terminal "$program" $quick "'$only_first'"
    grep -q "$escape" out || fail "$name wrote no colour codes to a terminal"
    on_terminal "$program" $quick "'$only_first'" --benchmark_color=false
    grep -q "$first" out || fail "$name printed no result on a terminal: $(cat out)"
    ! grep -q "$escape" out || fail "$name wrote colour codes with --benchmark_color=false"

    # A program over controller counts ends with how each benchmark grows,
    # also from the medians of repetitions reported alone.
    "$program" --help >usage || fail "$name --help failed"
    if grep -q TARNELL_SCALE_CONTROLLERS usage; then
        family=${first%/*}
        TARNELL_SCALE_CONTROLLERS=1,2
        run "$program" $quick "--benchmark_filter=^$family/" --benchmark_repetitions=2 \
            --benchmark_report_aggregates_only=true
        TARNELL_SCALE_CONTROLLERS=1
        grep -q "^$family: exponent .* over 1 to 2 controllers" out || fail "$name printed no exponent: $(cat out)"
    fi

    # Every benchmark: the columns of the header are those of all of them.
    run "$program" $quick --benchmark_format=csv
    head -1 out | grep -q '^name,iterations,' || fail "$name csv header: $(head -1 out)"
    grep -q "^\"$first\"," out || fail "$name csv has no row of $first: $(cat out)"
    [ "$(awk -F, '{ print NF }' out | sort -u | wc -l)" = 1 ] ||
        fail "$name csv rows differ from the header: $(cat out)"
    run "$program" $quick --benchmark_format=json
    [ "$(head -1 out)" = "{" ] && [ "$(tail -1 out)" = "}" ] || fail "$name json: $(head -3 out)"
    grep -q "\"name\": \"$first\"" out || fail "$name json has no result of $first: $(cat out)"
done
echo "benchmark display: $programs programs checked"
