#!/usr/bin/env bash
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
# Every program lists its benchmarks and gives its usage, and is tried with
# every way of the table below. Each run is a part of its own
# (tests/support/parts.sh).
set -uo pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
support=$(cd "$(dirname "$0")/../support" && pwd)
without_reader=$support/run-without-reader.sh
. "$support/parts.sh"
. "$support/time-limit.sh"
top=$(mktemp -d /tmp/check-results-output.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top" || exit 1

# Its list and its usage.
answers() {
    local program=$1 name=${1##*/} status=0
    "$program" --benchmark_list_tests=true >out 2>err || status=$?
    [ "$status" = 0 ] && [ -s out ] || fail "$name listed nothing (exit $status): $(cat err)"
    status=0
    "$program" --help >out 2>err || status=$?
    [ "$status" = 0 ] && [ "$(head -1 out)" = "usage: $name [OPTION]..." ] && [ ! -s err ] ||
        fail "$name --help: exit $status: $(head -1 out) $(cat err)"
}

# unwritten PROGRAM HOW WHAT MESSAGE: the program writing WHAT (list, usage
# or run) to a standard output HOW (closed, read-only, full, pipe: a pipe
# whose reader has gone, out-full: a full --benchmark_out file) ends with
# status 2 and the line "NAME: MESSAGE" on standard error.
unwritten() {
    local program=$1 how=$2 what=$3 message=$4 name=${1##*/} status=0 said
    case $what in
    list) set -- --benchmark_list_tests=true ;;
    usage) set -- --help ;;
    run) set -- --benchmark_min_time=3600 ;;
    esac
    case $how in
    closed) "$program" "$@" >&- 2>err || status=$? ;;
    read-only) "$program" "$@" 1</dev/null 2>err || status=$? ;;
    full) "$program" "$@" >/dev/full 2>err || status=$? ;;
    pipe) "$without_reader" timeout "$(hang_limit 60)" "$program" "$@" 2>err || status=$? ;;
    out-full) timeout "$(hang_limit 60)" "$program" --benchmark_out=/dev/full "$@" >/dev/null 2>err || status=$? ;;
    esac
    [ "$status" = 2 ] || fail "$name $* with standard output $how: exit $status, not 2"
    # A run that gets as far as writing the file shows the library's
    # context on standard error first.
    if [ "$how" = out-full ]; then
        said=$(tail -1 err)
    else
        said=$(cat err)
    fi
    [ "$said" = "$name: $message" ] || fail "$name $* with standard output $how said: $(cat err)"
}

# how|what is written|the line on standard error
mapfile -t hows <<'EOF_HOWS'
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

# A --benchmark_out file named relative to the current directory gets the
# results there, though the program runs in a directory of its own
# (config_bench): its first benchmark, measured briefly.
results_here() {
    local program=$1 benchmark status=0
    "$program" --benchmark_list_tests=true >list || fail "$(basename "$program") listed nothing"
    benchmark=$(grep -m1 '^BM_' list)
    mkdir results
    "$program" "--benchmark_filter=^$benchmark\$" --benchmark_min_time=0.01 --benchmark_out=results/out.json \
        >/dev/null 2>err || status=$?
    [ "$status" = 0 ] || fail "$(basename "$program") --benchmark_out=results/out.json: exit $status: $(cat err)"
    grep -q "\"name\": \"$benchmark\"" results/out.json ||
        fail "$(basename "$program") --benchmark_out=results/out.json wrote: $(head -c 300 results/out.json)"
}

case=0 own_directory=
for program in "$@"; do
    [ "${program##*/}" = config_bench ] && own_directory=$program
    case=$((case + 1))
    start_part "case-$case" answers "$program"
    for row in "${hows[@]}"; do
        IFS='|' read -r how what message <<<"$row"
        case=$((case + 1))
        start_part "case-$case" unwritten "$program" "$how" "$what" "$message"
    done
done
[ -n "$own_directory" ] || fail "config_bench is not among the programs"
start_part results-here results_here "$own_directory"
end_parts || exit 1
echo "benchmark results: $# programs checked"
