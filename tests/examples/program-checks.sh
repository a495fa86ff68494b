# Checks shared by the programs' check scripts, run in the script's own
# directory; "$program" is the program under test. Sourced, not run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The test support's run-without-reader.sh, found from here before the
# check moves to a directory of its own.
without_reader=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/run-without-reader.sh

# expect_bad_argument <text> <argument>...: the program exits with 2, prints
# nothing on standard output and one line on standard error that holds the
# text.
expect_bad_argument() {
    local text=$1 name status=0
    shift
    name="$(basename "$program") $*"
    "$program" "$@" > bad.out 2> bad.err || status=$?
    [ "$status" = 2 ] || fail "$name exited with $status, expected 2"
    [ ! -s bad.out ] || fail "$name printed to standard output"
    [ "$(wc -l < bad.err)" = 1 ] || fail "$name: not one line on standard error: $(cat bad.err)"
    grep -qF -- "$text" bad.err || fail "$name: '$(cat bad.err)' does not say '$text'"
}

# expect_unwritable <argument>...: with standard output on a full device,
# and on a pipe whose reader has gone (a broken pipe, not SIGPIPE), the
# program fails (2) and gives the system's reason.
expect_unwritable() {
    local name status reason
    name="$(basename "$program") $*"
    for reason in "No space left on device" "Broken pipe"; do
        status=0
        if [ "$reason" = "Broken pipe" ]; then
            "$without_reader" "$program" "$@" 2> unwritable.err || status=$?
        else
            "$program" "$@" > /dev/full 2> unwritable.err || status=$?
        fi
        [ "$status" = 2 ] || fail "$name with output that fails with '$reason' exited with $status, expected 2"
        grep -q "cannot be written: $reason\$" unwritable.err ||
            fail "$name did not give the reason '$reason': $(cat unwritable.err)"
    done
}

# expect_unusable_output <text of its output> <argument>...: with standard
# output closed, and with it open for reading only, the program fails (2)
# with one line saying so on standard error, and its output is in no file of
# the directory it ran in (where the libraries keep their logs).
expect_unusable_output() {
    local text=$1 name how status
    shift
    name="$(basename "$program") $*"
    for how in closed read-only; do
        rm -rf unusable
        mkdir unusable
        status=0
        if [ "$how" = closed ]; then
            (cd unusable && exec "$program" "$@" >&- 2> ../unusable.err) || status=$?
        else
            (cd unusable && exec "$program" "$@" 1< /dev/null 2> ../unusable.err) || status=$?
        fi
        [ "$status" = 2 ] || fail "$name with standard output $how exited with $status, expected 2"
        [ "$(cat unusable.err)" = "$(basename "$program"): standard output cannot be used: Bad file descriptor" ] ||
            fail "$name with standard output $how said: $(cat unusable.err)"
        if grep -rlF -- "$text" unusable > unusable.files; then
            fail "$name with standard output $how wrote its output into $(cat unusable.files)"
        fi
    done
}
