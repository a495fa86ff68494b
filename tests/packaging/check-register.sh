#!/usr/bin/env bash
# check-register.sh <krnacim-register> <folder of the module's class and registration files>
# Runs the registration command against stand-ins of sfcb's and OpenPegasus's
# tools (standins/), in a temporary folder: a registration and its removal,
# a second run, a server that is not there or not running, a schema that
# lacks a class, a failure at each step and a signal, each leaving the
# server's state as it was or fully registered. Reports every fault, then
# exits 1 if there was one.
set -uo pipefail
command=$(realpath -- "$1")
deploy=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/check-register.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}

# The module as installed: the command, its files, the module.
mod=$work/mod/usr
mkdir -p "$mod/sbin" "$mod/share/krnacim" "$mod/lib/x86_64-linux-gnu/tarnell"
cp "$command" "$mod/sbin/krnacim-register"
cp "$deploy"/krnacim*.mof "$deploy"/krnacim*.reg "$mod/share/krnacim/"
: >"$mod/lib/x86_64-linux-gnu/tarnell/libkrnacim.so"
moddir=$mod/lib/x86_64-linux-gnu/tarnell
register=$mod/sbin/krnacim-register
record=$mod/var/lib/tarnell/krnacim-servers

# . fixtures.sh: make_schema, install_sfcb, install_pegasus
. "$here/fixtures.sh"
schema=$work/schema
make_schema "$schema" "$deploy"

# sfcb under $work/sfcb and OpenPegasus under $work/pegasus, made once each
# and copied back for each case that needs them afresh.
sfcb=$work/sfcb
setup_sfcb() {
    rm -rf "$sfcb"
    if [ ! -d "$work/sfcb.first" ]; then
        install_sfcb "$work/sfcb.first" "$schema" || fail "the stand-in sfcb cannot be set up"
    fi
    cp -a "$work/sfcb.first" "$sfcb"
}
sfcb_state() {
    (cd "$sfcb" && find etc var -type f | sort | while read -r f; do echo "== $f"; cat "$f"; done)
}
pegasus=$work/pegasus
export PEGASUS_HOME=$pegasus/home
setup_pegasus() {
    rm -rf "$pegasus"
    if [ ! -d "$work/pegasus.first" ]; then
        PEGASUS_HOME=$work/pegasus.first/home install_pegasus "$work/pegasus.first" "$schema" ||
            fail "the stand-in OpenPegasus cannot be set up"
    fi
    cp -a "$work/pegasus.first" "$pegasus"
}
pegasus_state() {
    (cd "$PEGASUS_HOME" && find . -type f ! -name running | sort | while read -r f; do echo "== $f"; cat "$f"; done)
}

# run NAME EXPECTED-STATUS ARGS...: runs the command; its output is in
# $work/out and $work/err. A status other than the one expected is a fault.
run() {
    local name=$1 expected=$2 status=0
    shift 2
    "$register" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" != "$expected" ]; then
        fail "$name: krnacim-register $* exited $status, not $expected: $(tail -n 3 "$work/err")"
        return 1
    fi
}
said() { grep -q -- "$2" "$work/err" "$work/out" || fail "$1: nothing says '$2': $(cat "$work/err")"; }
same_state() {
    local name=$1 before=$2 now=$3
    [ "$before" = "$now" ] || fail "$name: the server's state changed: $(diff <(echo "$before") <(echo "$now") | head -n 8)"
}

# injected_run NAME SIGNAL INJECTION ARGS...: runs the command with a
# failure (FAIL=<tool>:<n>) or a hang (HANG=<tool>:<n>, then SIGNAL to the
# command) injected into the stand-ins; either ends it with status 1, said.
injected_run() {
    local name=$1 signal=$2 injection=$3 pid status=0
    shift 3
    rm -rf "$work/calls" && mkdir "$work/calls"
    if [[ $injection == FAIL=* ]]; then
        STANDIN_CALLS=$work/calls STANDIN_FAIL=${injection#FAIL=} run "$name" 1 "$@" &&
            said "$name" "undone: the server is as it was"
        return
    fi
    STANDIN_CALLS=$work/calls STANDIN_HANG=${injection#HANG=} "$register" "$@" >"$work/out" 2>"$work/err" &
    pid=$!
    # A guard against a hang only: the stand-in starts at once.
    for _ in $(seq 300); do [ -s "$work/calls/hung" ] && break; sleep 0.1; done
    kill -"$signal" "$pid"
    wait "$pid" || status=$?
    [ "$status" = 1 ] || fail "$name: a signal ends the run with $status, not 1"
    said "$name" "interrupted during"
    kill "$(cat "$work/calls/hung")" 2>/dev/null
}

# ---- sfcb
setup_sfcb
initial=$(sfcb_state)
if run "sfcb registration" 0 sfcb --prefix "$sfcb"; then
    for ns in root/krna root/interop; do
        grep -qx KRNA_ControllerPortController "$sfcb/var/lib/sfcb/registration/repository/$ns/classes" ||
            fail "sfcb registration: $ns holds no KRNA_ControllerPortController"
    done
    grep -q "^providerDirs: /usr/lib/sfcb /usr/lib/cmpi $moddir\$" "$sfcb/etc/sfcb/sfcb.cfg" ||
        fail "sfcb registration: providerDirs is $(grep providerDirs "$sfcb/etc/sfcb/sfcb.cfg")"
    grep -qx "sfcb $sfcb -" "$record" || fail "sfcb registration: not recorded in $record"
fi
registered=$(sfcb_state)
run "sfcb second run" 0 sfcb --prefix "$sfcb" && said "sfcb second run" "already registered"
same_state "sfcb second run" "$registered" "$(sfcb_state)"
# A removal that fails at its last tool call leaves the registration whole.
mkdir -p "$work/calls"
STANDIN_CALLS=$work/calls STANDIN_FAIL=sfcbrepos:1 run "sfcb failed removal" 1 sfcb --remove --prefix "$sfcb" &&
    said "sfcb failed removal" "undone"
same_state "sfcb failed removal" "$registered" "$(sfcb_state)"
run "sfcb removal" 0 sfcb --remove --prefix "$sfcb"
same_state "sfcb removal" "$initial" "$(sfcb_state)"
[ ! -e "$record" ] || fail "sfcb removal: $record is left"
run "sfcb second removal" 0 sfcb --remove --prefix "$sfcb" && said "sfcb second removal" "not registered"

# A failure at each of the server's tools, and a signal while one runs
# (TERM; HUP below): the server as it was.
for injection in FAIL=sfcbstage:1 FAIL=sfcbstage:2 FAIL=sfcbrepos:1 HANG=sfcbrepos:1 HANG=sfcbstage:2; do
    injected_run "sfcb $injection" TERM "$injection" sfcb --prefix "$sfcb"
    same_state "sfcb $injection" "$initial" "$(sfcb_state)"
done

# A schema without a class the class files need: said, nothing changed.
rm "$sfcb/share/sfcb/CIM/Core/CIM_ReplacementFRU.mof"
run "sfcb schema without CIM_ReplacementFRU" 4 sfcb --prefix "$sfcb" &&
    said "sfcb schema without CIM_ReplacementFRU" "CIM_ReplacementFRU"
same_state "sfcb schema without CIM_ReplacementFRU" "$initial" "$(sfcb_state)"
run "sfcb not installed" 3 sfcb --prefix "$work/nowhere" && said "sfcb not installed" "sfcbstage is not found"

# ---- OpenPegasus
setup_pegasus
initial=$(pegasus_state)
run "pegasus without --schema" 4 pegasus --prefix "$pegasus" &&
    said "pegasus without --schema" "CIM_Controller CIM_PortController"
same_state "pegasus without --schema" "$initial" "$(pegasus_state)"
if run "pegasus registration" 0 pegasus --prefix "$pegasus" --schema "$schema"; then
    for ns in root/krna root/PG_InterOp; do
        "$pegasus/bin/cimcli" nc -n "$ns" -di >"$work/classes"
        grep -qx KRNA_ControllerPortController "$work/classes" ||
            fail "pegasus registration: $ns holds no KRNA_ControllerPortController"
    done
    providers=$(grep -c '^instance of PG_Provider$' "$deploy/krnacim-pegasus.mof")
    [ "$("$pegasus/bin/cimprovider" -l -m KRNA_Module | wc -l)" = "$providers" ] ||
        fail "pegasus registration: KRNA_Module does not have its $providers providers"
    grep -qx "lib:$moddir" "$PEGASUS_HOME/providerDir.planned" ||
        fail "pegasus registration: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
fi
registered=$(pegasus_state)
run "pegasus second run" 0 pegasus --prefix "$pegasus" --schema "$schema" && said "pegasus second run" "already registered"
same_state "pegasus second run" "$registered" "$(pegasus_state)"
rm -rf "$work/calls" && mkdir "$work/calls"
STANDIN_CALLS=$work/calls STANDIN_FAIL=cimconfig:2 run "pegasus failed removal" 1 pegasus --remove --prefix "$pegasus" &&
    said "pegasus failed removal" "undone"
same_state "pegasus failed removal" "$registered" "$(pegasus_state)"
"$pegasus/bin/cimserver" -s
run "pegasus removal, server stopped" 5 pegasus --remove --prefix "$pegasus" &&
    said "pegasus removal, server stopped" "not running"
"$pegasus/bin/cimserver"
run "pegasus removal" 0 pegasus --remove --prefix "$pegasus"
now=$(pegasus_state)
grep -qi 'KRNA_' <<<"$now" && fail "pegasus removal: left $(grep -i KRNA_ <<<"$now" | head -n 3)"
grep -qx "lib" "$PEGASUS_HOME/providerDir.planned" || fail "pegasus removal: providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"

# A failure at each step of a registration, and a signal: as it was.
setup_pegasus
initial=$(pegasus_state)
for injection in FAIL=cimconfig:2 FAIL=cimmof:1 FAIL=cimmof:2 FAIL=cimmof:3 FAIL=cimmof:4 FAIL=cimmof:5 HANG=cimmof:2; do
    injected_run "pegasus $injection" HUP "$injection" pegasus --prefix "$pegasus" --schema "$schema"
    same_state "pegasus $injection" "$initial" "$(pegasus_state)"
done
"$pegasus/bin/cimserver" -s
run "pegasus not running" 5 pegasus --prefix "$pegasus" --schema "$schema" && said "pegasus not running" "not running"
same_state "pegasus not running" "$initial" "$(pegasus_state)"
"$pegasus/bin/cimserver"

# Both servers, then every recorded registration removed at once.
setup_sfcb
sfcb_initial=$(sfcb_state)
run "both: sfcb" 0 sfcb --prefix "$sfcb"
run "both: pegasus" 0 pegasus --prefix "$pegasus" --schema "$schema"
[ "$(wc -l <"$record")" = 2 ] || fail "both: $record holds $(wc -l <"$record") lines, not 2"
run "all --remove" 0 all --remove
same_state "all --remove" "$sfcb_initial" "$(sfcb_state)"
"$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 && fail "all --remove: KRNA_Module is left in OpenPegasus"
[ ! -e "$record" ] || fail "all --remove: $record is left"

run "no server" 2 || true
run "all without --remove" 2 all

if [ "$faults" -gt 0 ]; then
    echo "register: $faults fault(s)" >&2
    exit 1
fi
echo "register: every case passed"
