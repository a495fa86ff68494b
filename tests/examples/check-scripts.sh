#!/usr/bin/env bash
# check-scripts.sh <scripts folder>
# The scripts answer --help alone with their usage on standard output,
# status 0, before they install or build anything; a usage that cannot be
# written fails (2) with the system's reason; a bad argument (--help among
# others too; any argument of .ci/run) or environment value, and a
# standard output that is closed, open for reading only or a full device,
# get one line saying so, status 2, again before anything is installed or
# built (the arguments a script hands to a program too, by the program's
# rules; scripts/plain-build refuses a name that is no target once the
# build is configured); .ci/run without arguments runs scripts/check;
# scripts/check --lane runs those lanes alone, and a failed step ends it
# with a line naming the step; scripts/bench ends with status 2 when a
# benchmark program could not write its results, or a --benchmark_out file
# would take the results of several programs (found before anything is
# built from the names of the benchmarks, and again from the programs), and
# 1 when no benchmark would run, and runs the programs in the build folder;
# what the installation and the build print goes to standard error; a build
# folder that another user made or can change is refused (status 2) before
# anything is built; scripts/check removes its temporary folder however it
# ends, and fails when a lane leaves a file in the checkout that git does
# not ignore; scripts/install-deps waits for the package lock, saying so every
# minute, for up to 30 minutes.
#
# The cases run in parts (tests/support/parts.sh), as many at once as there
# are processors: a part is a function, or a share of a table's rows, run in
# a folder of its own ($work), where the stand-ins note what they were
# called for.
set -euo pipefail
umask 022
scripts=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/parts.sh"
. "$here/../support/time-limit.sh" # hang_limit: this test's own guards, scaled
top=$(mktemp -d /tmp/check-scripts.XXXXXX)
trap 'stop_parts; rm -rf "$top"' EXIT
cd "$top"
fail() { echo "FAIL: $*" >&2; exit 1; }
unset TARNELL_JOBS TARNELL_FUZZ_SECONDS TARNELL_LOCK_PAUSE TARNELL_TEST_TIME_SCALE

# cmake and apt-get stand-ins, first in each part's PATH, note a call into
# the file that STAND_IN_CALLS names (the part's own) and fail, so that a
# script that would build or install cannot. The cmake one first does what a
# build in its -B folder would: it runs the compiler launcher that the
# folder's CMakeCache.txt names.
mkdir bin packages chatty
cat > bin/apt-get <<'EOF_APT'
#!/bin/sh
echo "apt-get $*" >> "$STAND_IN_CALLS"
exit 1
EOF_APT
cat > bin/cmake <<'EOF_CMAKE'
#!/bin/sh
echo "cmake $*" >> "$STAND_IN_CALLS"
[ "$3" = -B ] && launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$4/CMakeCache.txt" 2>/dev/null) &&
    [ -n "$launcher" ] && "$launcher"
exit 1
EOF_CMAKE
nothing_built() {
    [ ! -e "$work/called" ] || fail "$*: called $(<"$work/called")"
    [ ! -e "$work/build-root" ] || fail "$*: the build root was made"
}

# Each part (tests/support/parts.sh) has the stand-ins first in PATH, noting
# calls into its own "called", and every build folder the scripts could use
# under its build-root, which must stay absent.
enter_part() {
    export TARNELL_BUILD_ROOT=$work/build-root STAND_IN_CALLS=$work/called
    PATH=$top/bin:$PATH
}

# Stand-ins that every part may put first in PATH: dpkg-query finds every
# package installed, or none with DPKG_STATUS=1; those of a build whose
# output goes to standard error (below).
cat > packages/dpkg-query <<'EOF_QUERY'
#!/bin/sh
[ "${DPKG_STATUS:-0}" = 0 ] || exit 1
shift 3 # -W -f FORMAT
for package; do
    echo "$package ii "
done
EOF_QUERY
printf '#!/bin/sh\necho "apt-get was run"\nexit 1\n' > chatty/apt-get
# The cmake stand-in lists one target of the build (scripts/plain-build
# asks for them).
cat > chatty/cmake <<'EOF_CMAKE'
#!/bin/sh
[ "$1 $3 $4" = "--build --target help" ] && echo "... tarnellcore" && exit 0
echo "cmake $1 was run"
[ "$1" = -S ]
EOF_CMAKE
chmod +x bin/* packages/dpkg-query chatty/*

# script|arguments|the usage's first line
usages() {
    while IFS='|' read -r script args first; do
        # shellcheck disable=SC2086 # the arguments are split on purpose
        "$scripts/$script" $args > help.out 2> help.err || fail "$script $args exited with $?: $(<help.err)"
        [ "$(head -n 1 help.out)" = "$first" ] || fail "$script $args printed '$(head -n 1 help.out)' first"
        [ ! -s help.err ] || fail "$script $args wrote to standard error: $(<help.err)"
        grep -q '^Exit status: 0 ' help.out || fail "$script $args gives no exit statuses"
        nothing_built "$script $args"
        status=0
        # shellcheck disable=SC2086
        "$scripts/$script" $args > /dev/full 2> full.err || status=$?
        [ "$status" = 2 ] || fail "$script $args to a full device exited with $status, expected 2"
        [ "$(<full.err)" = "$script: the usage cannot be written: No space left on device" ] ||
            fail "$script $args to a full device said: $(<full.err)"
    done
}
table_parts 2 usage usages <<'TABLE'
check|--help|usage: scripts/check [--lane LANE]...
check|-h|usage: scripts/check [--lane LANE]...
install-deps|--help|usage: scripts/install-deps
install-deps|-h|usage: scripts/install-deps
show-config|--help|usage: scripts/show-config [--tasks]
watch-events|--help|usage: scripts/watch-events [--family tarnell|pelm] [--polls N] [--change CHANGE] [--fresh]
cim-enum|--help|usage: scripts/cim-enum [--namespace NS] CLASS...
cim-enum|-h|usage: scripts/cim-enum [--namespace NS] CLASS...
bench|--help|usage: scripts/bench [BENCHMARK OPTION]...
plain-build|--help|usage: scripts/plain-build TARGET...
check-times|--help|usage: scripts/check-times [--top N]
check-times|-h|usage: scripts/check-times [--top N]
TABLE
usage_ranges() {
    [[ $("$scripts/watch-events" --help) == *'a whole number from 1 to 100000'* ]] ||
        fail "watch-events --help gives no range for --polls"
    [[ $("$scripts/cim-enum" --help) == *'a whole number from 1 to 3600'* ]] ||
        fail "cim-enum --help gives no range for --indications"
}
start_part usage-ranges usage_ranges

# script (under scripts/, or .ci/run as ../.ci/run)|environment|arguments|the one line on standard error
bad_arguments() {
    while IFS='|' read -r script environment args message; do
        eval "set -- $args"
        status=0
        # shellcheck disable=SC2086 # the environment is split on purpose
        env $environment "$scripts/$script" "$@" > bad.out 2> bad.err || status=$?
        [ "$status" = 2 ] || fail "$environment $script $args exited with $status, expected 2"
        [ ! -s bad.out ] || fail "$environment $script $args printed to standard output"
        [ "$(<bad.err)" = "$message" ] || fail "$environment $script $args said '$(<bad.err)'"
        nothing_built "$environment $script $args"
    done
}
table_parts 4 bad bad_arguments <<'TABLE'
check||''|check: unknown argument '' (scripts/check --help lists the options)
check||--fast|check: unknown option '--fast' (scripts/check --help lists the options)
check||x64|check: unknown argument 'x64' (scripts/check --help lists the options)
check||--lane|check: --lane needs a value: x64, packages, m32, tsan or fuzz
check||--lane arm|check: --lane takes x64, packages, m32, tsan or fuzz, not 'arm'
check||--lane x64 --lane ''|check: --lane takes x64, packages, m32, tsan or fuzz, not ''
check||--lane x64 --fast|check: unknown option '--fast' (scripts/check --help lists the options)
check||--help extra|check: --help takes no other arguments (scripts/check --help prints the usage)
check||--lane m32 --help|check: --help takes no other arguments (scripts/check --help prints the usage)
check||-h --lane m32|check: -h takes no other arguments (scripts/check -h prints the usage)
../.ci/run||--bogus|.ci/run: unknown argument '--bogus' (.ci/run takes none; it runs scripts/check)
../.ci/run||--help|.ci/run: unknown argument '--help' (.ci/run takes none; it runs scripts/check)
../.ci/run||--lane x64|.ci/run: unknown argument '--lane' (.ci/run takes none; it runs scripts/check)
check|TARNELL_JOBS=0||check: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '0'
check|TARNELL_CCACHE=yes||check: TARNELL_CCACHE takes 1 (use ccache) or 0 (do not), not 'yes'
install-deps|TARNELL_CCACHE=01||install-deps: TARNELL_CCACHE takes 1 (use ccache) or 0 (do not), not '01'
check-times||--top|check-times: --top needs a value: a whole number from 1 to 1000
check-times||--top 0|check-times: --top takes a whole number from 1 to 1000, not '0'
check-times||--top 1001|check-times: --top takes a whole number from 1 to 1000, not '1001'
check-times||x64|check-times: unknown argument 'x64' (scripts/check-times --help lists the options)
check-times||--top 3 --help|check-times: --help takes no other arguments (scripts/check-times --help prints the usage)
check|TARNELL_JOBS=99999999999999999999||check: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '99999999999999999999'
check|TARNELL_FUZZ_SECONDS=1m||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '1m'
check|TARNELL_FUZZ_SECONDS=2147483648||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '2147483648'
check|TARNELL_FUZZ_SECONDS=4294967297||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '4294967297'
check|TARNELL_FUZZ_SECONDS=00099999999999||check: TARNELL_FUZZ_SECONDS takes a whole number of seconds from 0 to 2147483647 (0: no fuzz runs), not '00099999999999'
check|TARNELL_TEST_TIME_SCALE=0||check: TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '0'
check|TARNELL_TEST_TIME_SCALE=101||check: TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '101'
check|TARNELL_TEST_TIME_SCALE=2.5||check: TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '2.5'
install-deps||--yes|install-deps: unknown argument '--yes' (scripts/install-deps takes none)
install-deps||--help extra|install-deps: --help takes no other arguments (scripts/install-deps --help prints the usage)
install-deps||-h -h|install-deps: -h takes no other arguments (scripts/install-deps -h prints the usage)
show-config|TARNELL_JOBS=four||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not 'four'
show-config|TARNELL_JOBS=4097||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '4097'
show-config|TARNELL_JOBS=99999999999999999999||show-config: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '99999999999999999999'
watch-events|TARNELL_JOBS=-2||watch-events: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '-2'
cim-enum|TARNELL_JOBS=2.5|KRNA_StorageVolume|cim-enum: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '2.5'
bench|TARNELL_JOBS=x||bench: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not 'x'
plain-build|TARNELL_JOBS=65536|tarnellcore|plain-build: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '65536'
plain-build|||plain-build: no target (scripts/plain-build TARGET...; scripts/plain-build --help says what it does)
plain-build||tarnellcore -j|plain-build: '-j' is no target name (scripts/plain-build TARGET...)
plain-build||'a b'|plain-build: 'a b' is no target name (scripts/plain-build TARGET...)
bench|TARNELL_SCALE_CONTROLLERS=abc||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not 'abc'
bench|TARNELL_SCALE_CONTROLLERS=0||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '0'
bench|TARNELL_SCALE_CONTROLLERS=8,-16||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '8,-16'
bench|TARNELL_SCALE_CONTROLLERS=8,16x||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '8,16x'
bench|TARNELL_SCALE_CONTROLLERS=,||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not ','
bench|TARNELL_SCALE_CONTROLLERS=1025||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '1025'
bench|TARNELL_SCALE_CONTROLLERS=8,100000000||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '8,100000000'
bench|TARNELL_SCALE_CONTROLLERS=00001025||bench: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to 1024 separated by commas or blanks, not '00001025'
bench||--benchmark_out=/dev/full|bench: --benchmark_out cannot be written: /dev/full: No space left on device
bench||--benchmark_repetitions=3 --bogus|bench: unknown option '--bogus' (a benchmark program's --help lists the options)
bench||--benchmark_repetitions=3 -h|bench: -h takes no other arguments (scripts/bench -h prints the usage)
bench||--benchmark_out=results.json|bench: --benchmark_out holds the results of one program, and the options select benchmarks of 9 (xml_bench config_bench bridge_bench monitor_bench pelm_monitor_bench cim_bench log_bench cim_scale_bench cim_pass_bench): narrow them with --benchmark_filter, or run one program from bin/ of the plain build
bench||--benchmark_filter=/16 --benchmark_out=results.json|bench: --benchmark_out holds the results of one program, and the options select benchmarks of 6 (config_bench bridge_bench monitor_bench pelm_monitor_bench cim_scale_bench cim_pass_bench): narrow them with --benchmark_filter, or run one program from bin/ of the plain build
bench|TARNELL_SCALE_CONTROLLERS=4,16|--benchmark_filter=GetSystemConfig --benchmark_out=results.json '--benchmark_filter=/4(/.*)?$'|bench: --benchmark_out holds the results of one program, and the options select benchmarks of 5 (config_bench monitor_bench pelm_monitor_bench cim_scale_bench cim_pass_bench): narrow them with --benchmark_filter, or run one program from bin/ of the plain build
bench||--benchmark_out=results.json --benchmark_filter=-^BM_Pass/|bench: --benchmark_out holds the results of one program, and the options select benchmarks of 8 (xml_bench config_bench bridge_bench monitor_bench pelm_monitor_bench cim_bench log_bench cim_scale_bench): narrow them with --benchmark_filter, or run one program from bin/ of the plain build
plain-build||tarnellcore --help|plain-build: --help takes no other arguments (scripts/plain-build --help prints the usage)
show-config||--bogus|show-config: unknown option '--bogus' (scripts/show-config --help lists the options)
show-config||--tasks extra|show-config: unknown argument 'extra' (scripts/show-config --help lists the options)
show-config||--tasks --help|show-config: --help takes no other arguments (scripts/show-config --help prints the usage)
watch-events||--polls|watch-events: --polls needs a value: a whole number from 1 to 100000
watch-events||--polls 0|watch-events: --polls takes a whole number from 1 to 100000, not '0'
watch-events||--polls 100001|watch-events: --polls takes a whole number from 1 to 100000, not '100001'
watch-events||--family vesk|watch-events: --family takes tarnell or pelm, not 'vesk'
watch-events||--change disk-dies|watch-events: --change takes none, disk-fails or rebuild-ends, not 'disk-dies'
watch-events||--fresh --bogus|watch-events: unknown option '--bogus' (scripts/watch-events --help lists the options)
watch-events||--polls 3 --bogus|watch-events: unknown option '--bogus' (scripts/watch-events --help lists the options)
watch-events||--family|watch-events: --family needs a value: tarnell or pelm
watch-events||--polls 3 --change|watch-events: --change needs a value: none, disk-fails or rebuild-ends
watch-events||--polls 0 -h|watch-events: -h takes no other arguments (scripts/watch-events -h prints the usage)
watch-events||--help --fresh|watch-events: --help takes no other arguments (scripts/watch-events --help prints the usage)
cim-enum|||cim-enum: no class given (scripts/cim-enum --help lists the options)
cim-enum||--bogus KRNA_StorageVolume|cim-enum: unknown option '--bogus' (scripts/cim-enum --help lists the options)
cim-enum||KRNA-StorageVolume|cim-enum: 'KRNA-StorageVolume' is not a class name
cim-enum||KRNA_StorageVolume 1Drive|cim-enum: '1Drive' is not a class name
cim-enum||KRNA_StorageVolume KRNA_DiskDrive --classes|cim-enum: --classes does not go with the class KRNA_StorageVolume
cim-enum||--namespace '' KRNA_StorageVolume|cim-enum: --namespace takes a namespace such as root/krna, not ''
cim-enum||KRNA_StorageVolume --namespace|cim-enum: --namespace needs a value: a namespace such as root/krna
cim-enum||--indications 0|cim-enum: --indications takes a whole number of seconds from 1 to 3600, not '0'
cim-enum||--indications 1 --until|cim-enum: --until needs a value: a class name
cim-enum||--indications 1 --until 'A B'|cim-enum: --until takes a class name, not 'A B'
cim-enum||KRNA_StorageVolume --until KRNA_RaidMonitorAlertIndication|cim-enum: --until goes with --indications alone
cim-enum||--classes --indications 5|cim-enum: --indications does not go with --classes
cim-enum||--classes --invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic|cim-enum: --invoke does not go with --classes
cim-enum||KRNA_StorageVolume --bogus|cim-enum: unknown option '--bogus' (scripts/cim-enum --help lists the options)
cim-enum||--indications|cim-enum: --indications needs a value: a whole number of seconds from 1 to 3600
cim-enum||--classes --module|cim-enum: --module needs a value: the provider module's file
cim-enum||--namespace root/krna --help|cim-enum: --help takes no other arguments (scripts/cim-enum --help prints the usage)
cim-enum||--help --invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic|cim-enum: --help takes no other arguments (scripts/cim-enum --help prints the usage)
cim-enum||--invoke|cim-enum: --invoke needs an instance path and a method name (scripts/cim-enum --help shows them)
cim-enum||--invoke 'KRNA_DiagService.Name=x'|cim-enum: --invoke needs an instance path and a method name (scripts/cim-enum --help shows them)
cim-enum||--invoke 'KRNA_DiagService.Name=x' --list KRNA_DiagServiceRecord|cim-enum: --invoke needs an instance path and a method name (scripts/cim-enum --help shows them)
cim-enum||--namespace root/krna --invoke 'KRNA_DiagService.' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA_DiagService.'
cim-enum||--invoke 'KRNA_DiagService.Name' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA_DiagService.Name'
cim-enum||--invoke 'KRNA_DiagService.Name=x,' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA_DiagService.Name=x,'
cim-enum||--invoke 'KRNA_DiagService.Name="x"y' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA_DiagService.Name="x"y'
cim-enum||--invoke 'KRNA_DiagService.Name="x\"' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA_DiagService.Name="x\"'
cim-enum||--invoke 'KRNA-DiagService.Name=x' RunKRNADiagnostic|cim-enum: --invoke takes an instance path Class.Key="value",..., not 'KRNA-DiagService.Name=x'
cim-enum||--invoke 'KRNA_DiagService.Name=x' Run-Diagnostic|cim-enum: 'Run-Diagnostic' is not a method name
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic ManagedElement|cim-enum: a method argument is NAME=VALUE, not 'ManagedElement'
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic =x|cim-enum: a method argument is NAME=VALUE, not '=x'
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic --help|cim-enum: a method argument is NAME=VALUE, not '--help'
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic 'ManagedElement=KRNA_Device.=x'|cim-enum: not an object path: 'KRNA_Device.=x'
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic 'ManagedElement=KRNA_Device.DeviceID="x'|cim-enum: not an object path: 'KRNA_Device.DeviceID="x'
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic --list|cim-enum: --list needs a value: a class name
cim-enum||--invoke 'KRNA_DiagService.Name=x' RunKRNADiagnostic --list KRNA_DiagServiceRecord --list 9a|cim-enum: --list takes a class name, not '9a'
install-deps|TARNELL_LOCK_PAUSE=0||install-deps: TARNELL_LOCK_PAUSE takes a whole number of seconds from 1 to 60, not '0'
install-deps|TARNELL_LOCK_PAUSE=61||install-deps: TARNELL_LOCK_PAUSE takes a whole number of seconds from 1 to 60, not '61'
install-deps|TARNELL_LOCK_PAUSE=5s||install-deps: TARNELL_LOCK_PAUSE takes a whole number of seconds from 1 to 60, not '5s'
TABLE
# The benchmark options: refused by scripts/bench before it builds as the
# benchmark programs refuse them (the cases of tests/bench/check-options.sh,
# with its named pipe without a reader).
bench_options() {
    local programs="a benchmark program's"
    mkfifo fifo
    while IFS='|' read -r argument message; do
        status=0
        "$scripts/bench" "$argument" > bad.out 2> bad.err || status=$?
        [ "$status" = 2 ] || fail "bench $argument exited with $status, expected 2"
        [ ! -s bad.out ] || fail "bench $argument printed to standard output"
        [ "$(<bad.err)" = "bench: ${message//NAME/$programs}" ] || fail "bench $argument said '$(<bad.err)'"
        nothing_built "bench $argument"
    done
}
table_parts 2 bench-options bench_options < "$here/../bench/bad-options.txt"
# A filter that selects no benchmark, by the names of the programs'
# benchmarks (over the controller counts of TARNELL_SCALE_CONTROLLERS where
# it is set): one line, status 1, before anything is built.
# environment|the filter
bench_filters() {
    while IFS='|' read -r environment filter; do
        status=0
        # shellcheck disable=SC2086 # the environment is split on purpose
        env $environment "$scripts/bench" --benchmark_repetitions=2 "--benchmark_filter=$filter" > bad.out 2> bad.err ||
            status=$?
        case="$environment bench --benchmark_filter=$filter"
        [ "$status" = 1 ] || fail "$case exited with $status, expected 1"
        [ "$(<bad.err)" = "bench: no benchmark ran: the options select none (--benchmark_filter=$filter matches no benchmark)" ] ||
            fail "$case said '$(<bad.err)'"
        nothing_built "$case"
    done
}
table_parts 1 bench-filter bench_filters <<'TABLE'
|NoSuchBenchmark
|-BM_
TARNELL_SCALE_CONTROLLERS=7|^BM_GetSystemConfig/16$
TABLE

# The ends of those ranges, and arguments beside those refused, are taken:
# the script goes on to install and build (the cmake stand-in fails, with
# the status of a failed build); .ci/run, as CI runs it, without
# arguments, runs scripts/check.
# script|environment|arguments|status
taken() {
    while IFS='|' read -r script environment args expected; do
        eval "set -- $args"
        status=0
        # shellcheck disable=SC2086 # the environment is split on purpose
        env PATH="$top/packages:$PATH" $environment "$scripts/$script" "$@" > good.out 2> good.err || status=$?
        [ "$status" = "$expected" ] || fail "$environment $script $args exited with $status: $(<good.err)"
        [ -e "$work/called" ] || fail "$environment $script $args installed and built nothing"
        rm -rf "$work/called" "$work/build-root"
    done
}
table_parts 4 taken taken <<'TABLE'
show-config|TARNELL_JOBS=4096||4
watch-events|TARNELL_JOBS=04||4
watch-events||--family pelm --polls 100000 --change rebuild-ends --fresh|4
check|TARNELL_JOBS=4096 TARNELL_FUZZ_SECONDS=2147483647||1
check|TARNELL_FUZZ_SECONDS=0002147483647||1
bench|TARNELL_SCALE_CONTROLLERS=1024,0001024||4
bench||--benchmark_filter=GetSystemConfig --benchmark_out=results.json|4
bench|TARNELL_SCALE_CONTROLLERS=7|--benchmark_out=results.json --benchmark_filter=/16|4
bench||--benchmark_out=results.json '--benchmark_filter=-^BM_[^G]'|4
cim-enum||--invoke KRNA_DiagService RunKRNADiagnostic|4
cim-enum||--invoke 'KRNA_DiagService.Name="x\\",Key=a"b,Other=' RunKRNADiagnostic 'A=KRNA_Device.DeviceID=x' B=Any.thing --list X|4
../.ci/run|||1
install-deps|DPKG_STATUS=1 TARNELL_LOCK_PAUSE=60||1
install-deps|DPKG_STATUS=1 TARNELL_LOCK_PAUSE=001||1
TABLE
# scripts/check --lane runs the lanes named, in their order (packages
# between tsan and fuzz), and makes their build trees alone (packages has
# none). A step that fails, in the foreground or among the builds in the
# background, the packages' trials and the installation of the missing
# packages too, ends the check with one line that names it and the command
# that runs it again, after the times line of the lane, passed or failed
# (the build's time alone when its build failed). Stand-ins: cmake and
# ctest succeed but for the lane that FAIL_BUILD or FAIL_TESTS names (each
# notes its niceness beside the build root); the packages' trials, in a
# checkout of the scripts of their own, exit with PACKAGES_STATUS.
lanes() {
    mkdir -p lanes checkout/tests/packaging
    ln -s "$scripts" checkout/scripts
    cat > lanes/cmake <<'EOF_CMAKE'
#!/bin/sh
[ "$1" != --build ] || echo "build ${2##*/} $(nice)" >> "$TARNELL_BUILD_ROOT.niceness"
[ "$1" = --build ] || echo "$*" >> "$TARNELL_BUILD_ROOT.configured"
[ "$1 $2" != "--build $TARNELL_BUILD_ROOT/$FAIL_BUILD" ]
EOF_CMAKE
    cat > lanes/ctest <<'EOF_CTEST'
#!/bin/sh
echo "tests ${2##*/} $(nice)" >> "$TARNELL_BUILD_ROOT.niceness"
[ "$1 $2" != "--test-dir $TARNELL_BUILD_ROOT/$FAIL_TESTS" ]
EOF_CTEST
    cat > checkout/tests/packaging/check-packages.sh <<'EOF_PACKAGES'
#!/bin/sh
[ "${PACKAGES_STATUS:-0}" = 0 ] || { echo "packages: 2 fault(s)" >&2; exit 1; }
EOF_PACKAGES
    chmod +x lanes/* checkout/tests/packaging/check-packages.sh
    # environment|arguments|status|the build trees made|the lanes run|the last lane's times line (a time as T)|the last
    # line (on standard error when it failed)
    while IFS='|' read -r environment args expected trees ran timed ending; do
        case="$environment check $args"
        status=0
        # shellcheck disable=SC2086 # the environment and arguments are split on purpose
        PATH=$work/lanes:$top/packages:$PATH env $environment "$work/checkout/scripts/check" $args \
            > lanes.out 2> lanes.err || status=$?
        [ "$status" = "$expected" ] || fail "$case exited with $status: $(<lanes.err)"
        made=
        # (The lanes' times are kept beside the trees: no tree.)
        [ ! -d "$work/build-root" ] || made=$(cd "$work/build-root" && ls | grep -vx times | tr '\n' ' ')
        made=${made% }
        [ "$made" = "$trees" ] || fail "$case made the build trees '$made'"
        lanes_run=()
        while IFS= read -r line; do
            case $line in
            "== Debian packages") lanes_run+=(packages) ;;
            "== "*) lanes_run+=("${line##*/}") ;;
            esac
        done < lanes.out
        [ "${lanes_run[*]}" = "$ran" ] || fail "$case ran the lanes '${lanes_run[*]}'"
        times=$(awk '/^check: ([a-z0-9]+ lane|packages): / { line = $0 }
            END { gsub(/[0-9]+ min [0-9]+ s/, "T", line); print line }' lanes.out)
        [ "$times" = "$timed" ] || fail "$case ended its last lane with '$times'"
        if [ "$expected" = 0 ]; then
            last=$(tail -n 1 lanes.out)
        else
            last=$(tail -n 1 lanes.err)
        fi
        # shellcheck disable=SC2053 # the ending is a pattern
        [[ $last == $ending ]] || fail "$case ended with '$last'"
        # The times of the lanes run are kept for scripts/check-times.
        if [ -n "$trees" ]; then
            listed=$(TARNELL_BUILD_ROOT=$work/build-root "$scripts/check-times" | sed -n 's/^  \([a-z0-9]*\): .*/\1/p' | tr '\n' ' ')
            [ "$listed" = "$ran " ] || fail "$case: check-times listed the lanes '$listed'"
        fi
        rm -rf "$work/build-root"
    done <<'TABLE'
TARNELL_FUZZ_SECONDS=0|--lane fuzz --lane packages --lane m32|0|fuzz m32|packages m32 fuzz|check: fuzz lane: build T (processor T), tests T (processor T)|check: passed in *
FAIL_BUILD=m32|--lane fuzz --lane m32|1|fuzz m32|m32|check: m32 lane: build T (processor T)|check: failed: the build of the m32 lane (again: scripts/check --lane m32)
FAIL_BUILD=tsan|--lane tsan --lane x64|1|tsan x64|x64 tsan|check: tsan lane: build T (processor T)|check: failed: the build of the tsan lane (again: scripts/check --lane tsan)
FAIL_TESTS=x64|--lane packages --lane x64|1|x64|x64|check: x64 lane: build T (processor T), tests T (processor T)|check: failed: the tests of the x64 lane (again: scripts/check --lane x64)
PACKAGES_STATUS=1|--lane tsan --lane packages|1|tsan|packages|check: packages: T (processor T)|check: failed: the packages lane (again: scripts/check --lane packages)
PACKAGES_STATUS=1|--lane packages|1||packages|check: packages: T (processor T)|check: failed: the packages lane (again: scripts/check --lane packages)
DPKG_STATUS=1|--lane packages|1||||check: failed: the installation of the missing Debian packages (again: scripts/install-deps)
TABLE
    # The builds that go on in the background run ten steps of niceness
    # behind the check, at most 19, so never ahead of the tests, whatever
    # niceness the check starts at: started five steps behind this test (at
    # 15 under CI, which runs the test at 10), the m32 lane is built at the
    # check's niceness plus ten, at most 19, and the x64 lane tested at the
    # check's.
    rm -f "$work/build-root.niceness"
    local start tests later
    start=$(($(nice) + 5))
    start=$((start < 19 ? start : 19))
    status=0
    PATH=$work/lanes:$top/packages:$PATH nice -n 5 "$work/checkout/scripts/check" --lane x64 --lane m32 \
        > lanes.out 2> lanes.err || status=$?
    [ "$status" = 0 ] || fail "check at niceness $start exited with $status: $(<lanes.err)"
    tests=$(awk '$1 == "tests" && $2 == "x64" { print $3 }' "$work/build-root.niceness")
    later=$(awk '$1 == "build" && $2 == "m32" { print $3 }' "$work/build-root.niceness")
    [ "$tests" = "$start" ] && [ "$later" = $((start + 10 < 19 ? start + 10 : 19)) ] ||
        fail "check at niceness $start: the m32 lane was built at niceness '$later', the x64 lane tested at '$tests'"
    rm -rf "$work/build-root" "$work/build-root.niceness"
    # A tree that an earlier check configured with other options than its
    # lane's ("check-options" in the tree) is configured afresh (CMake,
    # given another compiler, would drop the options given with its cache);
    # a tree configured with the lane's own is configured as it is.
    local run fresh
    for run in none same other; do
        rm -f "$work/build-root.configured"
        [ "$run" != other ] || echo "-DTARNELL_TSAN=OFF" > "$work/build-root/tsan/check-options"
        PATH=$work/lanes:$top/packages:$PATH "$work/checkout/scripts/check" --lane tsan > lanes.out 2> lanes.err ||
            fail "check --lane tsan ($run) exited with $?: $(<lanes.err)"
        fresh=$(grep -c -- ' --fresh ' "$work/build-root.configured" || true)
        [ "$fresh" = "$([ "$run" = other ] && echo 1 || echo 0)" ] ||
            fail "check --lane tsan, its tree's options: $run; configured as '$(<"$work/build-root.configured")'"
        echo 'CMAKE_GENERATOR:INTERNAL=Ninja' > "$work/build-root/tsan/CMakeCache.txt"
    done
    rm -rf "$work/build-root" "$work/build-root.configured"
}
start_part lanes lanes

# A lane that leaves a file in the checkout that git does not ignore fails
# the check after it, naming the file; files there before the check, ignored
# ones and those of a build root within the checkout are no fault. (A
# checkout in no git work tree, as in the part above, is not looked at.)
# Stand-ins: cmake succeeds; ctest and the packages' trials write LEAVE
# into the checkout.
checkout_left() {
    mkdir -p stand checkout/tests/packaging
    ln -s "$scripts" checkout/scripts
    printf '#!/bin/sh\n' >stand/cmake
    printf '#!/bin/sh\n[ -z "$LEAVE" ] || : >"%s/$LEAVE"\n' "$work/checkout" |
        tee stand/ctest >checkout/tests/packaging/check-packages.sh
    chmod +x stand/* checkout/tests/packaging/check-packages.sh
    git init -q checkout
    echo '*.log' >checkout/.gitignore
    : >checkout/before.txt
    # environment|lane|status|the last line (on standard error when it failed)
    while IFS='|' read -r environment lane expected ending; do
        status=0
        # shellcheck disable=SC2086 # the environment is split on purpose
        PATH=$work/stand:$top/packages:$PATH env $environment "$work/checkout/scripts/check" --lane "$lane" \
            >left.out 2>left.err || status=$?
        [ "$status" = "$expected" ] || fail "$environment check --lane $lane exited with $status: $(<left.err)"
        last=$(tail -n 1 left.out)
        [ "$status" = 0 ] || last=$(tail -n 1 left.err)
        # shellcheck disable=SC2053 # the ending is a pattern
        [[ $last == $ending ]] || fail "$environment check --lane $lane ended with '$last'"
        rm -rf "$work/build-root" checkout/left.txt checkout/inside
    done <<TABLE
|x64|0|check: passed in *
LEAVE=left.txt|x64|1|check: failed: the x64 lane left files in the checkout that git does not ignore: left.txt (again: scripts/check --lane x64)
LEAVE=left.txt|packages|1|check: failed: the packages lane left files in the checkout that git does not ignore: left.txt (again: scripts/check --lane packages)
LEAVE=kept.log|x64|0|check: passed in *
LEAVE=before.txt|x64|0|check: passed in *
TARNELL_BUILD_ROOT=$work/checkout/inside|x64|0|check: passed in *
TABLE
}
start_part checkout-left checkout_left

# scripts/check-times prints each lane's times as the check kept them in
# the build root's folder "times", their sum, and the costliest tests of
# each lane from the trees' CTest cost data (the tests that failed last,
# after "---", are no costs), the costliest first: a lane whose tests are
# all cheaper than another's is listed too. With nothing kept, status 1.
check_times() {
    local root=$work/times-root status=0
    mkdir -p "$root/times" "$root/x64/Testing/Temporary" "$root/tsan/Testing/Temporary"
    printf 'build 250 500\ntests 130 245\n' > "$root/times/x64"
    printf 'build 70\n' > "$root/times/tsan"
    printf 'build 200 330\n' > "$root/times/packages"
    printf 'CoreTests 3 12.5\nScripts.UsageAndArguments 1 77.25\nTiny 2 0.01\n---\nCoreTests\n' \
        > "$root/x64/Testing/Temporary/CTestCostData.txt"
    printf 'StorLogFile 1 7\nTinier 1 0.005\n' > "$root/tsan/Testing/Temporary/CTestCostData.txt"
    TARNELL_BUILD_ROOT=$root "$scripts/check-times" --top 2 > times.out 2> times.err || status=$?
    [ "$status" = 0 ] && [ ! -s times.err ] || fail "check-times exited with $status: $(<times.err)"
    diff - times.out <<EOF_TIMES || fail "check-times printed other times (< expected, > printed)"
times of the last check of each lane in $root:
  x64: build 4 min 10 s (processor 8 min 20 s), tests 2 min 10 s (processor 4 min 5 s)
  packages: 3 min 20 s (processor 5 min 30 s)
  tsan: build 1 min 10 s
  processor time of these lanes: 17 min 55 s (builds and the packages 13 min 50 s, tests and fuzz runs 4 min 5 s)
the costliest tests of each lane (CTest's elapsed seconds, averaged over the runs in each tree):
      77.2 s   1 run   x64   Scripts.UsageAndArguments
      12.5 s   3 runs  x64   CoreTests
       7.0 s   1 run   tsan  StorLogFile
       0.0 s   1 run   tsan  Tinier
EOF_TIMES
    status=0
    TARNELL_BUILD_ROOT=$work/empty-root "$scripts/check-times" > times.out 2> times.err || status=$?
    [ "$status" = 1 ] && [ ! -s times.out ] || fail "check-times over an empty build root exited with $status"
    [ "$(<times.err)" = "check-times: no times of a check in $work/empty-root (scripts/check leaves them there)" ] ||
        fail "check-times over an empty build root said '$(<times.err)'"
}
start_part check-times check_times

# The tests' time limits: TARNELL_TEST_TIME_SCALE reaches CTest as given
# (leading zeros dropped); when the load average at the check's start, or
# when a lane's tests start, is above the processors it may run on (its
# affinity), the check raises it to the load per processor, rounded up, at
# most 100, saying so in one line, and never lowers it. A load is planted
# as root: /proc/loadavg in a mount namespace of the check's own, changed
# by the build where a row says so; a row may run the check on one
# processor of this test's own. Stand-ins: cmake succeeds (and plants the
# later load), ctest notes the scale.
time_scale() {
    mkdir scale
    printf '#!/bin/sh\n[ ! -f "%s/scale/later" ] || cat "%s/scale/later" > "%s/scale/loadavg"\n' "$work" "$work" "$work" > scale/cmake
    # shellcheck disable=SC2016 # the stand-in expands it
    printf '#!/bin/sh\necho "${TARNELL_TEST_TIME_SCALE-unset}" > "%s/scale/seen"\n' "$work" > scale/ctest
    chmod +x scale/*
    local processors planting=yes load plant one
    one=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
    [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null || planting=no
    # the processors the check runs on (1: one of this test's; none: this
    # test's own)|the load average, as a multiple of those processors
    # (none: the machine's own; A>B: A at the check's start, B from its
    # build on)|TARNELL_TEST_TIME_SCALE|the scale CTest gets|the check's
    # line about the load (none: '')
    # The load of a multiple of the processors as /proc/loadavg holds it, two
    # decimals: rounded up, so that a load just above a multiple of the
    # processors stays above it.
    planted() {
        awk -v t="$1" -v p="$processors" 'BEGIN { l = t * p; c = int(l * 100); c += c < l * 100; printf "%.2f", c / 100 }'
    }
    while IFS='|' read -r cores times given expected said; do
        load='' later='' plant=() processors=$(nproc)
        [ -z "$cores" ] || { plant=(taskset -c "$one") processors=1; }
        rm -f scale/later
        if [ -n "$times" ]; then
            [ "$planting" = yes ] || continue
            case $times in *'>'*) later=${times#*>} times=${times%>*} ;; esac
            load=$(planted "$times")
            echo "$load 1.00 1.00 1/100 100" > scale/loadavg
            if [ -n "$later" ]; then
                later=$(planted "$later")
                echo "$later 1.00 1.00 1/100 100" > scale/later
            fi
            plant+=(unshare --mount sh -c 'mount --bind scale/loadavg /proc/loadavg && exec "$0" "$@"')
        fi
        said=${said//LATER/$later}
        said=${said//LOAD/$load}
        said=${said//PROCESSORS/$processors}
        case="check on ${cores:-all the} processor(s) at a load of ${times:-its own} times those, TARNELL_TEST_TIME_SCALE '$given'"
        rm -f scale/seen
        status=0
        # shellcheck disable=SC2086 # no scale given when empty
        PATH=$work/scale:$top/packages:$PATH env -u TARNELL_TEST_TIME_SCALE ${given:+TARNELL_TEST_TIME_SCALE=$given} \
            "${plant[@]}" "$scripts/check" --lane x64 > scale.out 2> scale.err || status=$?
        [ "$status" = 0 ] || fail "$case exited with $status: $(<scale.err)"
        [ "$(<scale/seen)" = "$expected" ] || fail "$case: CTest got the scale '$(<scale/seen)', not '$expected'"
        [ "$(grep '^check: load average' scale.out || true)" = "$said" ] ||
            fail "$case said '$(grep '^check: load' scale.out || true)', not '$said'"
        rm -rf "$work/build-root"
    done <<'TABLE'
||0100|100|
|0.5|0007|7|
|0.5||1|
|1||1|
|3.001||4|check: load average LOAD above the PROCESSORS processors it may use: the tests' time limits 4 times as long (TARNELL_TEST_TIME_SCALE=4)
|3.001|2|4|check: load average LOAD above the PROCESSORS processors it may use: the tests' time limits 4 times as long (TARNELL_TEST_TIME_SCALE=4)
|3.001|9|9|
|500||100|check: load average LOAD above the PROCESSORS processors it may use: the tests' time limits 100 times as long (TARNELL_TEST_TIME_SCALE=100)
|0.5>3.001||4|check: load average LATER above the PROCESSORS processors it may use: the tests' time limits 4 times as long (TARNELL_TEST_TIME_SCALE=4)
|3.001>0.5||4|check: load average LOAD above the PROCESSORS processors it may use: the tests' time limits 4 times as long (TARNELL_TEST_TIME_SCALE=4)
1|2.5||3|check: load average LOAD above the 1 processor it may use: the tests' time limits 3 times as long (TARNELL_TEST_TIME_SCALE=3)
TABLE
    [ "$planting" = yes ] || echo "scripts: the check's scale at a planted load not checked (planting a load needs root)"
}
start_part time-scale time_scale

# A standard output that is closed, open for reading only or the full
# device: the scripts that run a program, and scripts/check, say so in one
# line, status 2, before anything is installed or built.
unusable() {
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
            [ "$(<unusable.err)" = "$script: standard output cannot be used: $reason" ] ||
                fail "$script $args with standard output $how said '$(<unusable.err)'"
            nothing_built "$script $args with standard output $how"
        done
    done
}
table_parts 3 unusable unusable <<'TABLE'
show-config|
show-config|--tasks
watch-events|--fresh --polls 3
cim-enum|KRNA_StorageVolume
bench|
bench|--benchmark_repetitions=3
plain-build|tarnellcore
check|
install-deps|
TABLE

# What the installation and the build print goes to standard error, so that
# standard output carries what the programs print alone. Stand-ins (above):
# dpkg-query finds every package missing (DPKG_STATUS=1) or none; apt-get
# prints a line and fails; cmake prints a line, configures and fails to
# build.
# script|an argument it takes
build_output() {
    while IFS='|' read -r script arg; do
        # DPKG_STATUS|the last line on standard error
        while IFS='|' read -r missing expected; do
            status=0
            # shellcheck disable=SC2086 # no argument when empty
            PATH=$top/chatty:$top/packages:$PATH DPKG_STATUS=$missing TARNELL_BUILD_ROOT=$work/chatty-root \
                "$scripts/$script" $arg > build.out 2> build.err ||
                status=$?
            [ "$status" = 4 ] || fail "$script with failing stand-ins exited with $status, expected 4"
            [ ! -s build.out ] || fail "$script printed on standard output: $(<build.out)"
            [ "$(tail -n 1 build.err)" = "$expected" ] || fail "$script: '$expected' is not on standard error: $(<build.err)"
        done <<'TABLE'
1|apt-get was run
0|cmake --build was run
TABLE
    done
}
table_parts 2 build-output build_output <<'TABLE'
show-config|--tasks
watch-events|--fresh
cim-enum|KRNA_StorageVolume
bench|
plain-build|tarnellcore
TABLE
build_refusals() {
    # scripts/plain-build refuses a name that is no target of the build once it
    # is configured, before it builds anything.
    rm -rf "$work/chatty-root"
    status=0
    PATH=$top/chatty:$top/packages:$PATH DPKG_STATUS=0 TARNELL_BUILD_ROOT=$work/chatty-root \
        "$scripts/plain-build" tarnellcore tarnelcore > build.out 2> build.err || status=$?
    [ "$status" = 2 ] || fail "plain-build with an unknown target exited with $status, expected 2"
    [ "$(tail -n 1 build.err)" = "plain-build: 'tarnelcore' is no target of the build (scripts/plain-build TARGET...)" ] ||
        fail "plain-build with an unknown target said: $(<build.err)"
    ! grep -q 'cmake --build was run' build.err || fail "plain-build with an unknown target built"
    # A full device, found by scripts/install-deps before it looks for missing
    # packages, some of which are missing here: one line saying so, status 2,
    # and nothing installed (the stand-in of apt-get notes a call, as above).
    rm -rf "$work/called" "$work/chatty-root"
    status=0
    PATH=$top/packages:$PATH DPKG_STATUS=1 "$scripts/install-deps" > /dev/full 2> full.err || status=$?
    [ "$status" = 2 ] || fail "install-deps to a full device exited with $status, expected 2"
    [ "$(<full.err)" = "install-deps: standard output cannot be used: No space left on device" ] ||
        fail "install-deps to a full device said '$(<full.err)'"
}
start_part build-refusals build_refusals

# scripts/install-deps waits while another apt or dpkg holds the package
# lock: it tries apt-get again after each pause (a stand-in of sleep that
# notes it; TARNELL_LOCK_PAUSE sets the pause, 5 seconds without it), says
# so when it starts to wait and after each whole minute of pauses, and once
# the lock is still held after 30 minutes of pauses it fails as apt-get
# does, saying that it gave up; another failure of apt-get ends it at once.
# The apt-get stand-in finds the lock held for its first LOCK_HELD calls,
# or fails otherwise with LOCK_HELD=none.
lock_waits() {
    mkdir locked
    cat > locked/apt-get <<EOF_APT
#!/bin/sh
echo "apt-get \$*" >> "$work/apt-calls"
[ "\$LOCK_HELD" != none ] || { echo "E: Unable to locate package cmake" >&2; exit 100; }
read -r calls < "$work/apt-count"
echo \$((calls + 1)) > "$work/apt-count"
if [ "\$calls" -lt "\$LOCK_HELD" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
EOF_APT
    printf '#!/bin/sh\necho "sleep $*" >> "%s/pauses"\n' "$work" > locked/sleep
    chmod +x locked/*
    local lock="Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)"
    # LOCK_HELD|TARNELL_LOCK_PAUSE|status|apt-get calls|pauses|minutes said waited|the last line on standard error
    while IFS='|' read -r held pause expected calls pauses minutes ending; do
        : > "$work/apt-calls"
        : > "$work/pauses"
        echo 0 > "$work/apt-count"
        status=0
        # shellcheck disable=SC2086 # no pause set when empty
        env PATH="$work/locked:$top/packages:$PATH" DPKG_STATUS=1 LOCK_HELD="$held" ${pause:+TARNELL_LOCK_PAUSE=$pause} \
            "$scripts/install-deps" > locked.out 2> locked.err || status=$?
        case="install-deps with the lock held for $held calls, pausing ${pause:-5} seconds"
        [ "$status" = "$expected" ] || fail "$case exited with $status, expected $expected: $(<locked.err)"
        [ "$(wc -l < "$work/apt-calls")" = "$calls" ] || fail "$case called apt-get $(wc -l < "$work/apt-calls") times"
        [ "$(grep -cx "sleep ${pause:-5}" "$work/pauses")" = "$pauses" ] && [ "$(wc -l < "$work/pauses")" = "$pauses" ] ||
            fail "$case paused: $(sort "$work/pauses" | uniq -c)"
        # What it says after the packages it installs: that it waits, once,
        # when it paused at all, then after each minute.
        said=()
        [ "$pauses" = 0 ] || said+=("waiting up to 30 minutes for the package lock: $lock")
        for ((minute = 1; minute <= minutes; minute++)); do
            said+=("still waiting for the package lock after $minute min (at most 30)")
        done
        [[ $(head -n 1 locked.out) == "installing: "* ]] &&
            [ "$(tail -n +2 locked.out)" = "$(printf '%s\n' "${said[@]}")" ] || fail "$case said: $(<locked.out)"
        [ "$(tail -n 1 locked.err)" = "$ending" ] || fail "$case ended with: $(<locked.err)"
    done <<'TABLE'
0||0|2|0|0|
3||0|5|3|0|
13||0|15|13|1|
1000|45|1|41|40|30|install-deps: gave up waiting for the package lock after 30 minutes
none||1|1|0|0|E: Unable to locate package cmake
TABLE
}
start_part lock-waits lock_waits

# scripts/bench asks each benchmark program which of its benchmarks the
# options select, runs those that have one in turn, and ends with status 2
# when one could not write its results (it says why itself), 1 when one
# failed otherwise, and 1 when no program has a benchmark the options
# select (a filter that matches nothing or does not compile), running none.
# The programs run in the build folder, as the core library that they load
# writes its debug files into the current directory, and a --benchmark_out
# file is named from where the script was run. Stand-ins: a build that
# succeeds, and programs that write a TARNELLlog.txt into their current
# directory, list a benchmark when BENCH_SELECTS is "all" or their name
# (else say why not, as Google Benchmark does), write their name into a
# --benchmark_out file and exit with BENCH_STATUS, the second one
# (config_bench) with BENCH_SECOND.
bench_standins() {
    mkdir -p builds bench-root/plain/bin
    printf '#!/bin/sh\nexit 0\n' > builds/cmake
    for program in xml_bench config_bench bridge_bench monitor_bench pelm_monitor_bench cim_bench log_bench \
        cim_scale_bench cim_pass_bench; do
        exit_status='${BENCH_STATUS:-0}'
        [ "$program" = config_bench ] && exit_status='${BENCH_SECOND:-0}'
        cat > "bench-root/plain/bin/$program" <<EOF_PROGRAM
#!/bin/sh
echo "$program" >> TARNELLlog.txt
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
for arg; do
    case \$arg in
    --benchmark_out=*) echo "$program" > "\${arg#--benchmark_out=}" ;;
    esac
done
exit $exit_status
EOF_PROGRAM
    done
    chmod +x builds/cmake bench-root/plain/bin/*
}
bench_statuses() {
    bench_standins
    while IFS='|' read -r first second selects expected ran; do
        : > "$work/ran"
        status=0
        PATH=$work/builds:$top/packages:$PATH DPKG_STATUS=0 BENCH_STATUS=$first BENCH_SECOND=$second \
            BENCH_SELECTS=$selects TARNELL_BUILD_ROOT=$work/bench-root "$scripts/bench" > bench.out 2> bench.err ||
            status=$?
        case="bench with programs exiting $first and $second, selecting $selects"
        [ "$status" = "$expected" ] || fail "$case exited with $status, expected $expected: $(<bench.err)"
        [ "$(wc -l < "$work/ran")" = "$ran" ] || fail "$case ran: $(<"$work/ran")"
        if [ "$ran" = 0 ]; then
            [ "$(tail -n 1 bench.err)" = "bench: no benchmark ran: the options select none (Could not compile benchmark re: missing ])" ] ||
                fail "$case said: $(<bench.err)"
        fi
        [ ! -e TARNELLlog.txt ] || fail "$case: the programs wrote into the folder the script was run from"
    done
}
table_parts 2 bench-statuses bench_statuses <<'TABLE'
0|0|all|0|9
2|0|all|2|1
0|2|all|2|2
1|0|all|1|1
0|141|all|1|2
0|0|none|1|0
0|0|config_bench|0|1
TABLE
# A --benchmark_out file holds the results of one program: refused (2),
# running none, when the programs select the benchmarks of several, though
# the names of their benchmarks select one; taken when they select those
# of one, its results written where the script was run.
# BENCH_SELECTS|scripts/bench's status|programs run
bench_out() {
    bench_standins
    while IFS='|' read -r selects expected ran; do
        rm -f results.json
        : > "$work/ran"
        status=0
        PATH=$work/builds:$top/packages:$PATH DPKG_STATUS=0 BENCH_SELECTS=$selects TARNELL_BUILD_ROOT=$work/bench-root \
            "$scripts/bench" --benchmark_filter=GetSystemConfig --benchmark_out=results.json > bench.out 2> bench.err ||
            status=$?
        [ "$status" = "$expected" ] || fail "bench --benchmark_out selecting $selects exited with $status: $(<bench.err)"
        [ "$(wc -l < "$work/ran")" = "$ran" ] || fail "bench --benchmark_out selecting $selects ran: $(<"$work/ran")"
        [ "$expected" = 0 ] ||
            grep -q '^bench: --benchmark_out holds the results of one program, and the options select benchmarks of 9 ' bench.err ||
            fail "bench --benchmark_out selecting $selects said: $(<bench.err)"
        [ "$ran" = 0 ] || [ "$(<results.json)" = "$selects" ] ||
            fail "bench --benchmark_out=results.json selecting $selects wrote no results there"
        [ ! -e TARNELLlog.txt ] || fail "bench --benchmark_out selecting $selects: the programs wrote into the folder the script was run from"
    done
}
table_parts 1 bench-out bench_out <<'TABLE'
all|2|0
config_bench|0|1
TABLE

# A build folder that another user made or can change, or whose place
# another user can take, is refused before anything is installed or built:
# one line, status 2, and the compiler launcher planted in its
# CMakeCache.txt never runs (the cmake stand-in would run it). Planting as
# another user needs root; skipped otherwise.
if [ "$(id -u)" = 0 ]; then
    # plant HOW FOLDER: makes $work/f/root/FOLDER in the way HOW names, with
    # the launcher in its cache.
    plant() {
        local as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        local cache="CMAKE_CXX_COMPILER_LAUNCHER:FILEPATH=$work/launcher" mode=755
        [ "$1" != nobody ] || mode=1777
        rm -rf "$work/f"
        mkdir -m "$mode" "$work/f"
        case $1 in
        nobody) # made first by nobody in a sticky folder open to all, as /tmp is
            "${as_nobody[@]}" sh -c 'mkdir -p "$1" && echo "$2" > "$1/CMakeCache.txt"' - "$work/f/root/$2" "$cache" ;;
        link) # a link nobody put in its place, to a folder of nobody's
            mkdir -m 1777 "$work/f/root"
            "${as_nobody[@]}" sh -c 'mkdir "$1" && echo "$2" > "$1/CMakeCache.txt" && ln -s "$1" "$3"' - \
                "$work/f/root/theirs" "$cache" "$work/f/root/$2" ;;
        group | others | parent-nobody | parent-open)
            mkdir -p "$work/f/root/$2"
            echo "$cache" > "$work/f/root/$2/CMakeCache.txt"
            case $1 in
            group) chmod 775 "$work/f/root/$2" ;;
            others) chmod 757 "$work/f/root/$2" ;;
            parent-nobody) chown 65534:65534 "$work/f/root" ;;
            parent-open) chmod 777 "$work/f/root" ;;
            esac ;;
        esac
    }
    planted() {
        chmod 711 "$work"
        printf '#!/bin/sh\ntouch "%s/marker"\n' "$work" > launcher
        chmod 755 launcher
        while IFS='|' read -r script args folder how refused at reason; do
            # (A row that passed left neither the marker nor a call.)
            plant "$how" "$folder"
            status=0
            # shellcheck disable=SC2086 # the arguments are split on purpose
            TARNELL_BUILD_ROOT=$work/f/root "$scripts/$script" $args > foreign.out 2> foreign.err || status=$?
            case="$script with a build folder planted as '$how'"
            [ "$status" = 2 ] || fail "$case exited with $status, expected 2: $(<foreign.err)"
            expected="$script: build folder $work/f/$refused refused: $work/f/$at $reason (TARNELL_BUILD_ROOT sets the build root)"
            [ "$(<foreign.err)" = "$expected" ] || fail "$case said '$(<foreign.err)'"
            [ ! -e "$work/marker" ] || fail "$case ran the planted launcher"
            [ ! -e "$work/called" ] || fail "$case: called $(<"$work/called")"
        done
    }
    # The folder of the parts may be passed through by nobody.
    chmod 711 "$top"
    # script|arguments|folder|HOW|the folder refused, the one at fault and why (under $work/f)
    table_parts 3 planted planted <<'TABLE'
show-config||plain|nobody|root/plain|root/plain|belongs to another user (uid 65534)
show-config||plain|link|root/theirs|root/theirs|belongs to another user (uid 65534)
show-config||plain|group|root/plain|root/plain|is writable by its group
show-config||plain|others|root/plain|root/plain|is writable by others
show-config||plain|parent-nobody|root/plain|root|belongs to another user (uid 65534)
show-config||plain|parent-open|root/plain|root|is writable by others without the sticky bit
watch-events|--polls 3|plain|nobody|root/plain|root/plain|belongs to another user (uid 65534)
cim-enum|KRNA_StorageVolume|plain|nobody|root/plain|root/plain|belongs to another user (uid 65534)
bench||plain|nobody|root/plain|root/plain|belongs to another user (uid 65534)
plain-build|tarnellcore|plain|nobody|root/plain|root/plain|belongs to another user (uid 65534)
check||x64|nobody|root/x64|root/x64|belongs to another user (uid 65534)
check||x64|parent-open|root/x64|root|is writable by others without the sticky bit
TABLE
else
    echo "scripts: build folders of other users not checked (planting as another user needs root)"
fi

# scripts/check removes its temporary folder (its lane logs) however it
# ends: after a step that failed (its line naming the step last, also when
# the step was killed from outside), and at once on a signal while a step runs
# (SIGTERM, as a cancelled CI job sends, to the check alone; SIGINT; SIGHUP),
# which stops that step too and ends the check by that signal. Stand-ins:
# mktemp notes the folders it makes; cmake notes its process, then fails
# (ENDED_BY=failure) or waits until it is stopped.
check_ends() {
    mkdir ends
    cat > ends/mktemp <<EOF_MKTEMP
#!/bin/sh
made=\$(command -p mktemp "\$@") && echo "\$made" >> "$work/made" && echo "\$made"
EOF_MKTEMP
    cat > ends/cmake <<EOF_CMAKE
#!/bin/sh
echo \$\$ > "$work/cmake.pid"
[ "\$ENDED_BY" != failure ] || exit 1
exec sleep 600
EOF_CMAKE
    chmod +x ends/*
    # Whether the process runs (neither gone nor a zombie).
    runs() {
        local key value
        [ -r "/proc/$1/status" ] || return 1
        while read -r key value; do
            [ "$key" != State: ] || { [[ $value != Z* ]]; return; }
        done < "/proc/$1/status"
        return 1
    }
    local to_start to_end
    to_start=$((10 * $(hang_limit 60))) to_end=$((10 * $(hang_limit 30)))
    # how it ends|its status
    while IFS='|' read -r how expected; do
        : > "$work/made"
        : > "$work/cmake.pid"
        case="check ended by $how"
        # A job of its own, so that it does not ignore SIGINT as a command in
        # the background does.
        set -m
        ENDED_BY=$how PATH=$work/ends:$top/packages:$PATH "$scripts/check" --lane x64 > ends.out 2> ends.err &
        pid=$!
        set +m
        # Guards against a hang: 60 seconds for the step to start, 30 for
        # the check to end (in tenths).
        for ((i = 0; i < to_start; i++)); do
            [ ! -s cmake.pid ] || break
            sleep 0.1
        done
        [ -s cmake.pid ] || fail "$case: its step did not start: $(<ends.err)"
        case $how in
        failure) ;;
        # The step's process group, as a user or the kernel's out-of-memory
        # killer might end it.
        step) kill -TERM -- "-$(ps -o pgid= -p "$(<cmake.pid)" | tr -d ' ')" ;;
        *) kill -s "$how" "$pid" ;;
        esac
        for ((i = 0; i < to_end; i++)); do
            runs "$pid" || break
            sleep 0.1
        done
        ! runs "$pid" || kill -KILL "$pid"
        status=0
        wait "$pid" || status=$?
        step=$(<cmake.pid) stopped=yes
        ! runs "$step" || { kill -KILL "$step"; stopped=no; }
        [ "$status" = "$expected" ] || fail "$case exited with $status, expected $expected (137: it did not end at once)"
        read -r made < made || fail "$case made no temporary folder"
        [ ! -e "$made" ] || { rm -rf "$made"; fail "$case left its temporary folder $made"; }
        [ "$stopped" = yes ] || fail "$case left its step running"
        [ "$status" != 1 ] || [ "$(tail -n 1 ends.err)" = "check: failed: the build of the x64 lane (again: scripts/check --lane x64)" ] ||
            fail "$case ended with '$(tail -n 1 ends.err)'"
    done <<'TABLE'
failure|1
step|1
TERM|143
INT|130
HUP|129
TABLE
}
start_part check-ends check_ends

end_parts
echo "scripts: usages, bad arguments, unusable output, build output, build folders and the check's ends checked"
