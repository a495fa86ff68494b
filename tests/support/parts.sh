# The parts of a check, run side by side; sourced by a bash script that has
# made its folder `top` and defined `fail`. A part is a function run in the
# background in a folder of its own under $top (its name; `work` names it),
# its output kept in $top/<name>.log; as many parts run at once as there are
# processors this process may use (nproc). A function `enter_part`, when
# the script defines one, runs first in each part's folder. end_parts waits
# for every part and shows the output of those that failed.

parts_at_once=$(nproc)
declare -A parts_running=()
parts_failed=()

# start_part NAME FUNCTION [ARGUMENT]...: the function as the part NAME.
# Each part is a job of its own, so that what it starts in the background
# does not ignore SIGINT.
start_part() {
    # Not "name": the function sees this function's locals, and checks
    # use that name for their own.
    local part=$1
    shift
    while [ ${#parts_running[@]} -ge "$parts_at_once" ]; do
        reap_part
    done
    set -m
    (
        work=$top/$part
        [ -d "$work" ] || mkdir -p "$work"
        cd "$work"
        if declare -F enter_part >/dev/null; then
            enter_part
        fi
        "$@"
    ) >"$top/$part.log" 2>&1 &
    parts_running[$!]=$part
    set +m
}

# Waits for a part to end, and notes it when it failed.
reap_part() {
    local pid status=0
    wait -n -p pid "${!parts_running[@]}" || status=$?
    [ "$status" = 0 ] || parts_failed+=("${parts_running[$pid]}")
    unset "parts_running[$pid]"
}

# await_parts NAME...: waits until none of the parts named runs; the others
# that end meanwhile are noted as end_parts notes them.
await_parts() {
    local pid name waiting=1
    while [ "$waiting" = 1 ]; do
        waiting=0
        for pid in "${!parts_running[@]}"; do
            for name in "$@"; do
                [ "${parts_running[$pid]}" != "$name" ] || waiting=1
            done
        done
        [ "$waiting" = 0 ] || reap_part
    done
}

# table_parts COUNT NAME FUNCTION: the function over the rows of the table
# on standard input, in up to COUNT parts (NAME.1, ...), each of every
# COUNT-th row.
table_parts() {
    local count=$1 table=$2 function=$3 rows i j folders=()
    mapfile -t rows
    # The parts' folders, made with one mkdir.
    for ((i = 0; i < count && i < ${#rows[@]}; i++)); do
        folders+=("$top/$table.$((i + 1))")
    done
    [ ${#folders[@]} = 0 ] || mkdir -p "${folders[@]}"
    for ((i = 0; i < count && i < ${#rows[@]}; i++)); do
        part_rows=
        for ((j = i; j < ${#rows[@]}; j += count)); do
            part_rows+=${rows[j]}$'\n'
        done
        start_part "$table.$((i + 1))" rows_to "$function"
    done
}
rows_to() { "$1" <<<"${part_rows%$'\n'}"; }

# Waits for every part; 1 when one failed, after the output of each that
# failed.
end_parts() {
    local name
    while [ ${#parts_running[@]} -gt 0 ]; do
        reap_part
    done
    [ ${#parts_failed[@]} -gt 0 ] || return 0
    for name in "${parts_failed[@]}"; do
        echo "-- $name"
        cat "$top/$name.log"
    done >&2
    return 1
}

# The parts still running are stopped when the check ends early (its EXIT
# trap calls this, then removes $top); a signal ends the check.
stop_parts() {
    local pid
    for pid in "${!parts_running[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    wait
}
trap 'exit 1' TERM INT HUP
