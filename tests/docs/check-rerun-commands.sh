#!/usr/bin/env bash
# check-rerun-commands.sh <source folder> <build folder>
# The commands of docs/testing.md that run one case of a lane's test
# program after a failed check (its section "After a failed check"), run as
# the document says, from the top of a checkout (here an empty folder
# standing for it) with a build root named from there, after the
# document's one definition of build_root: they pass, and write nothing
# into the checkout. The build given stands for every lane's tree,
# and a stand-in of qemu-i386 runs the program it is given as it is.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d /tmp/check-rerun-commands.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The document's definition of the build root, then the indented lines of
# the section that run a program of a lane's bin/ folder.
definition=$(sed -n 's/^    \(build_root=.*\)/\1/p' "$src/docs/testing.md" | sort -u)
[ "$(wc -l <<<"$definition")" = 1 ] && [ -n "$definition" ] ||
    fail "docs/testing.md does not define build_root once: $definition"
commands=$definition$'\n'$(awk '/^## / { on = ($0 == "## After a failed check") } on && /^    / { print substr($0, 5) }' \
    "$src/docs/testing.md" | grep -E '/bin/' || true)
[ "$(grep -c '/bin/' <<<"$commands")" -ge 2 ] ||
    fail "docs/testing.md gives no commands that run a test program after a failed check: $commands"

mkdir -p "$work/root" "$work/top" "$work/standins"
for lane in x64 m32 tsan; do
    ln -s "$build" "$work/root/$lane"
done
printf '#!/bin/sh\necho "qemu-i386 $*" >> "%s/qemu-calls"\nexec "$@"\n' "$work" > "$work/standins/qemu-i386"
chmod +x "$work/standins/qemu-i386"
(cd "$work/top" && PATH=$work/standins:$PATH TARNELL_BUILD_ROOT=../root bash -euo pipefail -c "$commands") \
    >"$work/out" 2>&1 || fail "the commands failed: $(tail -n 20 "$work/out")"
[ -s "$work/qemu-calls" ] || fail "no command ran a program under qemu-i386"
[ -z "$(ls -A "$work/top")" ] || fail "the commands wrote into the checkout: $(ls -A "$work/top" | tr '\n' ' ')"
echo "rerun commands: $(grep -c '/bin/' <<<"$commands") run, nothing written into the checkout"
