#!/usr/bin/env bash
# check-time-limits.sh <ctest> <python3> <build folder>
# Every test of the build has a time limit, none under a case's five
# minutes (cmake/TestTimeLimits.cmake), and TARNELL_TEST_TIME_SCALE reaches
# each one's: read with the scale 3, every limit is three times what it is
# without it; a scale that is none stops CTest, naming it. CTest reads the
# tests from a copy of the build's CTest files, so that it writes nothing
# into the build.
set -euo pipefail
ctest=$1
python3=$2
build=$3
work=$(mktemp -d /tmp/check-time-limits.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy of the build's CTest files for each run, which reads the tests
# (each test program lists its cases) and writes its own log there.
mkdir "$work/files"
(cd "$build" && find . -name CTestTestfile.cmake -exec cp --parents {} "$work/files/" \;)
# limits NAME [SCALE]: "name limit" in NAME.limits, a line for each test,
# as CTest reads them with the scale given (none: unset).
limits() {
    local copy=$work/$1
    cp -r "$work/files" "$copy"
    (cd "$copy" && env -u TARNELL_TEST_TIME_SCALE ${2:+TARNELL_TEST_TIME_SCALE=$2} \
        "$ctest" --show-only=json-v1 >"$copy.json" 2>"$copy.err") ||
        fail "ctest with the scale '${2-}' failed: $(tail -n 5 "$copy.err")"
    "$python3" -c '
import json, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    limit = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
    print(test["name"], int(limit[0]) if limit else "none")' "$copy.json" >"$copy.limits"
}

# Both at once: each starts every test program.
limits unscaled &
unscaled=$!
limits scaled 3 || exit 1
wait "$unscaled" || exit 1
[ "$(wc -l <"$work/unscaled.limits")" -gt 100 ] || fail "CTest read $(wc -l <"$work/unscaled.limits") tests"
short=$(awk '$2 == "none" || $2 < 300' "$work/unscaled.limits")
[ -z "$short" ] || fail "tests without a limit of at least 300 s: $short"
awk '{ print $1, $2 * 3 }' "$work/unscaled.limits" | diff - "$work/scaled.limits" >"$work/diff" ||
    fail "the scale 3 did not triple every limit: $(head -n 20 "$work/diff")"

for scale in 0 101 x; do
    status=0
    (cd "$work/files" && TARNELL_TEST_TIME_SCALE=$scale "$ctest" --show-only=json-v1 >/dev/null 2>"$work/err") ||
        status=$?
    [ "$status" != 0 ] || fail "ctest with the scale '$scale' passed"
    grep -q "TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '$scale'" "$work/err" ||
        fail "ctest with the scale '$scale' said: $(head -c 400 "$work/err")"
done
echo "time limits: $(wc -l <"$work/unscaled.limits") tests, each at least 300 s and scaled by TARNELL_TEST_TIME_SCALE"
