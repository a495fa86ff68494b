#!/usr/bin/env bash
# check-scripts.sh <scripts folder>
# The scripts answer --help with their usage on standard output, status 0,
# before they install or build anything; a usage that cannot be written
# fails (2) with the system's reason; a bad argument or environment value,
# and a standard output that is closed, open for reading only or a full
# device, get one line saying so, status 2, again before anything is built;
# scripts/bench ends with status 2 when a benchmark program could not write
# its results, and 1 when no benchmark would run; what the installation and
# the build print goes to standard error.
set -euo pipefail
scripts=$1
work=$(mktemp -d /tmp/check-scripts.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every build folder the scripts could use lies here, and must stay absent.
export TARNELL_BUILD_ROOT=$work/build-root TARNELL_SHOW_BUILD=$work/show TARNELL_CIM_BUILD=$work/cim \
    TARNELL_BENCH_BUILD=$work/bench
unset TARNELL_JOBS TARNELL_FUZZ_SECONDS
# cmake and apt-get stand-ins note a call and fail, so that a script that
# would build or install cannot.
mkdir bin
for tool in cmake apt-get; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$work" > "bin/$tool"
    chmod +x "bin/$tool"
done
export PATH=$work/bin:$PATH
nothing_built() {
    [ ! -e "$work/called" ] || fail "$*: called $(cat "$work/called")"
    for dir in build-root show cim bench; do
        [ ! -e "$work/$dir" ] || fail "$*: $dir was made"
    done
}

# script|arguments|the usage's first line
while IFS='|' read -r script args first; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$scripts/$script" $args > help.out 2> help.err || fail "$script $args exited with $?: $(cat help.err)"
    [ "$(head -1 help.out)" = "$first" ] || fail "$script $args printed '$(head -1 help.out)' first"
    [ ! -s help.err ] || fail "$script $args wrote to standard error: $(cat help.err)"
    grep -q '^Exit status: 0 ' help.out || fail "$script $args gives no exit statuses"
    nothing_built "$script $args"
    status=0
    # shellcheck disable=SC2086
    "$scripts/$script" $args > /dev/full 2> full.err || status=$?
    [ "$status" = 2 ] || fail "$script $args to a full device exited with $status, expected 2"
    [ "$(cat full.err)" = "$script: the usage cannot be written: No space left on device" ] ||
        fail "$script $args to a full device said: $(cat full.err)"
done <<'TABLE'
check|--help|usage: scripts/check
check|-h|usage: scripts/check
install-deps|--help|usage: scripts/install-deps
show-config|--help|usage: scripts/show-config [--tasks]
show-config|--tasks --help|usage: scripts/show-config [--tasks]
watch-events|--help|usage: scripts/watch-events [--family tarnell|pelm] [--polls N] [--change CHANGE] [--fresh]
watch-events|--polls 0 -h|usage: scripts/watch-events [--family tarnell|pelm] [--polls N] [--change CHANGE] [--fresh]
cim-enum|--help|usage: scripts/cim-enum [--namespace NS] CLASS
cim-enum|--namespace root/krna --help|usage: scripts/cim-enum [--namespace NS] CLASS
bench|--help|usage: scripts/bench [BENCHMARK OPTION]...
bench|--benchmark_repetitions=5 --help|usage: scripts/bench [BENCHMARK OPTION]...
TABLE
grep -q 'a whole number from 1 to 100000' <("$scripts/watch-events" --help) ||
    fail "watch-events --help gives no range for --polls"
grep -q 'a whole number from 1 to 3600' <("$scripts/cim-enum" --help) ||
    fail "cim-enum --help gives no range for --indications"

# script|environment|arguments|the one line on standard error
while IFS='|' read -r script environment args message; do
    eval "set -- $args"
    status=0
    # shellcheck disable=SC2086 # the environment is split on purpose
    env $environment "$scripts/$script" "$@" > bad.out 2> bad.err || status=$?
    [ "$status" = 2 ] || fail "$environment $script $args exited with $status, expected 2"
    [ ! -s bad.out ] || fail "$environment $script $args printed to standard output"
    [ "$(cat bad.err)" = "$message" ] || fail "$environment $script $args said '$(cat bad.err)'"
    nothing_built "$environment $script $args"
done <<'TABLE'
check||''|check: unknown argument '' (scripts/check takes none; scripts/check --help says what it does)
check||--fast|check: unknown argument '--fast' (scripts/check takes none; scripts/check --help says what it does)
check||x64|check: unknown argument 'x64' (scripts/check takes none; scripts/check --help says what it does)
check|TARNELL_JOBS=0||check: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '0'
check|TARNELL_JOBS=99999999999999999999||check: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '99999999999999999999'
check|TARNELL_FUZZ_SECONDS=1m||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '1m'
check|TARNELL_FUZZ_SECONDS=2147483648||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '2147483648'
check|TARNELL_FUZZ_SECONDS=4294967297||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '4294967297'
check|TARNELL_FUZZ_SECONDS=00099999999999||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '00099999999999'
install-deps||--yes|install-deps: unknown argument '--yes' (scripts/install-deps takes none)
show-config|TARNELL_JOBS=four||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not 'four'
show-config|TARNELL_JOBS=4097||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '4097'
show-config|TARNELL_JOBS=99999999999999999999||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '99999999999999999999'
watch-events|TARNELL_JOBS=-2||watch-events: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '-2'
cim-enum|TARNELL_JOBS=2.5|KRNA_StorageVolume|cim-enum: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '2.5'
bench|TARNELL_JOBS=x||bench: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not 'x'
bench|TARNELL_SCALE_CONTROLLERS=abc||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 separated by commas or blanks, not 'abc'
bench|TARNELL_SCALE_CONTROLLERS=0||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 separated by commas or blanks, not '0'
bench|TARNELL_SCALE_CONTROLLERS=8,-16||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 separated by commas or blanks, not '8,-16'
bench|TARNELL_SCALE_CONTROLLERS=8,16x||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 separated by commas or blanks, not '8,16x'
bench|TARNELL_SCALE_CONTROLLERS=,||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 separated by commas or blanks, not ','
TABLE

# The ends of those ranges are taken: the script goes on to install and
# build (a dpkg stand-in finds every package there, and the cmake stand-in
# fails, with the status of a failed build).
mkdir packages
printf '#!/bin/sh\nexit ${DPKG_STATUS:-0}\n' > packages/dpkg
chmod +x packages/dpkg
# script|environment|status
while IFS='|' read -r script environment expected; do
    status=0
    # shellcheck disable=SC2086 # the environment is split on purpose
    env PATH="$work/packages:$PATH" $environment "$scripts/$script" > good.out 2> good.err || status=$?
    [ "$status" = "$expected" ] || fail "$environment $script exited with $status: $(cat good.err)"
    [ -e "$work/called" ] || fail "$environment $script installed and built nothing"
    rm -rf "$work/called" "$work/build-root"
done <<'TABLE'
show-config|TARNELL_JOBS=4096|4
check|TARNELL_JOBS=4096 TARNELL_FUZZ_SECONDS=2147483647|1
check|TARNELL_FUZZ_SECONDS=0002147483647|1
TABLE

# A standard output that is closed, open for reading only or the full
# device: the scripts that run a program, and scripts/check, say so in one
# line, status 2, before anything is installed or built.
while IFS='|' read -r script args; do
    for how in closed read-only full; do
        status=0 reason="Bad file descriptor"
        # shellcheck disable=SC2086 # the arguments are split on purpose
        case $how in
        closed) "$scripts/$script" $args >&- 2> unusable.err || status=$? ;;
        read-only) "$scripts/$script" $args 1< /dev/null 2> unusable.err || status=$? ;;
        full)
            reason="No space left on device"
            "$scripts/$script" $args > /dev/full 2> unusable.err || status=$?
            ;;
        esac
        [ "$status" = 2 ] || fail "$script $args with standard output $how exited with $status, expected 2"
        [ "$(cat unusable.err)" = "$script: standard output cannot be used: $reason" ] ||
            fail "$script $args with standard output $how said '$(cat unusable.err)'"
        nothing_built "$script $args with standard output $how"
    done
done <<'TABLE'
show-config|
show-config|--tasks
watch-events|--fresh --polls 3
cim-enum|KRNA_StorageVolume
bench|
bench|--benchmark_repetitions=3
check|
install-deps|
TABLE

# What the installation and the build print goes to standard error, so that
# standard output carries what the programs print alone. Stand-ins: dpkg
# finds every package missing (DPKG_STATUS=1) or none; apt-get prints a line
# and fails; cmake prints a line, configures and fails to build.
mkdir chatty
printf '#!/bin/sh\necho "apt-get was run"\nexit 1\n' > chatty/apt-get
printf '#!/bin/sh\necho "cmake $1 was run"\n[ "$1" = -S ]\n' > chatty/cmake
chmod +x chatty/*
for script in show-config watch-events cim-enum bench; do
    # DPKG_STATUS|the last line on standard error
    while IFS='|' read -r missing last; do
        status=0
        PATH=$work/chatty:$work/packages:$PATH DPKG_STATUS=$missing "$scripts/$script" KRNA_StorageVolume \
            > build.out 2> build.err ||
            status=$?
        [ "$status" = 4 ] || fail "$script with failing stand-ins exited with $status, expected 4"
        [ ! -s build.out ] || fail "$script printed on standard output: $(cat build.out)"
        [ "$(tail -1 build.err)" = "$last" ] || fail "$script: '$last' is not on standard error: $(cat build.err)"
    done <<'TABLE'
1|apt-get was run
0|cmake --build was run
TABLE
done
# A full device, found by scripts/install-deps before it looks for missing
# packages, some of which are missing here: one line saying so, status 2,
# and nothing installed (the stand-in of apt-get notes a call, as above).
rm -f "$work/called"
status=0
PATH=$work/packages:$PATH DPKG_STATUS=1 "$scripts/install-deps" > /dev/full 2> full.err || status=$?
[ "$status" = 2 ] || fail "install-deps to a full device exited with $status, expected 2"
[ "$(cat full.err)" = "install-deps: standard output cannot be used: No space left on device" ] ||
    fail "install-deps to a full device said '$(cat full.err)'"
nothing_built "install-deps to a full device"

# scripts/bench asks each benchmark program which of its benchmarks the
# options select, runs those that have one in turn, and ends with status 2
# when one could not write its results (it says why itself), 1 when one
# failed otherwise, and 1 when no program has a benchmark the options
# select (a filter that matches nothing or does not compile), running none.
# Stand-ins: a build that succeeds, and programs that list a benchmark when
# BENCH_SELECTS is "all" or their name (else say why not, as Google
# Benchmark does) and exit with BENCH_STATUS, the second one (config_bench)
# with BENCH_SECOND.
mkdir -p builds/bin
printf '#!/bin/sh\nexit 0\n' > builds/cmake
for program in xml_bench config_bench bridge_bench monitor_bench pelm_monitor_bench cim_bench cim_scale_bench \
    cim_pass_bench; do
    exit_status='${BENCH_STATUS:-0}'
    [ "$program" = config_bench ] && exit_status='${BENCH_SECOND:-0}'
    cat > "builds/bin/$program" <<EOF_PROGRAM
#!/bin/sh
case "\$*" in
*--benchmark_list_tests=true*)
    echo "document: 1 bytes"
    case \${BENCH_SELECTS:-all} in
    all | $program) echo BM_$program ;;
    *) echo "Could not compile benchmark re: missing ]" >&2 ;;
    esac
    exit 0 ;;
esac
echo "$program ran" >> "$work/ran"
exit $exit_status
EOF_PROGRAM
done
chmod +x builds/cmake builds/bin/*
# BENCH_STATUS|BENCH_SECOND|BENCH_SELECTS|scripts/bench's status|programs run
while IFS='|' read -r first second selects expected ran; do
    rm -f "$work/ran"
    touch "$work/ran"
    status=0
    PATH=$work/builds:$work/packages:$PATH DPKG_STATUS=0 BENCH_STATUS=$first BENCH_SECOND=$second \
        BENCH_SELECTS=$selects TARNELL_BENCH_BUILD=$work/builds "$scripts/bench" > bench.out 2> bench.err ||
        status=$?
    case="bench with programs exiting $first and $second, selecting $selects"
    [ "$status" = "$expected" ] || fail "$case exited with $status, expected $expected: $(cat bench.err)"
    [ "$(wc -l < "$work/ran")" = "$ran" ] || fail "$case ran: $(cat "$work/ran")"
    if [ "$ran" = 0 ]; then
        [ "$(tail -1 bench.err)" = "bench: no benchmark ran: the options select none (Could not compile benchmark re: missing ])" ] ||
            fail "$case said: $(cat bench.err)"
    fi
done <<'TABLE'
0|0|all|0|8
2|0|all|2|1
0|2|all|2|2
1|0|all|1|1
0|141|all|1|2
0|0|none|1|0
0|0|config_bench|0|1
TABLE

echo "scripts: usages, bad arguments, unusable output and build output checked"
