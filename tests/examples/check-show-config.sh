#!/usr/bin/env bash
# check-show-config.sh <show_config> <xmllint> <folder of libtarnellapi.so>
# Runs show_config in a directory of its own (the library writes its logs to
# the current directory) and checks its documents with xmllint. The library
# path names the simulator's folder, since under a sanitizer the core's own
# RUNPATH does not reach it.
set -euo pipefail
# shellcheck source=SCRIPTDIR/program-checks.sh
. "$(dirname "$0")/program-checks.sh"
program=$1
xmllint=$2
libdir=$3
work=$(mktemp -d /tmp/show-config-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# expect <file> <xpath> <expected value>
expect() {
    local got
    got=$("$xmllint" --xpath "$2" "$1") || fail "$2: no answer"
    [ "$got" = "$3" ] || fail "$2 is '$got', expected '$3'"
}

"$program" > config.xml || fail "show_config exited with $?"
"$xmllint" --noout config.xml || fail "the configuration is not well-formed"
# The library's text as it is: no declaration, and one line end after the
# root element, not a blank line.
[ "$(head -c 8 config.xml)" = "<System " ] || fail "the document does not begin with the System element"
tail -c 12 config.xml | cmp -s - <(printf '>\n</System>\n') ||
    fail "the document does not end with '</System>' and one line end"
expect config.xml 'count(/System/Controller)' 2
expect config.xml 'string(/System/Controller[1]/@deviceName)' 'ZEQ Tarnell B2'
expect config.xml 'string(/System/Controller[2]/@deviceName)' 'ZEQ Tarnell C0'
# Hard drives (the pulled and the unknown disk of controller 2 are not listed).
expect config.xml 'count(/System/Controller[1]//HardDrive)' 18
expect config.xml 'count(/System/Controller[2]//HardDrive)' 22
# Logical drives: 5 top-level drives and 2 sub-logical drives on controller 2,
# 4 and 2 on controller 5.
expect config.xml 'count(/System/Controller[1]//LogicalDrive | /System/Controller[1]//HLogicalDrive)' 7
expect config.xml 'count(/System/Controller[2]//LogicalDrive | /System/Controller[2]//HLogicalDrive)' 6
# The rebuild of disk 1:3 into the critical RAID-5 drive 3.
expect config.xml 'count(/System/Controller[1]//HardDrive[@channelID="1" and @deviceID="3" and @state="5"])' 1
expect config.xml 'count(/System/Controller[1]//LogicalDrive[@logicalDriveID="3" and @state="3"])' 1

"$program" --tasks > tasks.xml || fail "show_config --tasks exited with $?"
"$xmllint" --noout tasks.xml || fail "the task list is not well-formed"
expect tasks.xml 'count(/TaskList/ProgressCollection)' 2
# A comment before each list names its controller by its controllerID.
expect tasks.xml 'count(/TaskList/comment())' 2
expect tasks.xml 'string(/TaskList/ProgressCollection[1]/preceding-sibling::comment()[1])' ' controller 0 '
expect tasks.xml 'string(/TaskList/ProgressCollection[2]/preceding-sibling::comment()[1])' ' controller 1 '
# The first controller rebuilds (type 6) in progress (status 2) at 35 %;
# the second still reports its completed (status 1) verify (type 4).
expect tasks.xml 'count(/TaskList/ProgressCollection[1]/Progress[@type="6" and @status="2" and @percent="35"])' 1
expect tasks.xml 'count(/TaskList/ProgressCollection[2]/Progress[@type="4" and @status="1" and @percent="100"])' 1

# The usage: on standard output with status 0, with the exit statuses.
"$program" --help > help.txt 2> help.err || fail "show_config --help exited with $?"
[ ! -s help.err ] || fail "show_config --help wrote to standard error"
grep -q '^usage: show_config \[--tasks\]$' help.txt || fail "show_config --help printed no usage"
grep -q '^Exit status: 0 printed; 1 no controller found' help.txt || fail "the usage gives no exit statuses"

# A bad argument: one line naming it on standard error, nothing on standard
# output, status 2.
while IFS='|' read -r arg text; do
    expect_bad_argument "$text" "$arg"
done <<'EOF'
--bogus|show_config: unknown option '--bogus'
-t|show_config: unknown option '-t'
tasks|show_config: unknown argument 'tasks'
|show_config: unknown argument ''
EOF

# Output that cannot be written is a failure (2) with the system's reason,
# for both documents and for the usage.
expect_unwritable
expect_unwritable --tasks
expect_unwritable --help
# A standard output that is closed or cannot be written is found before the
# configuration is read, and the document lands in no library log.
expect_unusable_output '<System '
expect_unusable_output '<TaskList>' --tasks

# A controller library that cannot be opened: standard output still holds a
# well-formed document of an empty system (exit 1), and the library's line
# about the failed load goes to standard error.
mkdir nolib
echo "not a library" > nolib/libtarnellapi.so
for mode in "" --tasks; do
    root=System
    [ -z "$mode" ] || root=TaskList
    status=0
    LD_LIBRARY_PATH="$work/nolib" "$program" $mode > empty.xml 2> empty.err || status=$?
    [ "$status" = 1 ] || fail "show_config $mode without a controller library exited with $status, expected 1"
    "$xmllint" --noout empty.xml || fail "show_config $mode without a controller library wrote no document"
    expect empty.xml "count(/$root[not(*)])" 1
    grep -q 'Dll loading failed' empty.err || fail "show_config $mode: no line about the failed load on standard error"
done

echo "show_config: configuration and task list checked"
