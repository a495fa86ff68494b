#!/usr/bin/env bash
# check-options.sh PROGRAM...: a benchmark program refuses an option it
# cannot take (an unknown one, or a value out of its range) before it runs
# anything: one line naming the program and the option, nothing on standard
# output, exit status 2. The first program is tried with every case of the
# table, the others (the same code reads their options) with the first two;
# each refuses --help among other arguments. Each program is a part of its
# own (tests/support/parts.sh).
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
# The cases: an argument and the line on standard error after "NAME: "
# (scripts/bench refuses the same before it builds; check-scripts.sh).
cases_file=$(cd "$(dirname "$0")" && pwd)/bad-options.txt
. "$(cd "$(dirname "$0")/../support" && pwd)/parts.sh"
top=$(mktemp -d /tmp/check-options.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1

# refused PROGRAM: the cases on standard input, each refused.
refused() {
    local program=$1 name argument message status
    name=$(basename "$program")
    # A named pipe without a reader, which a --benchmark_out file cannot be.
    mkfifo fifo || exit 1
    while IFS='|' read -r argument message; do
        status=0
        "$program" "$argument" >out 2>err || status=$?
        [ "$status" = 2 ] || fail "$name $argument: exit $status, not 2"
        [ ! -s out ] || fail "$name $argument printed: $(head -3 out)"
        [ "$(cat err)" = "$name: ${message//NAME/$name}" ] || fail "$name $argument said: $(cat err)"
    done
}
first_refused() { refused "$first"; }
first_two_refused() { head -2 "$cases_file" | refused "$1"; }

# --help (or -h) among other arguments, before or after them, is refused as
# the scripts refuse it.
help_refused() {
    local program=$1 name help words status
    name=$(basename "$program")
    for help in --help -h; do
        for words in "$help --benchmark_list_tests" "--benchmark_list_tests $help"; do
            status=0
            # shellcheck disable=SC2086 # the words are split on purpose
            "$program" $words >out 2>err || status=$?
            [ "$status" = 2 ] || fail "$name $words: exit $status, not 2"
            [ ! -s out ] || fail "$name $words printed: $(head -3 out)"
            [ "$(cat err)" = "$name: $help takes no other arguments ($name $help prints the usage)" ] ||
                fail "$name $words said: $(cat err)"
        done
    done
}

first=$1
table_parts "$parts_at_once" first first_refused <"$cases_file"
for ((i = 1; i <= $#; i++)); do
    [ "$i" = 1 ] || start_part "cases-$i" first_two_refused "${!i}"
    start_part "help-$i" help_refused "${!i}"
done
end_parts || exit 1
echo "benchmark options: $# programs checked"
