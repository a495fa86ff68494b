# What the scripts under scripts/ share; sourced, not run. Each script sets
# `script` (its name in messages) and `usage` (its usage text) first.

# Writes the text and a line end to standard output; when that fails, ends
# the script with exit status 2 and one line on standard error giving the
# system's reason: "<script>: <what> cannot be written: <reason>".
write_out() {
    local what=$1 text=$2 error="Bad file descriptor" # the only way the copy below fails
    if { exec 3>&1; } 2>/dev/null; then
        error=$(printf '%s\n' "$text" 2>&1 >&3) && { exec 3>&-; return 0; }
        # A reader that has gone ends the copy with SIGPIPE before it says why.
        [ $? -gt 128 ] && [ -z "$error" ] && error="Broken pipe"
        error=${error##*write error: }
    fi
    echo "$script: $what cannot be written: $error" >&2
    exit 2
}

# A line of the script's own output (write_out).
say() { write_out "the output" "$*"; }

# Prints the usage to standard output and exits 0; a usage that cannot be
# written is reported with the system's reason and exit status 2.
print_usage() {
    write_out "the usage" "$usage"
    exit 0
}

# Prints the usage when one of the arguments asks for it.
answer_help() {
    local arg
    for arg in "$@"; do
        case $arg in
        --help | -h) print_usage ;;
        esac
    done
}

# Sets `jobs` from TARNELL_JOBS, or the default given (at most 4096); a
# value that is no whole number from 1 to 4096 ends the script with exit
# status 2. The bound is make's: its job server writes one token less than
# the jobs into a pipe before it starts, and blocks for ever once the pipe
# is full; a pipe holds 64 KiB, but only one page (4096 bytes) once the
# user's pipes hold more than fs.pipe-user-pages-soft. (cmake --build takes
# up to 2147483647 jobs, ctest any number.)
read_jobs() {
    jobs=${TARNELL_JOBS:-$(($1 < 4096 ? $1 : 4096))}
    if ! [[ $jobs =~ ^[1-9][0-9]{0,3}$ ]] || [ "$jobs" -gt 4096 ]; then
        echo "$script: TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '$jobs'" >&2
        exit 2
    fi
}

# Ends the script with exit status 2 when its standard output is closed,
# open for reading only or full (the full device, or a file on a file system
# without a free block), in one line on standard error, before anything is
# installed or built: the program it runs would only find the same. The
# descriptor's open mode is read from /proc (the "flags:" line of its
# fdinfo, in octal; its two low bits 0 for reading only), as a copy of
# descriptor 1 succeeds whatever its mode, and "-w /dev/stdout" asks about
# the file's permissions, not about the descriptor. Without /proc, only a
# closed one is found (by a copy, which fails then; ">&1" alone would not,
# being no copy at all). A full one is found by what the descriptor names:
# the character device 1:7, or a regular file whose file system has no free
# block (for root, reserved ones count).
need_output() {
    local key value mode=
    if [ -d "/proc/$BASHPID/fdinfo" ]; then
        if [ -e "/proc/$BASHPID/fdinfo/1" ]; then
            while read -r key value; do
                [ "$key" = flags: ] && mode=$((8#$value & 3))
            done < "/proc/$BASHPID/fdinfo/1"
        fi
    elif { true 3>&1; } 2>/dev/null; then
        mode=1
    fi
    if [ -z "$mode" ] || [ "$mode" = 0 ]; then
        echo "$script: standard output cannot be used: Bad file descriptor" >&2
        exit 2
    fi
    local out=/proc/$BASHPID/fd/1 free=%a
    [ "$(id -u)" = 0 ] && free=%f
    if [ -e "$out" ] && { [ "$(stat -L -c %F:%t:%T "$out" 2>/dev/null)" = "character special file:1:7" ] ||
        { [ -f "$out" ] && [ "$(stat -f -L -c "$free" "$out" 2>/dev/null)" = 0 ]; }; }; then
        echo "$script: standard output cannot be used: No space left on device" >&2
        exit 2
    fi
}
