#!/bin/sh
# check-cim-enum.sh CIM_ENUM TEST_MODULE EXPECTED_DIR NO_PROVIDERS: cim_enum
# prints the test module's instances as the expected MOF text, matches class
# and namespace names without regard to case, serves a class only in its own
# namespace, lists the module's classes, loads libkrnacim by default, says in
# one line what is wrong with a bad argument (2), answers 1 for a class no
# provider serves and for the class list of a library without providers
# (NO_PROVIDERS), reports output that cannot be written with the system's
# reason (2), a broken pipe too, and a standard output that is closed or cannot be written
# before it loads the module (2). (What it prints of libkrnacim's classes is
# the provider tests' part; here only what needs no enumeration of it.) It
# runs in a directory of its own, where the modules write their logs.
cim_enum=$1
module=$2
expected=$3
noproviders=$4
fail() {
    echo "$*"
    exit 1
}
support=$(cd "$(dirname "$0")/../support" && pwd)
without_reader=$support/run-without-reader.sh
. "$support/time-limit.sh"
work=$(mktemp -d /tmp/check-cim-enum.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for cls in TEST_Widget TEST_Link; do
    out=$("$cim_enum" --module "$module" --namespace root/test "$cls") || fail "$cls: exit $?"
    [ "$out" = "$(cat "$expected/$cls.mof")" ] || fail "$cls: printed
$out"
done
# CIM names know no case: the class and the namespace in any case give the
# same instances, under the module's spelling; the module's own namespace is
# the default.
out=$("$cim_enum" --module "$module" --namespace ROOT/Test test_widget) || fail "test_widget: exit $?"
[ "$out" = "$(cat "$expected/TEST_Widget.mof")" ] || fail "test_widget in ROOT/Test: printed
$out"
out=$("$cim_enum" --module "$module" tEsT_lInK) || fail "tEsT_lInK: exit $?"
[ "$out" = "$(cat "$expected/TEST_Link.mof")" ] || fail "tEsT_lInK: printed
$out"

# expect_exit STATUS ARGS...: the exit status of cim_enum ARGS.
expect_exit() {
    want=$1
    shift
    "$cim_enum" "$@" >/dev/null 2>&1
    got=$?
    [ "$got" = "$want" ] || fail "cim_enum $*: exit $got, not $want"
}
# expect_error STATUS TEXT ARGS...: exit STATUS, nothing on standard output
# and one line on standard error that holds TEXT.
expect_error() {
    want=$1
    text=$2
    shift 2
    "$cim_enum" "$@" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = "$want" ] || fail "cim_enum $*: exit $got, not $want: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "cim_enum $*: printed $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "cim_enum $*: not one line on standard error:
$(cat "$work/err")"
    grep -qF -- "$text" "$work/err" || fail "cim_enum $*: '$(cat "$work/err")' does not say '$text'"
}

# A namespace the module does not serve, a class served in another one: the
# errors a CIM server answers, for every kind of request.
w1='TEST_Widget.CreationClassName=TEST_Widget,Name=w1'
expect_error 3 "CMPI_RC_ERR_INVALID_NAMESPACE: the module serves no namespace root/nonexistent (its namespaces: root/test)" \
    --module "$module" --namespace root/nonexistent TEST_Widget
expect_error 3 "Poke failed: CMPI_RC_ERR_INVALID_NAMESPACE" --module "$module" --namespace root/krna --invoke "$w1" Poke
expect_error 3 "enabling indications failed: CMPI_RC_ERR_INVALID_NAMESPACE" --module "$module" --namespace root/x \
    --indications 1
expect_error 3 "listing the classes failed: CMPI_RC_ERR_INVALID_NAMESPACE" --module "$module" --namespace root/x --classes
# libkrnacim serves its registered profiles in the interop namespace only,
# its other classes in root/krna only.
expect_error 3 "CMPI_RC_ERR_INVALID_CLASS: the module serves KRNA_ProfileHHRRegisteredProfile in root/PG_InterOp, not in root/krna" \
    krna_profilehhrregisteredprofile
expect_error 3 "CMPI_RC_ERR_INVALID_CLASS: the module serves KRNA_StorageVolume in root/krna, not in root/PG_InterOp" \
    --namespace root/pg_interop KRNA_StorageVolume
expect_error 3 "CMPI_RC_ERR_INVALID_NAMESPACE: the module serves no namespace root/nonexistent (its namespaces: root/krna, root/PG_InterOp)" \
    --namespace root/nonexistent KRNA_StorageVolume

# The classes of the providers, each with its namespace and the kinds of its
# provider; with --namespace, those of that namespace.
out=$("$cim_enum" --module "$module" --classes) || fail "--classes: exit $?"
[ "$out" = "TEST_Widget  root/test  instance method
TEST_Gadget  root/test  instance method
TEST_Link    root/test  instance association method
TEST_Alert   root/test  method indication" ] || fail "--classes of the test module printed
$out"
out=$("$cim_enum" --classes) || fail "--classes of libkrnacim: exit $?"
echo "$out" | grep -q '^KRNA_StorageVolume  *root/krna  *instance method$' ||
    fail "--classes of libkrnacim lists no KRNA_StorageVolume in root/krna"
echo "$out" | grep -q '^KRNA_RaidMonitorAlertIndication  *root/krna  *method indication$' ||
    fail "--classes of libkrnacim lists no alert indications"
interop=$("$cim_enum" --namespace root/interop --classes) || fail "--classes of root/interop: exit $?"
[ "$(echo "$interop" | grep -c ' root/PG_InterOp ')" = 15 ] && [ "$(echo "$interop" | wc -l)" = 15 ] ||
    fail "root/interop should list the 7 profiles, their 6 associations and the 2 conformances:
$interop"
# A conformance joins the two namespaces: it is served in both, as the
# deployment registers it.
conformance=KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController
echo "$out" | grep -q "^$conformance  *root/krna, root/PG_InterOp " ||
    fail "--classes of libkrnacim lists the controller conformance outside both namespaces"
"$cim_enum" --namespace root/krna $conformance >/dev/null || fail "the conformance in root/krna: exit $?"
"$cim_enum" --namespace root/interop $conformance >/dev/null || fail "the conformance in root/interop: exit $?"
echo "$out" | grep -q '^KRNA_ProfileHHRRegisteredProfile  *root/PG_InterOp ' ||
    fail "--classes of libkrnacim lists the host profile outside root/PG_InterOp"

# Several classes in one run: the instances of each in turn, a blank line
# before each but the first, as the runs of each print them; a class
# without a provider ends the run with 1, after those before it.
one=$("$cim_enum" --module "$module" TEST_Widget) && two=$("$cim_enum" --module "$module" test_link) ||
    fail "TEST_Widget or TEST_Link alone: exit $?"
both=$("$cim_enum" --module "$module" TEST_Widget test_link) || fail "TEST_Widget and TEST_Link: exit $?"
nl='
'
[ -n "$one" ] && [ -n "$two" ] && [ "$both" = "$one$nl$nl$two" ] ||
    fail "TEST_Widget and TEST_Link in one run printed
$both"
status=0
both=$("$cim_enum" --module "$module" TEST_Widget TEST_Nothing 2>/dev/null) || status=$?
[ "$status" = 1 ] && [ "$both" = "$one" ] || fail "TEST_Widget and TEST_Nothing: exit $status, printed
$both"
# A class without a provider: 1, for the test module and for libkrnacim,
# which is the module by default.
expect_exit 1 --module "$module" --namespace root/test TEST_Alert
expect_exit 1 --module "$module" TEST_Nothing
expect_error 1 "libkrnacim.so enumerates KRNA_Nothing" KRNA_Nothing
expect_exit 2 --module /nonexistent/libnothing.so TEST_Widget
# A module that does not lead to a regular file is refused at once, unopened,
# with 2 and one line saying what it is: a FIFO (which the loader would wait
# on for ever), a link to one, a device, a folder. Each run has a generous
# limit, so that one that waits fails instead of hanging the check.
mkfifo "$work/fifo" && ln -s fifo "$work/to-fifo" && mkdir "$work/folder" || fail "cannot make the FIFO and folder"
while IFS='|' read -r path kind; do
    status=0
    timeout "$(hang_limit 30)" "$cim_enum" --module "$path" TEST_Widget >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || fail "cim_enum --module $path: exit $status, not 2: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "cim_enum --module $path printed $(cat "$work/out")"
    [ "$(cat "$work/err")" = "cim_enum: cannot load $path: not a regular file ($kind)" ] ||
        fail "cim_enum --module $path said: $(cat "$work/err")"
done <<EOF
$work/fifo|a FIFO
$work/to-fifo|a FIFO
/dev/null|a device
$work/folder|a folder
EOF
# A library that loads but has no providers: 1 for a class and for its class
# list alike.
expect_error 1 "no provider of $noproviders enumerates TEST_Widget" --module "$noproviders" TEST_Widget
expect_error 1 "no provider of $noproviders serves a class" --module "$noproviders" --classes
expect_error 1 "no provider of $noproviders serves a class in root/test" --module "$noproviders" \
    --namespace root/test --classes

# Bad arguments: one line naming the argument and what is wrong, then 2,
# before the module is loaded. Each row: the text, then the arguments.
while IFS='|' read -r text args; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "set -- $args"
    expect_error 2 "$text" "$@"
done <<'EOF'
no class given|
no class given|--module x.so
'1Widget' is not a class name|1Widget
'1Link' is not a class name|TEST_Widget 1Link
--classes does not go with the class TEST_Widget|TEST_Widget TEST_Link --classes
unknown option '--bogus'|--bogus TEST_Widget
--namespace needs a value|--namespace
--namespace takes a namespace such as root/krna, not ''|--namespace '' TEST_Widget
--module needs a value|--module
--indications needs a value: a whole number of seconds from 1 to 3600|--indications
--indications takes a whole number of seconds from 1 to 3600, not ''|--indications ''
--indications takes a whole number of seconds from 1 to 3600, not '0'|--indications 0
--indications takes a whole number of seconds from 1 to 3600, not '3601'|--indications 3601
--indications takes a whole number of seconds from 1 to 3600, not '-1'|--indications -1
--indications takes a whole number of seconds from 1 to 3600, not '2x'|--indications 2x
--indications takes a whole number of seconds from 1 to 3600, not ' 2'|--indications ' 2'
--indications takes a whole number of seconds from 1 to 3600, not '+2'|--indications +2
--indications does not go with the class TEST_Widget|TEST_Widget --indications 1
'TEST_Widget' does not go with --indications|--indications 1 TEST_Widget
--classes does not go with --indications|--indications 1 --classes
--until needs a value: a class name|--indications 1 --until
--until takes a class name, not '1Alert'|--indications 1 --until 1Alert
--until goes with --indications alone|TEST_Widget --until TEST_Alert
--until goes with --indications alone|--until TEST_Alert --classes
'TEST_Widget' does not go with --classes|--classes TEST_Widget
--invoke needs an instance path and a method name|--invoke
--invoke needs an instance path and a method name|--invoke TEST_Widget.Name=w1
--invoke takes an instance path Class.Key="value",..., not 'TEST_Widget.Name="w1'|--invoke 'TEST_Widget.Name="w1' Poke
'Po ke' is not a method name|--invoke TEST_Widget.Name=w1 'Po ke'
a method argument is NAME=VALUE, not 'Times'|--invoke TEST_Widget.Name=w1 Poke Times
--list needs a value: a class name|--invoke TEST_Widget.Name=w1 Poke --list
--list takes a class name, not '1Widget'|--invoke TEST_Widget.Name=w1 Poke --list 1Widget
EOF

# Output that cannot be written fails (2) with the system's reason, for a
# listing, a method's answer, the class list and the usage: on a full
# device, and on a pipe whose reader has gone (a broken pipe, not SIGPIPE).
for args in "--module $module TEST_Widget" "--module $module --invoke $w1 Poke Times=2" "--module $module --classes" \
    "--help"; do
    for reason in "No space left on device" "Broken pipe"; do
        status=0
        if [ "$reason" = "Broken pipe" ]; then
            # shellcheck disable=SC2086
            err=$("$without_reader" "$cim_enum" $args 2>&1) || status=$?
        else
            # shellcheck disable=SC2086
            err=$("$cim_enum" $args 2>&1 >/dev/full) || status=$?
        fi
        [ "$status" = 2 ] || fail "cim_enum $args with output failing with '$reason': exit $status, not 2"
        case "$err" in
        *"cannot be written: $reason") ;;
        *) fail "cim_enum $args: the reason '$reason' not given: $err" ;;
        esac
    done
done
# The usage: on standard output with status 0, with the ranges and the exit
# statuses.
"$cim_enum" --help >"$work/out" 2>"$work/err" || fail "cim_enum --help: exit $?"
[ ! -s "$work/err" ] || fail "cim_enum --help wrote to standard error: $(cat "$work/err")"
grep -q '^usage: cim_enum' "$work/out" || fail "cim_enum --help printed no usage"
tr -s ' \n' '  ' <"$work/out" | grep -q 'SECONDS (a whole number from 1 to 3600)' ||
    fail "the usage gives no range for --indications"
grep -q '^Exit status: 0 done; 1 ' "$work/out" || fail "the usage gives no exit statuses"
# A module without the alert-indication provider answers 1.
expect_exit 1 --module "$module" --indications 1

# A standard output that is closed or cannot be written: 2 and one line
# saying so, before libkrnacim is loaded, and the instances land in no file
# of the directory (where the module's libraries keep their logs).
for how in closed read-only; do
    rm -rf "$work/unusable"
    mkdir "$work/unusable"
    if [ "$how" = closed ]; then
        (cd "$work/unusable" && exec "$cim_enum" KRNA_StorageVolume >&- 2>"$work/err")
    else
        (cd "$work/unusable" && exec "$cim_enum" KRNA_StorageVolume 1</dev/null 2>"$work/err")
    fi
    got=$?
    [ "$got" = 2 ] || fail "cim_enum KRNA_StorageVolume with standard output $how: exit $got, not 2"
    [ "$(cat "$work/err")" = "cim_enum: standard output cannot be used: Bad file descriptor" ] ||
        fail "cim_enum KRNA_StorageVolume with standard output $how said: $(cat "$work/err")"
    if grep -rlF "instance of KRNA_StorageVolume" "$work/unusable" >"$work/files"; then
        fail "cim_enum KRNA_StorageVolume with standard output $how wrote its instances into $(cat "$work/files")"
    fi
done
exit 0
