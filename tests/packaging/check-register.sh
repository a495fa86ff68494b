#!/usr/bin/env bash
# check-register.sh <krnacim-register> <folder of the module's class and registration files>
# Runs the registration command against stand-ins of sfcb's and OpenPegasus's
# tools (standins/), in a temporary folder: a registration and its removal,
# a second run, sfcb's classes staged again at an upgrade, a server that is
# not there or not running, a schema that lacks a class or that others can
# change, another copy of the module in a server's provider folders, a
# module whose folder is not known, a failure at each step and a signal,
# each leaving the server's state as it was or fully registered, and an
# undo that fails. Every sfcb holds a subscription that sfcb stored, with
# properties its schema lacks. The cases of failures and signals run over a
# small module cut from the real class files: a removal deletes each of the
# real module's 200 classes from OpenPegasus with a call of its own, and
# the real module's removal is proven once. Reports every fault, then exits
# 1 if there was one.
set -uo pipefail
command=$(realpath -- "$1")
deploy=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/check-register.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The command's own work folders (kept when an undo fails).
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}

# install_module DIR DEPLOY: the module as installed under DIR/usr: the
# command, the class and registration files of DEPLOY, the module.
install_module() {
    local usr=$1/usr
    mkdir -p "$usr/sbin" "$usr/share/krnacim" "$usr/lib/x86_64-linux-gnu/tarnell"
    cp "$command" "$usr/sbin/krnacim-register"
    cp "$2"/krnacim*.mof "$2"/krnacim*.reg "$usr/share/krnacim/"
    : >"$usr/lib/x86_64-linux-gnu/tarnell/libkrnacim.so"
}
install_module "$work/mod" "$deploy"
mod=$work/mod/usr
moddir=$mod/lib/x86_64-linux-gnu/tarnell
register=$mod/sbin/krnacim-register
record=$mod/var/lib/tarnell/krnacim-servers

# The small module: the first classes of the class file of root/krna (a
# class file names only classes defined above, so its first ones compile
# alone), the whole class file of the interop namespace and OpenPegasus's
# registration of the module with its first providers.
first_blocks() { awk -v n="$1" '{ print } /^};/ && ++k == n { exit }' "$2"; }
mkdir "$work/small-deploy"
cp "$deploy"/krnacim-interop.mof "$deploy"/krnacim*.reg "$work/small-deploy/"
first_blocks 12 "$deploy/krnacim.mof" >"$work/small-deploy/krnacim.mof"
first_blocks 7 "$deploy/krnacim-pegasus.mof" >"$work/small-deploy/krnacim-pegasus.mof"
install_module "$work/small" "$work/small-deploy"

# . fixtures.sh: make_schema, install_sfcb, sfcb_store_subscription, install_pegasus
. "$here/fixtures.sh"
schema=$work/schema
make_schema "$schema" "$deploy"

# sfcb under $work/sfcb, with a stored subscription, and OpenPegasus under
# $work/pegasus, made once each and copied back for each case that needs
# them afresh.
sfcb=$work/sfcb
interop_repository=$sfcb/var/lib/sfcb/registration/repository/root/interop
setup_sfcb() {
    rm -rf "$sfcb"
    if [ ! -d "$work/sfcb.first" ]; then
        install_sfcb "$work/sfcb.first" "$schema" &&
            sfcb_store_subscription "$work/sfcb.first/var/lib/sfcb/registration/repository/root/interop" ||
            fail "the stand-in sfcb cannot be set up"
    fi
    cp -a "$work/sfcb.first" "$sfcb"
}
sfcb_state() {
    (cd "$sfcb" && find etc var -type f | sort | while read -r f; do echo "== $f"; cat "$f"; done)
}
stored_instances() { (cd "$interop_repository" && grep -H . cim_* 2>&1); }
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
said() { grep -qF -- "$2" "$work/err" "$work/out" || fail "$1: nothing says '$2': $(cat "$work/err")"; }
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

# by_hand_module DIR [command]: a module installed by hand under DIR (its
# folder DIR/lib), with its own krnacim-register or without.
by_hand_module() {
    mkdir -p "$1/lib"
    : >"$1/lib/libkrnacim.so"
    if [ "${2:-}" = command ]; then
        mkdir -p "$1/sbin"
        cp "$command" "$1/sbin/krnacim-register"
    fi
}

# ---- sfcb, whose repository holds a subscription that sfcb stored: its
# own sfcbrepos -f fails on it, and the command's runs keep it.
setup_sfcb
initial=$(sfcb_state)
stored=$(stored_instances)
cp -a "$sfcb" "$work/sfcb-copy"
"$work/sfcb-copy/bin/sfcbrepos" -f >/dev/null 2>"$work/err" && fail "sfcbrepos -f passes over a stored listener destination"
grep -q 'bad property name "SequenceContext"' "$work/err" ||
    fail "sfcbrepos -f does not refuse SequenceContext: $(cat "$work/err")"
rm -rf "$work/sfcb-copy"
if run "sfcb registration" 0 sfcb --prefix "$sfcb"; then
    for ns in root/krna root/interop; do
        grep -qx KRNA_ControllerPortController "$sfcb/var/lib/sfcb/registration/repository/$ns/classSchemas" ||
            fail "sfcb registration: $ns holds no KRNA_ControllerPortController"
    done
    grep -q "^providerDirs: /usr/lib/sfcb /usr/lib/cmpi $moddir\$" "$sfcb/etc/sfcb/sfcb.cfg" ||
        fail "sfcb registration: providerDirs is $(grep providerDirs "$sfcb/etc/sfcb/sfcb.cfg")"
    grep -qx "sfcb $sfcb -" "$record" || fail "sfcb registration: not recorded in $record"
fi
[ "$(stored_instances)" = "$stored" ] || fail "sfcb registration: the stored subscription is now $(stored_instances)"
registered=$(sfcb_state)
run "sfcb second run" 0 sfcb --prefix "$sfcb" && said "sfcb second run" "already registered"
same_state "sfcb second run" "$registered" "$(sfcb_state)"
# A removal that fails at its last tool call leaves the registration whole.
mkdir -p "$work/calls"
STANDIN_CALLS=$work/calls STANDIN_FAIL=sfcbrepos:1 run "sfcb failed removal" 1 sfcb --remove --prefix "$sfcb" &&
    said "sfcb failed removal" "undone"
same_state "sfcb failed removal" "$registered" "$(sfcb_state)"
# An upgrade's changed files are staged again.
echo "#" >>"$mod/share/krnacim/krnacim.reg"
run "sfcb upgrade" 0 sfcb --prefix "$sfcb" && said "sfcb upgrade" "sfcb: registered"
cmp -s "$mod/share/krnacim/krnacim.reg" "$sfcb/var/lib/sfcb/stage/regs/krnacim.reg" ||
    fail "sfcb upgrade: the changed krnacim.reg is not staged"
[ "$(stored_instances)" = "$stored" ] || fail "sfcb upgrade: the stored subscription is now $(stored_instances)"
cp "$deploy/krnacim.reg" "$mod/share/krnacim/"
run "sfcb removal" 0 sfcb --remove --prefix "$sfcb"
same_state "sfcb removal" "$initial" "$(sfcb_state)"
[ ! -e "$record" ] || fail "sfcb removal: $record is left"
run "sfcb second removal" 0 sfcb --remove --prefix "$sfcb" && said "sfcb second removal" "not registered"
# With the module's folder not known, nothing matches it.
rm "$moddir/libkrnacim.so"
run "sfcb removal, the module's folder not known" 0 sfcb --remove --prefix "$sfcb" &&
    said "sfcb removal, the module's folder not known" "not registered"
same_state "sfcb removal, the module's folder not known" "$initial" "$(sfcb_state)"
: >"$moddir/libkrnacim.so"

# Another module in providerDirs: refused, with the command that takes it
# out (its own krnacim-register, or an edit of sfcb.cfg), which works.
for how in command edit; do
    other=$work/sfcb-by-hand-$how
    by_hand_module "$other" "$how"
    if [ "$how" = command ]; then
        expected="$other/sbin/krnacim-register sfcb --remove --prefix $sfcb"
    else
        expected="sed -i '/^[[:space:]]*providerDirs[[:space:]]*:/{s| ${other//./\\.}/lib\$||;s| ${other//./\\.}/lib | |}' $sfcb/etc/sfcb/sfcb.cfg"
    fi
    sed -i "s|^providerDirs: .*|& $other/lib|" "$sfcb/etc/sfcb/sfcb.cfg"
    before=$(sfcb_state)
    name="sfcb with a module by hand ($how)"
    run "$name" 6 sfcb --prefix "$sfcb" && said "$name" "another libkrnacim.so is in $other/lib" && said "$name" "($expected"
    same_state "$name" "$before" "$(sfcb_state)"
    eval "$expected" >/dev/null 2>&1 || fail "$name: $expected failed"
    same_state "$name, taken out" "$initial" "$(sfcb_state)"
done

# A failure at each of the server's tools, and a signal while one runs
# (TERM; HUP below): the server as it was.
register=$work/small/usr/sbin/krnacim-register
for injection in FAIL=sfcbstage:1 FAIL=sfcbstage:2 FAIL=sfcbrepos:1 HANG=sfcbrepos:1 HANG=sfcbstage:2; do
    injected_run "sfcb $injection" TERM "$injection" sfcb --prefix "$sfcb"
    same_state "sfcb $injection" "$initial" "$(sfcb_state)"
done

# An undo that fails, on a disk that is full where the server's files lie
# (a copy from the saved ones back to the server fails): the files are left
# in place, and the saved copies kept and named.
mkdir "$work/full-disk"
cat >"$work/full-disk/cp" <<'EOF'
#!/bin/bash
case ${*: -2:1} in
*/krnacim-register.*/saved/*) echo "cp: error writing '${*: -1}': No space left on device" >&2; exit 1 ;;
esac
exec /bin/cp "$@"
EOF
chmod +x "$work/full-disk/cp"
mkdir -p "$work/calls"
rm -f "$work/calls"/*
PATH=$work/full-disk:$PATH STANDIN_CALLS=$work/calls STANDIN_FAIL=sfcbrepos:1 run "sfcb undo on a full disk" 1 sfcb --prefix "$sfcb"
[ -f "$sfcb/etc/sfcb/sfcb.cfg" ] || fail "sfcb undo on a full disk: sfcb.cfg is gone"
kept=$(sed -n 's/.* are kept in \(.*\), each under its own path.*/\1/p' "$work/err")
if [ -z "$kept" ]; then
    fail "sfcb undo on a full disk: no saved copies named: $(cat "$work/err")"
else
    same_state "sfcb undo on a full disk: the saved copies" "$initial" \
        "$(cd "$kept$sfcb" && find etc var -type f | sort | while read -r f; do echo "== $f"; cat "$f"; done)"
    rm -rf "$(dirname "$kept")"
fi
setup_sfcb

# A schema without a class the class files need: said, nothing changed.
register=$mod/sbin/krnacim-register
rm "$sfcb/share/sfcb/CIM/Core/CIM_ReplacementFRU.mof"
run "sfcb schema without CIM_ReplacementFRU" 4 sfcb --prefix "$sfcb" &&
    said "sfcb schema without CIM_ReplacementFRU" "CIM_ReplacementFRU"
same_state "sfcb schema without CIM_ReplacementFRU" "$initial" "$(sfcb_state)"
run "sfcb not installed" 3 sfcb --prefix "$work/nowhere" && said "sfcb not installed" "sfcbstage is not found"

# ---- OpenPegasus, with the real module
register=$mod/sbin/krnacim-register
setup_pegasus
initial=$(pegasus_state)
run "pegasus without --schema" 4 pegasus --prefix "$pegasus" &&
    said "pegasus without --schema" "CIM_Controller CIM_PortController"
same_state "pegasus without --schema" "$initial" "$(pegasus_state)"

# A schema that others could change is compiled from nowhere: a folder of
# it writable by others, a folder above it so, another user's copy.
chmod 0711 "$work"
mkdir -m 0777 "$work/open"
mkdir -m 1777 "$work/shared"
cp -r "$schema" "$work/open-device"
chmod 0777 "$work/open-device/Device"
cp -r "$schema" "$work/open/schema"
cases=("$work/open-device:$work/open-device/Device may be written by other users"
       "$work/open/schema:$work/open may be written by other users")
if [ "$EUID" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups cp -r "$schema" "$work/shared/schema"
    cases+=("$work/shared/schema:$work/shared/schema/Device/CIM_Controller.mof belongs to another user")
fi
for case in "${cases[@]}"; do
    run "pegasus --schema ${case%%:*}" 2 pegasus --prefix "$pegasus" --schema "${case%%:*}" &&
        said "pegasus --schema ${case%%:*}" "refused: ${case#*:}"
    same_state "pegasus --schema ${case%%:*}" "$initial" "$(pegasus_state)"
done
chmod 0700 "$work"

# Another module in providerDir: refused, with the command that takes it
# out (its own krnacim-register, cimconfig, or deleting it from a folder
# under the server's home), which works.
for how in command cimconfig home; do
    other=$work/pegasus-by-hand-$how
    by_hand_module "$other" "$how"
    case $how in
    command) expected="$other/sbin/krnacim-register pegasus --remove --prefix $pegasus" ;;
    cimconfig) expected="cimconfig -s providerDir=lib -p" ;;
    home)
        other=$PEGASUS_HOME
        : >"$other/lib/libkrnacim.so"
        expected="rm $other/lib/libkrnacim.so"
        ;;
    esac
    [ "$how" = home ] || "$pegasus/bin/cimconfig" -s "providerDir=lib:$other/lib" -p
    before=$(pegasus_state)
    name="pegasus with a module by hand ($how)"
    run "$name" 6 pegasus --prefix "$pegasus" --schema "$schema" &&
        said "$name" "another libkrnacim.so is in $other/lib" && said "$name" "$expected"
    same_state "$name" "$before" "$(pegasus_state)"
    PATH=$pegasus/bin:$PATH eval "$expected" >/dev/null 2>&1 || fail "$name: $expected failed"
    same_state "$name, taken out" "$initial" "$(pegasus_state)"
done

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
"$pegasus/bin/cimserver" -s
run "pegasus removal, server stopped" 5 pegasus --remove --prefix "$pegasus" &&
    said "pegasus removal, server stopped" "not running"
"$pegasus/bin/cimserver"
run "pegasus removal" 0 pegasus --remove --prefix "$pegasus"
now=$(pegasus_state)
grep -qi 'KRNA_' <<<"$now" && fail "pegasus removal: left $(grep -i KRNA_ <<<"$now" | head -n 3)"
grep -qx "lib" "$PEGASUS_HOME/providerDir.planned" || fail "pegasus removal: providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"

# ---- OpenPegasus, with the small module: a failure at each step of a
# registration, and a signal: as it was; a removal that fails at its last
# step: undone.
register=$work/small/usr/sbin/krnacim-register
record=$work/small/usr/var/lib/tarnell/krnacim-servers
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
run "pegasus registration, small module" 0 pegasus --prefix "$pegasus" --schema "$schema"
registered=$(pegasus_state)
rm -rf "$work/calls" && mkdir "$work/calls"
STANDIN_CALLS=$work/calls STANDIN_FAIL=cimconfig:2 run "pegasus failed removal" 1 pegasus --remove --prefix "$pegasus" &&
    said "pegasus failed removal" "undone"
same_state "pegasus failed removal" "$registered" "$(pegasus_state)"

# The module's folder gone while the planned providerDir names it: the
# server does not start, nor does cimconfig take a planned value with it
# stopped, as in OpenPegasus. With the folder there, --folder-only takes it
# out of the planned providerDir with the server stopped, and that alone:
# the server then starts without the folder, and a removal with the server
# running takes out the registration and the classes.
small_moddir=$work/small/usr/lib/x86_64-linux-gnu/tarnell
# starts_without_folder NAME EXPECTED-STATUS COMMAND...: runs a command of
# the server's with the module's folder moved away; its output is in $work/err.
starts_without_folder() {
    local name=$1 expected=$2 status=0
    shift 2
    mv "$small_moddir" "$small_moddir.away"
    "$@" >"$work/err" 2>&1 || status=$?
    mv "$small_moddir.away" "$small_moddir"
    [ "$status" = "$expected" ] || fail "$name: $* exited $status, not $expected: $(cat "$work/err")"
}
"$pegasus/bin/cimserver" -s
starts_without_folder "the stand-in's start, the module's folder gone" 1 "$pegasus/bin/cimserver" &&
    grep -qxF "cimserver not started: Invalid property value: providerDir=lib:$small_moddir" "$work/err" ||
    fail "the stand-in's start does not refuse the missing folder as OpenPegasus does: $(cat "$work/err")"
starts_without_folder "the stand-in's cimconfig, the module's folder gone" 1 "$pegasus/bin/cimconfig" -s providerDir=lib -p &&
    grep -qF "Invalid property value: providerDir=lib:$small_moddir" "$work/err" ||
    fail "the stand-in's cimconfig -p does not refuse the missing folder as OpenPegasus does: $(cat "$work/err")"
same_state "the stand-in's refusals" "$registered" "$(pegasus_state)"
run "pegasus --folder-only, server stopped" 0 pegasus --remove --folder-only --prefix "$pegasus" &&
    said "pegasus --folder-only, server stopped" "registration and classes stay"
same_state "pegasus --folder-only, server stopped" \
    "$(sed "s|^lib:$small_moddir\$|lib|" <<<"$registered")" "$(pegasus_state)"
run "pegasus --folder-only again" 0 pegasus --remove --folder-only --prefix "$pegasus" &&
    said "pegasus --folder-only again" "not in the planned providerDir"
starts_without_folder "pegasus start after --folder-only, the module's folder gone" 0 "$pegasus/bin/cimserver"
# A registration then puts the folder back, and that alone (as an
# installation of the packages again does); --folder-only takes it out
# with the server running too.
run "pegasus registration after --folder-only" 0 pegasus --prefix "$pegasus" &&
    said "pegasus registration after --folder-only" "pegasus: registered"
grep -qx "lib:$small_moddir" "$PEGASUS_HOME/providerDir.planned" ||
    fail "pegasus registration after --folder-only: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
run "pegasus --folder-only, server running" 0 pegasus --remove --folder-only --prefix "$pegasus"
grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
    fail "pegasus --folder-only, server running: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
run "pegasus removal after --folder-only" 0 pegasus --remove --prefix "$pegasus"
now=$(pegasus_state)
grep -qi 'KRNA_' <<<"$now" && fail "pegasus removal after --folder-only: left $(grep -i KRNA_ <<<"$now" | head -n 3)"
[ ! -e "$record" ] || fail "pegasus removal after --folder-only: $record is left"
run "pegasus registration again" 0 pegasus --prefix "$pegasus" --schema "$schema"

# Both servers, then every recorded registration removed at once.
setup_sfcb
sfcb_initial=$(sfcb_state)
run "both: sfcb" 0 sfcb --prefix "$sfcb"
[ "$(wc -l <"$record")" = 2 ] || fail "both: $record holds $(wc -l <"$record") lines, not 2"
run "all --remove" 0 all --remove
same_state "all --remove" "$sfcb_initial" "$(sfcb_state)"
"$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 && fail "all --remove: KRNA_Module is left in OpenPegasus"
[ ! -e "$record" ] || fail "all --remove: $record is left"

# The module's folder alone out of both servers (OpenPegasus stopped), the
# record kept; then every registration removed with the server running.
run "both again: sfcb" 0 sfcb --prefix "$sfcb"
run "both again: pegasus" 0 pegasus --prefix "$pegasus" --schema "$schema"
sfcb_registered=$(sfcb_state)
"$pegasus/bin/cimserver" -s
run "all --remove --folder-only" 0 all --remove --folder-only
grep -q "^providerDirs: /usr/lib/sfcb /usr/lib/cmpi\$" "$sfcb/etc/sfcb/sfcb.cfg" ||
    fail "all --remove --folder-only: providerDirs is $(grep providerDirs "$sfcb/etc/sfcb/sfcb.cfg")"
same_state "all --remove --folder-only: sfcb but providerDirs" \
    "$(sed "s|^providerDirs: \(.*\) $small_moddir\$|providerDirs: \1|" <<<"$sfcb_registered")" "$(sfcb_state)"
grep -qx lib "$PEGASUS_HOME/providerDir.planned" ||
    fail "all --remove --folder-only: the planned providerDir is $(cat "$PEGASUS_HOME/providerDir.planned")"
[ "$(wc -l <"$record")" = 2 ] || fail "all --remove --folder-only: $record holds $(wc -l <"$record") lines, not 2"
"$pegasus/bin/cimserver" || fail "OpenPegasus does not start after all --remove --folder-only"
"$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 ||
    fail "all --remove --folder-only: KRNA_Module is no longer registered in OpenPegasus"
run "all --remove after --folder-only" 0 all --remove
same_state "all --remove after --folder-only" "$sfcb_initial" "$(sfcb_state)"
"$pegasus/bin/cimprovider" -l -m KRNA_Module >/dev/null 2>&1 && fail "all --remove after --folder-only: KRNA_Module is left in OpenPegasus"
[ ! -e "$record" ] || fail "all --remove after --folder-only: $record is left"

# The work folder, which holds the copies an undo puts back, only where
# no one else can rename it: a TMPDIR that others may write without the
# sticky bit, or under a folder so, is refused before anything changes; one
# with the sticky bit (as /tmp) serves.
mkdir -m 0777 "$work/open-tmp" "$work/open-above"
mkdir "$work/open-above/tmp"
mkdir -m 1777 "$work/sticky-tmp"
for case in "open-tmp:$work/open-tmp may be written by other users" \
    "open-above/tmp:$work/open-above may be written by other users"; do
    name="TMPDIR ${case%%:*}"
    TMPDIR=$work/${case%%:*} run "$name" 2 sfcb --prefix "$sfcb" && said "$name" "refused: ${case#*:}"
    same_state "$name" "$sfcb_initial" "$(sfcb_state)"
    [ -z "$(ls -A "$work/${case%%:*}")" ] || fail "$name: left $(ls -A "$work/${case%%:*}")"
done
TMPDIR=$work/sticky-tmp run "TMPDIR with the sticky bit" 0 sfcb --prefix "$sfcb" &&
    TMPDIR=$work/sticky-tmp run "TMPDIR with the sticky bit, removal" 0 sfcb --remove --prefix "$sfcb"
same_state "TMPDIR with the sticky bit" "$sfcb_initial" "$(sfcb_state)"

run "no server" 2 || true
run "all without --remove" 2 all
# The usage on a standard output that is full or closed: one line, status 2.
for output in /dev/full closed; do
    status=0
    if [ "$output" = closed ]; then
        "$register" --help >&- 2>"$work/err" || status=$?
    else
        "$register" --help >"$output" 2>"$work/err" || status=$?
    fi
    [ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^krnacim-register: the usage cannot be written: ' "$work/err" ||
        fail "--help on a standard output $output: status $status, $(cat "$work/err")"
done

if [ "$faults" -gt 0 ]; then
    echo "register: $faults fault(s)" >&2
    exit 1
fi
echo "register: every case passed"
