#!/bin/sh
# check-options.sh PROGRAM...: a benchmark program refuses an option it
# cannot take (an unknown one, or a value out of its range) before it runs
# anything: one line naming the program and the option, nothing on standard
# output, exit status 2. The first program is tried with every case of the
# table, the others (the same code reads their options) with the first two.
fail() {
    echo "FAIL: $*"
    exit 1
}
work=$(mktemp -d /tmp/check-options.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
first=yes
for program in "$@"; do
    name=$(basename "$program")
    cases=0
    # An argument and the line on standard error after "NAME: ".
    while IFS='|' read -r argument message; do
        cases=$((cases + 1))
        [ "$first" = yes ] || [ "$cases" -le 2 ] || break
        status=0
        "$program" "$argument" >out 2>err || status=$?
        [ "$status" = 2 ] || fail "$name $argument: exit $status, not 2"
        [ ! -s out ] || fail "$name $argument printed: $(head -3 out)"
        expected="$name: $(printf '%s' "$message" | sed "s/NAME/$name/")"
        [ "$(cat err)" = "$expected" ] || fail "$name $argument said: $(cat err)"
    done <<'EOF_CASES'
--benchmark_repetitions=-5|--benchmark_repetitions takes a whole number from 1 to 10000, not '-5'
--foo|unknown option '--foo' (NAME --help lists the options)
--benchmark_repetitions=0|--benchmark_repetitions takes a whole number from 1 to 10000, not '0'
--benchmark_repetitions=10001|--benchmark_repetitions takes a whole number from 1 to 10000, not '10001'
--benchmark_repetitions=99999999999|--benchmark_repetitions takes a whole number from 1 to 10000, not '99999999999'
--benchmark_repetitions=|--benchmark_repetitions takes a whole number from 1 to 10000, not ''
--benchmark_repetitions|--benchmark_repetitions takes a whole number from 1 to 10000: --benchmark_repetitions=N
--benchmark_min_time=0|--benchmark_min_time takes a number of seconds above 0, at most 3600, not '0'
--benchmark_min_time=-1|--benchmark_min_time takes a number of seconds above 0, at most 3600, not '-1'
--benchmark_min_time=nan|--benchmark_min_time takes a number of seconds above 0, at most 3600, not 'nan'
--benchmark_min_time=inf|--benchmark_min_time takes a number of seconds above 0, at most 3600, not 'inf'
--benchmark_min_time=1e300|--benchmark_min_time takes a number of seconds above 0, at most 3600, not '1e300'
--benchmark_min_time=0.5s|--benchmark_min_time takes a number of seconds above 0, at most 3600, not '0.5s'
--benchmark_min_warmup_time=-1|--benchmark_min_warmup_time takes a number of seconds from 0 to 3600, not '-1'
--v=-1|--v takes a whole number from 0 to 2147483647, not '-1'
--v=2147483648|--v takes a whole number from 0 to 2147483647, not '2147483648'
--benchmark_format=xml|--benchmark_format takes console, json or csv, not 'xml'
--benchmark_out_format=|--benchmark_out_format takes json, console or csv, not ''
--benchmark_time_unit=h|--benchmark_time_unit takes ns, us, ms or s, not 'h'
--benchmark_color=sometimes|--benchmark_color takes auto, true or false, not 'sometimes'
--benchmark_list_tests=maybe|--benchmark_list_tests takes true or false, not 'maybe'
--benchmark_counters_tabular=2|--benchmark_counters_tabular takes true or false, not '2'
--benchmark_context=a=b,c|--benchmark_context takes KEY=VALUE pairs separated by commas, not 'a=b,c'
--benchmark_filter=[|--benchmark_filter takes an extended regular expression, not '['
--benchmark_filter=-(|--benchmark_filter takes an extended regular expression, not '-('
--benchmark_filter|--benchmark_filter takes an extended regular expression: --benchmark_filter=REGEX
--benchmark_out=missing/results.json|--benchmark_out cannot be written: missing/results.json: No such file or directory
--help=yes|unknown option '--help=yes' (NAME --help lists the options)
-x|unknown option '-x' (NAME --help lists the options)
extra|unknown argument 'extra' (NAME --help lists the options)
EOF_CASES
    first=no
done
echo "benchmark options: $# programs checked"
