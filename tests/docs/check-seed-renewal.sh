#!/usr/bin/env bash
# check-seed-renewal.sh <source folder> <build folder>
# The commands of docs/testing.md that renew the fuzz seeds of the
# round-trip tests, run as the document says, from the top of a checkout
# (here a folder standing for it, with the seed folders alone) over the
# build given: they write the seeds and nothing else into the checkout.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d /tmp/check-seed-renewal.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The document's one definition of the build root, then the indented lines
# of the paragraphs from the first renewal to the end of the second.
commands=$(sed -n 's/^    \(build_root=.*\)/\1/p' "$src/docs/testing.md" | sort -u)
[ "$(wc -l <<<"$commands")" = 1 ] && [ -n "$commands" ] ||
    fail "docs/testing.md does not define build_root once: $commands"
commands+=$'\n'$(awk '/^The `SystemReaderFuzz` seeds are/ { on = 1 } /^A seed that cannot be written/ { on = 0 }
                on && /^    / { print substr($0, 5) }' "$src/docs/testing.md")
[ "$(grep -c 'TARNELL_SEED_DIR=' <<<"$commands")" = 2 ] ||
    fail "docs/testing.md gives no two seed renewal commands: $commands"

# The build root the commands look in, whose x64 tree is the build given.
mkdir -p "$work/root" "$work/top"
ln -s "$build" "$work/root/x64"
seeds=(tests/fuzz/seeds/SystemReaderFuzz tests/fuzz/seeds/SnapshotReaderFuzz)
for folder in "${seeds[@]}"; do
    mkdir -p "$work/top/$folder"
done
(cd "$work/top" && TARNELL_BUILD_ROOT=$work/root bash -euo pipefail -c "$commands") >"$work/out" 2>&1 ||
    fail "the renewal commands failed: $(tail -n 20 "$work/out")"
for folder in "${seeds[@]}"; do
    [ -n "$(ls -A "$work/top/$folder")" ] || fail "the renewal commands wrote no seed into $folder"
done
written=$(cd "$work/top" && find . -mindepth 1 -path ./tests/fuzz/seeds -prune -o -printf '%P\n' | sort)
[ "$written" = "$(printf 'tests\ntests/fuzz')" ] ||
    fail "the renewal commands wrote into the checkout: $(grep -v '^tests' <<<"$written" | tr '\n' ' ')"
echo "seed renewal: $(find "$work/top/tests/fuzz/seeds" -type f | wc -l) seeds written, nothing else"
