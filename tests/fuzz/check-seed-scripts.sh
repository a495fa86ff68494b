#!/usr/bin/env bash
# check-seed-scripts.sh <python3> <the tests/fuzz folder>
# Every seed script there (make-*-seeds.py) writes, into a folder of this
# check's own, the very seeds the repository holds for the targets it
# writes: a seed it would write otherwise, one it no longer writes, or a
# script that writes none fails, naming the script and the files.
set -euo pipefail
python=$1
fuzz=$2
work=$(mktemp -d /tmp/check-seed-scripts.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

scripts=("$fuzz"/make-*-seeds.py)
[ -e "${scripts[0]}" ] || fail "no seed script in $fuzz"
for script in "${scripts[@]}"; do
    name=$(basename "$script")
    out=$work/$name
    mkdir "$out"
    "$python" "$script" "$out" || fail "$name exited with $?"
    targets=$(ls "$out")
    [ -n "$targets" ] || fail "$name wrote no seeds"
    for target in $targets; do
        diff -rq "$out/$target" "$fuzz/seeds/$target" > "$work/diff" ||
            fail "the seeds of $target are not what $name writes (renew them: python3 tests/fuzz/$name):" \
                "$(sed "s|$out/||" "$work/diff")"
    done
done
echo "seed scripts: ${#scripts[@]} checked"
