#!/usr/bin/env bash
# check-time-limits.sh <ctest> <python3> <build folder>
# Every test of the build has a time limit, none under a case's five
# minutes (cmake/TestTimeLimits.cmake), and TARNELL_TEST_TIME_SCALE reaches
# each one's up to the cap of ten minutes a case: read with the scale 2, a
# case's limit is twice what it is without it, and with the largest, 100,
# no case has more than ten minutes (a GoogleTest suite run as one test ten
# for each of its cases; a test given more than ten, only what it was
# given); a scale that is none stops CTest, naming it. CTest reads the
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
# limits NAME [SCALE]: "name limit cases" in NAME.limits, a line for each
# test, as CTest reads them with the scale given (none: unset); cases is
# "-" for a test that is no GoogleTest suite or case.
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
    gtest = any(word.startswith("--gtest_filter=") for word in test.get("command", []))
    print(test["name"], int(limit[0]) if limit else "none", "gtest" if gtest else "-")' "$copy.json" >"$copy.limits"
}

# All at once: each starts every test program.
limits unscaled &
unscaled=$!
limits doubled 2 &
doubled=$!
limits largest 100 || exit 1
wait "$unscaled" || exit 1
wait "$doubled" || exit 1
[ "$(wc -l <"$work/unscaled.limits")" -gt 100 ] || fail "CTest read $(wc -l <"$work/unscaled.limits") tests"
short=$(awk '$2 == "none" || $2 < 300' "$work/unscaled.limits")
[ -z "$short" ] || fail "tests without a limit of at least 300 s: $short"
# What each limit is with the scale given: a suite's cases (its limit
# without the scale over a case's 300 s) each 300 s times the scale, at most
# 600; another test its limit times the scale, at most 600 or its limit
# when that is more.
expected() {
    awk -v scale="$1" '{
        if ($3 == "gtest") { each = 300 * scale; print $1, ($2 / 300) * (each < 600 ? each : 600), $3 }
        else { cap = $2 > 600 ? $2 : 600; print $1, ($2 * scale < cap ? $2 * scale : cap), $3 } }' \
        "$work/unscaled.limits"
}
for scale in 2 100; do
    [ "$scale" = 2 ] && file=doubled || file=largest
    expected "$scale" | diff - "$work/$file.limits" >"$work/diff" ||
        fail "the scale $scale did not give the limits expected (< expected, > given): $(head -n 20 "$work/diff")"
done

for scale in 0 101 x; do
    status=0
    (cd "$work/files" && TARNELL_TEST_TIME_SCALE=$scale "$ctest" --show-only=json-v1 >/dev/null 2>"$work/err") ||
        status=$?
    [ "$status" != 0 ] || fail "ctest with the scale '$scale' passed"
    grep -q "TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '$scale'" "$work/err" ||
        fail "ctest with the scale '$scale' said: $(head -c 400 "$work/err")"
done
echo "time limits: $(wc -l <"$work/unscaled.limits") tests, each at least 300 s and scaled by TARNELL_TEST_TIME_SCALE up to 600 s a case"
