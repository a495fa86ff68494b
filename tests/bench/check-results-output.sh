#!/bin/sh
# check-results-output.sh PROGRAM...: each benchmark program refuses a
# standard output that is closed or open for reading only before it runs
# anything, and fails when its results cannot be written (a full device, a
# pipe whose reader has gone): one line naming the program and the reason,
# exit status 2. It lists its benchmarks (--benchmark_list_tests) as its
# results; nothing is measured.
fail() {
    echo "FAIL: $*"
    exit 1
}
without_reader=$(cd "$(dirname "$0")/../support" && pwd)/run-without-reader.sh
work=$(mktemp -d /tmp/check-results-output.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for program in "$@"; do
    name=$(basename "$program")
    status=0
    "$program" --benchmark_list_tests=true >out 2>err || status=$?
    [ "$status" = 0 ] && [ -s out ] || fail "$name listed nothing (exit $status): $(cat err)"
    # how|the line on standard error
    while IFS='|' read -r how message; do
        status=0
        case $how in
        closed) "$program" --benchmark_list_tests=true >&- 2>err || status=$? ;;
        read-only) "$program" --benchmark_list_tests=true 1</dev/null 2>err || status=$? ;;
        full) "$program" --benchmark_list_tests=true >/dev/full 2>err || status=$? ;;
        pipe) "$without_reader" "$program" --benchmark_list_tests=true 2>err || status=$? ;;
        esac
        [ "$status" = 2 ] || fail "$name with standard output $how: exit $status, not 2"
        [ "$(cat err)" = "$name: $message" ] || fail "$name with standard output $how said: $(cat err)"
    done <<'EOF_HOWS'
closed|standard output cannot be used: Bad file descriptor
read-only|standard output cannot be used: Bad file descriptor
full|the results cannot be written: No space left on device
pipe|the results cannot be written: Broken pipe
EOF_HOWS
done
echo "benchmark results: $# programs checked"
