#!/usr/bin/env bash
# check-watch-events.sh <watch_events>
# Runs watch_events in a directory of its own (the monitor writes its logs
# to the current directory) and checks the events of each scripted change,
# what --fresh makes of a run, where --folder keeps its files, and the
# answers to bad arguments, a full device and --help.
set -euo pipefail
# shellcheck source=SCRIPTDIR/program-checks.sh
. "$(dirname "$0")/program-checks.sh"
program=$1
work=$(mktemp -d /tmp/watch-events-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# count <file> <pattern>
count() { grep -c -- "$2" "$1" || true; }

"$program" --fresh --polls 3 > fresh.txt || fail "watch_events --fresh exited with $?"
[ "$(count fresh.txt '^event 207 ')" = 2 ] || fail "a fresh run did not report both controllers as added"

"$program" --polls 20 --change disk-fails > disk.txt || fail "watch_events --change disk-fails exited with $?"
[ "$(count disk.txt '^event 207 ')" = 0 ] || fail "a second run reported controllers as added"
[ "$(count disk.txt '^event 404 .*address 0/0/-/0/0')" = 1 ] || fail "the failed disk gave no defunct-drive event"

"$program" --fresh --polls 20 --change rebuild-ends > rebuild.txt || fail "watch_events --change rebuild-ends exited with $?"
[ "$(count rebuild.txt '^event 305 ')" = 1 ] || fail "the ended rebuild was not reported once"

# The Pelm monitor: a fresh run adds both controllers, and the failed disk
# shows at the 60-second refresh.
"$program" --family pelm --fresh --polls 70 --change disk-fails > pelm.txt ||
    fail "watch_events --family pelm exited with $?"
[ "$(count pelm.txt '^event 207 ')" = 2 ] || fail "a fresh Pelm run did not report both controllers as added"
[ "$(count pelm.txt '^event 404 .*address 0/-/-/0/0')" = 1 ] || fail "the failed Pelm disk gave no defunct-drive event"

# A run with --fresh gives the same events every time, whatever run came
# before; without it the first events depend on the snapshot the run before
# left (here: the drive that a disk-fails run left critical).
"$program" --fresh --polls 3 > again.txt || fail "watch_events --fresh exited with $?"
cmp -s fresh.txt again.txt || fail "two runs with --fresh printed different events"
"$program" --polls 20 --change disk-fails > /dev/null || fail "watch_events --change disk-fails exited with $?"
"$program" --fresh --polls 3 > again.txt || fail "watch_events --fresh exited with $?"
cmp -s fresh.txt again.txt || fail "a run with --fresh after another run printed different events"
"$program" --polls 20 --change disk-fails > /dev/null || fail "watch_events --change disk-fails exited with $?"
"$program" --polls 3 > after.txt || fail "watch_events exited with $?"
"$program" --polls 3 > again.txt || fail "watch_events exited with $?"
cmp -s after.txt again.txt && fail "a run after a disk-fails run printed what a run after a plain one prints"

# --folder: the run's snapshot and logs in the folder named, made 0700,
# nothing of the monitor's in the current directory; its first run has no
# snapshot to compare with, the next one has. A folder that others may
# write is refused before the monitor runs.
mkdir elsewhere
(cd elsewhere && "$program" --folder "$work/own" --polls 3 > ../own-first.txt) ||
    fail "watch_events --folder exited with $?"
[ "$(count own-first.txt '^event 207 ')" = 2 ] || fail "a first run in a folder of its own did not report both controllers as added"
(cd elsewhere && "$program" --folder "$work/own" --polls 3 > ../own-second.txt) ||
    fail "watch_events --folder exited with $?"
[ "$(count own-second.txt '^event 207 ')" = 0 ] || fail "a second run in its own folder reported controllers as added"
[ "$(stat -c %a own)" = 700 ] || fail "the folder --folder made is not 0700: $(stat -c %a own)"
for file in WATCHTARNELLConfig.xml WATCHTARNELLEvents.log TARNELLlog.txt; do
    [ -f "own/$file" ] || fail "--folder: no $file in the folder named: $(ls own | tr '\n' ' ')"
done
left=$(cd elsewhere && find . -mindepth 1 ! -name TARNELLlog.txt)
[ -z "$left" ] && [ ! -s elsewhere/TARNELLlog.txt ] ||
    fail "--folder: the run wrote into the current directory: $left $(head -n 2 elsewhere/TARNELLlog.txt 2>/dev/null)"
mkdir -m 777 open
chmod 777 open
status=0
"$program" --folder "$work/open" --polls 3 > open.out 2> open.err || status=$?
[ "$status" = 2 ] && [ ! -s open.out ] &&
    [ "$(cat open.err)" = "$work/open: not used: the folder $work/open may be written by other users" ] ||
    fail "a --folder that others may write: status $status, $(cat open.out open.err)"

# A bad argument: one line naming it and what was wrong, nothing on standard
# output, status 2.
while IFS='|' read -r text args; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    eval "set -- $args"
    expect_bad_argument "$text" "$@"
done <<'EOF'
--polls takes a whole number from 1 to 100000, not 'abc'|--polls abc
--polls takes a whole number from 1 to 100000, not '0'|--polls 0
--polls takes a whole number from 1 to 100000, not '100001'|--polls 100001
--polls takes a whole number from 1 to 100000, not '5x'|--polls 5x
--polls takes a whole number from 1 to 100000, not ''|--polls ''
--polls takes a whole number from 1 to 100000, not ' 5'|--polls ' 5'
--polls takes a whole number from 1 to 100000, not '+5'|--polls +5
--polls takes a whole number from 1 to 100000, not '5 '|--polls '5 '
--polls needs a value: a whole number from 1 to 100000|--polls
--family takes tarnell or pelm, not 'foo'|--family foo
--family needs a value: tarnell or pelm|--fresh --family
--change takes none, disk-fails or rebuild-ends, not 'bogus'|--change bogus
--change needs a value|--change
--folder needs a value: a folder|--folder
unknown option '--indications'|--indications 3
unknown option '-x'|-x
unknown argument 'pelm'|pelm
EOF

# Output that cannot be written fails the program (2) with the system's
# reason, for the events and for the usage.
expect_unwritable --polls 3
expect_unwritable --help
# A standard output that is closed or cannot be written is found before the
# monitor runs, and the events land in no log.
expect_unusable_output 'event 207 ' --fresh --polls 3
# The usage: on standard output with status 0, with the ranges and the exit
# statuses.
"$program" --help > help.txt 2> help.err || fail "watch_events --help exited with $?"
grep -q '^usage: watch_events' help.txt || fail "watch_events --help printed no usage"
[ ! -s help.err ] || fail "watch_events --help wrote to standard error"
grep -q 'a whole number from 1 to 100000' help.txt || fail "the usage gives no range for --polls"
grep -q '^Exit status: 0 the cycles ran; 2 ' help.txt || fail "the usage gives no exit statuses"
echo "watch_events: scripted changes, arguments and output checked"
