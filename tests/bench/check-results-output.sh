#!/bin/sh
# check-results-output.sh PROGRAM...: each benchmark program refuses a
# standard output that is closed or open for reading only before it runs
# anything, and fails when its results or its usage cannot be written (a
# full device, a pipe whose reader has gone): one line naming the program and
# the reason, exit status 2, and so when the --benchmark_out file cannot be
# written. A run whose reader has gone, or whose file is full, ends at once
# rather than after its benchmarks (they would take an hour each here). The
# results are the list of benchmarks (--benchmark_list_tests) or the usage
# (--help); nothing is measured, but for one benchmark written to a
# --benchmark_out file named relative to the current directory.
fail() {
    echo "FAIL: $*"
    exit 1
}
without_reader=$(cd "$(dirname "$0")/../support" && pwd)/run-without-reader.sh
work=$(mktemp -d /tmp/check-results-output.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
programs=$#
for program in "$@"; do
    name=$(basename "$program")
    [ "$name" = config_bench ] && own_directory=$program
    status=0
    "$program" --benchmark_list_tests=true >out 2>err || status=$?
    [ "$status" = 0 ] && [ -s out ] || fail "$name listed nothing (exit $status): $(cat err)"
    status=0
    "$program" --help >out 2>err || status=$?
    [ "$status" = 0 ] && [ "$(head -1 out)" = "usage: $name [OPTION]..." ] && [ ! -s err ] ||
        fail "$name --help: exit $status: $(head -1 out) $(cat err)"
    # how|what is written|the line on standard error
    while IFS='|' read -r how what message; do
        case $what in
        list) set -- --benchmark_list_tests=true ;;
        usage) set -- --help ;;
        run) set -- --benchmark_min_time=3600 ;;
        esac
        status=0
        case $how in
        closed) "$program" "$@" >&- 2>err || status=$? ;;
        read-only) "$program" "$@" 1</dev/null 2>err || status=$? ;;
        full) "$program" "$@" >/dev/full 2>err || status=$? ;;
        pipe) "$without_reader" timeout 60 "$program" "$@" 2>err || status=$? ;;
        out-full) timeout 60 "$program" --benchmark_out=/dev/full "$@" >/dev/null 2>err || status=$? ;;
        esac
        [ "$status" = 2 ] || fail "$name $* with standard output $how: exit $status, not 2"
        # A run that gets as far as writing the file shows the library's
        # context on standard error first.
        said=$(cat err)
        [ "$how" = out-full ] && said=$(tail -1 err)
        [ "$said" = "$name: $message" ] || fail "$name $* with standard output $how said: $(cat err)"
    done <<'EOF_HOWS'
closed|list|standard output cannot be used: Bad file descriptor
read-only|list|standard output cannot be used: Bad file descriptor
full|list|the results cannot be written: No space left on device
pipe|list|the results cannot be written: Broken pipe
pipe|run|the results cannot be written: Broken pipe
closed|usage|the usage cannot be written: Bad file descriptor
full|usage|the usage cannot be written: No space left on device
pipe|usage|the usage cannot be written: Broken pipe
out-full|run|--benchmark_out cannot be written: /dev/full: No space left on device
EOF_HOWS
done
# A --benchmark_out file named relative to the current directory gets the
# results there, though the program runs in a directory of its own
# (config_bench): its first benchmark, measured briefly.
program=${own_directory:?config_bench is not among the programs}
benchmark=$("$program" --benchmark_list_tests=true | grep -m1 '^BM_')
mkdir results
status=0
"$program" "--benchmark_filter=^$benchmark\$" --benchmark_min_time=0.01 --benchmark_out=results/out.json \
    >/dev/null 2>err || status=$?
[ "$status" = 0 ] || fail "$(basename "$program") --benchmark_out=results/out.json: exit $status: $(cat err)"
grep -q "\"name\": \"$benchmark\"" results/out.json ||
    fail "$(basename "$program") --benchmark_out=results/out.json wrote: $(head -c 300 results/out.json)"
echo "benchmark results: $programs programs checked"
