#!/usr/bin/env bash
# check-logrotate.sh <log_rotation_writer> <logrotate configuration>
# The configuration the documents give for logrotate (the packages' example),
# its folder replaced by a temporary one, forced every 2 seconds with a state
# file of its own ("logrotate -f -s") while 8 processes write the module's
# log there (log_rotation_writer, a line every few milliseconds), and one
# more writes a line every 5 seconds (an idle writer, whose file is moved
# and compressed between two of its lines). First one
# process writes a little more than the log's bound, so that the log has
# rolled itself over to krnaprov.log.1 when the rotations begin; the 8
# writers together then write less than the bound, so that no rollover of
# the module's own drops that older file. Then:
# - every line written is found once, in the log, krnaprov.log.1 or the
#   dated files (compressed or not), unless the module wrote that lines
#   were lost (then the loss is said on standard output); where every line
#   is found, no writer said a loss;
# - the folder holds no name but the log, krnaprov.log.1 and the dated
#   files, none holding more than the bound and a line of each writer;
# - one more rotation with the example's own "rotate" count leaves at most
#   that many dated files.
# The run takes about TARNELL_LOGROTATE_SECONDS seconds (default 24; 120
# for a longer run by hand, from 4 to 3600). Exit status 0 when all holds, 1
# otherwise (each fault said), 77 (skipped) when logrotate is not installed,
# 2 for bad arguments.
set -uo pipefail
if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
    echo "usage: check-logrotate.sh <log_rotation_writer> <logrotate configuration>" >&2
    exit 2
fi
writer=$(realpath "$1") example=$(realpath "$2") || exit 2
logrotate=$(PATH=$PATH:/usr/sbin:/sbin command -v logrotate) || {
    echo "SKIP: logrotate is not installed (scripts/install-deps installs it)"
    exit 77
}
seconds=${TARNELL_LOGROTATE_SECONDS:-24}
if ! [[ $seconds =~ ^[0-9]{1,4}$ ]] || [ "$seconds" -lt 4 ] || [ "$seconds" -gt 3600 ]; then
    echo "TARNELL_LOGROTATE_SECONDS takes a whole number from 4 to 3600, not '$seconds'" >&2
    exit 2
fi
faults=0
fail() {
    echo "FAIL: $*"
    faults=$((faults + 1))
}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
logs=$work/logs
mkdir -m 700 "$logs"
# The libraries' other files (the family log, made in the current
# directory as they load) stay in the temporary folder too.
cd "$work" || exit 1

BOUND=1024000
WRITERS=8
ENTRIES=1200
SEED_ENTRIES=1050
SEED_SIZE=1000
# The longest line: a seed line's text and the logger's time and tag.
LONGEST=$((SEED_SIZE + 100))

# The example for this folder: its rotate count kept aside, and one large
# enough that no dated file of the run is removed.
kept=$(awk '$1 == "rotate" { print $2; exit }' "$example")
[[ $kept =~ ^[0-9]+$ ]] || {
    echo "FAIL: the example $example sets no rotate count"
    exit 1
}
configuration() { # <rotate count> <file>
    sed -e "s|/var/log/tarnell/|$logs/|g" -e "s|^\([[:space:]]*rotate[[:space:]]\+\)[0-9]\+|\1$1|" "$example" >"$2" &&
        chmod 644 "$2"
}
configuration 100000 "$work/run.conf" && configuration "$kept" "$work/kept.conf" || exit 1
rotate() { # <configuration>
    local status=0
    "$logrotate" -f -s "$work/state" "$1" >"$work/logrotate.out" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "logrotate exited with $status: $(head -n 5 "$work/logrotate.out")"
}

# The older file the log rolled itself over to.
"$writer" "$logs" seed "$SEED_ENTRIES" 0 "$SEED_SIZE" 2>"$work/writer-seed.err" ||
    fail "the first writer exited with $?: $(head -n 5 "$work/writer-seed.err")"
[ -f "$logs/krnaprov.log.1" ] || fail "the first writer's lines did not roll the log over"

pause=$((seconds * 1000 / ENTRIES))
pids=()
for ((w = 1; w <= WRITERS; w++)); do
    "$writer" "$logs" "$w" "$ENTRIES" "$pause" 2>"$work/writer-$w.err" &
    pids+=($!)
done
IDLE_ENTRIES=$((seconds / 5))
"$writer" "$logs" idle "$IDLE_ENTRIES" 5000 2>"$work/writer-idle.err" &
idle=$!
rotations=0
alive() {
    local pid
    for pid in "${pids[@]}"; do
        kill -0 "$pid" 2>/dev/null && return 0
    done
    return 1
}
while alive; do
    sleep 2
    rotate "$work/run.conf"
    rotations=$((rotations + 1))
done
for ((w = 1; w <= WRITERS; w++)); do
    wait "${pids[w - 1]}" || fail "writer $w exited with $?: $(head -n 5 "$work/writer-$w.err")"
done
wait "$idle" || fail "the idle writer exited with $?: $(head -n 5 "$work/writer-idle.err")"

# The text of each file named, compressed or not.
texts() {
    local file
    for file; do
        case $file in
        *.gz) gzip -dc "$file" ;;
        *) cat "$file" ;;
        esac
    done
}

# Every line, once.
texts "$logs"/* | grep -o 'writer [^ ]* entry [0-9]*' | awk '{ print $2, $4 }' | sort | uniq -c >"$work/found"
{
    for ((n = 1; n <= SEED_ENTRIES; n++)); do echo "seed $n"; done
    for ((w = 1; w <= WRITERS; w++)); do
        for ((n = 1; n <= ENTRIES; n++)); do echo "$w $n"; done
    done
    for ((n = 1; n <= IDLE_ENTRIES; n++)); do echo "idle $n"; done
} | sort >"$work/expected"
awk '$1 > 1 { print $2, $3 }' "$work/found" >"$work/twice"
[ ! -s "$work/twice" ] || fail "$(wc -l <"$work/twice") lines found more than once, such as: $(head -n 3 "$work/twice" | tr '\n' ',')"
awk '{ print $2, $3 }' "$work/found" | sort | comm -23 "$work/expected" - >"$work/missing"
said=$(texts "$logs"/* "$work"/writer-*.err 2>/dev/null | grep -a -E 'gone from every name|emptied by another tool|could not be written|removed it' | head -n 3)
if [ ! -s "$work/missing" ] && [ -n "$said" ]; then
    fail "every line found, yet a loss was said: $said"
elif [ -s "$work/missing" ]; then
    if [ -n "$said" ]; then
        echo "$(wc -l <"$work/missing") lines lost, and the loss was said: $said"
    else
        fail "$(wc -l <"$work/missing") of $(wc -l <"$work/expected") lines lost unsaid over $rotations rotations, such as: $(head -n 5 "$work/missing" | tr '\n' ',')"
    fi
fi

# The names and sizes within the bound.
bounded() { # <file> <size>
    [ "$2" -le $((BOUND + (WRITERS + 1) * LONGEST)) ] || fail "${1##*/} holds $2 bytes, past the bound"
}
check_names() {
    local file name
    for file in "$logs"/* "$logs"/.[!.]*; do
        [ -e "$file" ] || continue
        name=${file##*/}
        if [[ $name =~ ^krnaprov\.log(\.1|-[0-9]{8}-[0-9]{6})?$ ]]; then
            bounded "$name" "$(stat -c %s "$file")"
        elif [[ $name =~ ^krnaprov\.log-[0-9]{8}-[0-9]{6}\.gz$ ]]; then
            bounded "$name" "$(gzip -dc "$file" | wc -c)"
        else
            fail "a name outside the documented ones: $name"
        fi
    done
}
check_names
# One more line, so that the log is there to rotate, and the example's own count.
"$writer" "$logs" last 1 0 2>"$work/writer-last.err" || fail "the last writer exited with $?"
rotate "$work/kept.conf"
dated=$(find "$logs" -name 'krnaprov.log-*' | wc -l)
[ "$dated" -le "$kept" ] || fail "$dated dated files kept with rotate $kept: $(ls "$logs" | tr '\n' ' ')"
check_names
echo "$rotations rotations, $(wc -l <"$work/expected") lines looked for; left: $(ls "$logs" | tr '\n' ' ')"
[ "$faults" = 0 ] || {
    echo "$faults fault(s)"
    exit 1
}
