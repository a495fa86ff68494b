#!/bin/sh
# check-options.sh PROGRAM...: a benchmark program refuses an option it
# cannot take (an unknown one, or a value out of its range) before it runs
# anything: one line naming the program and the option, nothing on standard
# output, exit status 2. The first program is tried with every case of the
# table and refuses --help among other arguments, the others (the same code
# reads their options) are tried with the first two cases.
fail() {
    echo "FAIL: $*"
    exit 1
}
# The cases: an argument and the line on standard error after "NAME: "
# (scripts/bench refuses the same before it builds; check-scripts.sh).
cases_file=$(cd "$(dirname "$0")" && pwd)/bad-options.txt
work=$(mktemp -d /tmp/check-options.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# A named pipe without a reader, which a --benchmark_out file cannot be.
mkfifo fifo || exit 1
first=yes
for program in "$@"; do
    name=$(basename "$program")
    cases=0
    while IFS='|' read -r argument message; do
        cases=$((cases + 1))
        [ "$first" = yes ] || [ "$cases" -le 2 ] || break
        status=0
        "$program" "$argument" >out 2>err || status=$?
        [ "$status" = 2 ] || fail "$name $argument: exit $status, not 2"
        [ ! -s out ] || fail "$name $argument printed: $(head -3 out)"
        expected="$name: $(printf '%s' "$message" | sed "s/NAME/$name/")"
        [ "$(cat err)" = "$expected" ] || fail "$name $argument said: $(cat err)"
    done <"$cases_file"
    [ "$first" = yes ] || continue
    first=no
    # --help (or -h) among other arguments, before or after them, is refused
    # as the scripts refuse it.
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
done
echo "benchmark options: $# programs checked"
