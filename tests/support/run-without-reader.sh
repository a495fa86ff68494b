#!/bin/sh
# run-without-reader.sh COMMAND [ARGUMENT]...: runs the command with its
# standard output on a pipe whose reader has gone, as "| head -1" leaves it
# once head has its line, but without the race: every write of the command
# meets the broken pipe. Exits with the command's status.
dir=$(mktemp -d /tmp/run-without-reader.XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/pipe" || exit 1
# The pipe is opened for reading and writing first, so that opening its
# writing end does not wait for a reader; then that only reader is closed.
exec 3<>"$dir/pipe" 4>"$dir/pipe" 3<&-
status=0
"$@" >&4 4>&- || status=$?
exit $status
