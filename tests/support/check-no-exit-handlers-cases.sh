#!/bin/bash
# check-no-exit-handlers-cases.sh SCRIPT COMPILER: check-no-exit-handlers.sh
# finds each way a library registers an exit handler (a static with a
# destructor, a thread_local with one, a call of atexit, a destructor
# function) and names its call site or function, in a library with its symbol
# table and in one stripped to its dynamic symbols, and passes a library that
# registers none. Each case is a small library built here.
set -uo pipefail
script=$1 compiler=$2
work=$(mktemp -d /tmp/check-no-exit-handlers-cases.XXXXXX)
trap 'rm -rf "$work"' EXIT
faults=0
# name, expected status, source
cases=(
    "none|0|int answer() { return 42; }"
    "static|1|struct D { ~D(); }; D::~D() {} static D kept;"
    "thread_local|1|struct D { ~D(); }; D::~D() {} D& mine() { thread_local D d; return d; }"
    "atexit|1|#include <cstdlib>
void last() {} void arrange() { std::atexit(last); }"
    "destructor|1|__attribute__((destructor)) static void last() {}"
)
for entry in "${cases[@]}"; do
    IFS="|" read -r name expected _ <<<"$entry"
    # The source can hold a line end: the rest of the entry after the second |.
    source=${entry#*|*|}
    printf '%s\n' "$source" >"$work/$name.cpp"
    # Built once; the stripped copy keeps only the dynamic symbols.
    if ! "$compiler" -shared -fPIC -g1 -o "$work/lib$name.so" "$work/$name.cpp" 2>"$work/cc.err" ||
        ! strip -o "$work/lib$name-s.so" "$work/lib$name.so" 2>>"$work/cc.err"; then
        echo "FAIL: $name: the library does not build: $(cat "$work/cc.err")"
        faults=$((faults + 1))
        continue
    fi
    for suffix in "" -s; do
        lib=$work/lib$name$suffix.so
        status=0
        said=$(bash "$script" "$lib" 2>&1) || status=$?
        if [ "$status" != "$expected" ]; then
            echo "FAIL: $name$suffix: exit $status, not $expected: $said"
            faults=$((faults + 1))
        elif [ "$expected" = 1 ] &&
            ! grep -qE "registers exit handlers \(call sites: [1-9]|runs destructor functions of its own" <<<"$said"; then
            echo "FAIL: $name$suffix: no call site found: $said"
            faults=$((faults + 1))
        fi
    done
done
[ "$faults" = 0 ] && echo "every case as expected"
exit $((faults > 0))
