# What the scripts under scripts/ share; sourced, not run. Each script sets
# `script` (its name in messages) and `usage` (its usage text) first.

# Prints the usage to standard output and exits 0; a usage that cannot be
# written is reported with the system's reason and exit status 2.
print_usage() {
    local error="Bad file descriptor" # the only way the copy below fails
    if { exec 3>&1; } 2>/dev/null; then
        error=$(printf '%s\n' "$usage" 2>&1 >&3) && exit 0
        # A reader that has gone ends the copy with SIGPIPE before it says why.
        [ $? -gt 128 ] && [ -z "$error" ] && error="Broken pipe"
        error=${error##*write error: }
    fi
    echo "$script: the usage cannot be written: $error" >&2
    exit 2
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

# Sets `jobs` from TARNELL_JOBS, or the default given; a value that is no
# whole number from 1 ends the script with exit status 2.
read_jobs() {
    jobs=${TARNELL_JOBS:-$1}
    if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
        echo "$script: TARNELL_JOBS takes a whole number of jobs from 1, not '$jobs'" >&2
        exit 2
    fi
}

# Ends the script with exit status 2 when its standard output is closed, in
# one line on standard error, before anything is installed or built: the
# program it runs would only find the same. (A copy of descriptor 1 fails
# when it is closed; ">&1" alone would not, being no copy at all.)
need_output() {
    if ! { true 3>&1; } 2>/dev/null; then
        echo "$script: standard output cannot be used: Bad file descriptor" >&2
        exit 2
    fi
}
