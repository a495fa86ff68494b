#!/bin/sh
# in-own-ipc-namespace.sh <command> [<argument>...]
# Runs the command in an IPC namespace of its own where the system allows it
# (as root), as the test programs run (TestMain.cpp): the semaphore sets of
# the libraries' inter-process locks that it makes are its own, so that no
# other process on the machine can hold them and stall the test, and it
# touches none of the machine's sets. Elsewhere the command runs as it is.
if unshare --ipc true 2>/dev/null; then
    exec unshare --ipc -- "$@"
fi
exec "$@"
