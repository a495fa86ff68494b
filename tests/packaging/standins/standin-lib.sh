# What the stand-ins of the CIM servers' tools share; sourced by each. They
# stand in for sfcb's and OpenPegasus's tools in the tests of
# krnacim-register, keeping the server's state in files under the prefix
# they are installed in (<prefix>/bin/<tool>, a link to this folder):
#   sfcb:       <prefix>/etc/sfcb/sfcb.cfg, <prefix>/var/lib/sfcb/stage and
#               registration/, the schema <prefix>/share/sfcb/CIM/CIM_Schema.mof
#               (/etc and /var for the prefix /usr)
#   OpenPegasus: the home (PEGASUS_HOME, else <prefix>/var/lib/pegasus,
#               /var/lib/pegasus for the prefix /usr):
#               running (the server runs while it exists), planned and
#               current providerDir, repository/<namespace>/classes
#               ("<class> <superclass>" lines, in the order compiled) and
#               modules/<module>/{providers,capabilities,disabled}.
# They refuse what the real tools refuse, as far as the documents say.
# For the tests of failures and signals:
#   STANDIN_FAIL=<tool>:<n>  the n-th call of <tool> fails (cimmof after
#                            compiling half of its file's classes)
#   STANDIN_HANG=<tool>:<n>  the n-th call of <tool> writes its process id
#                            to $STANDIN_CALLS/hung and waits to be killed
#   STANDIN_CALLS            the folder that counts the calls (required with
#                            either)
set -u
# (Few processes: a test runs them hundreds of times.)
tool=${0##*/}
prefix=${0%/*}/..
var=$prefix/var
case ${0%/*} in
/usr/bin | /usr/sbin) var=/var ;;
esac
home=${PEGASUS_HOME:-$var/lib/pegasus}

die() {
    echo "$tool: $*" >&2
    exit 1
}

# The call's number, and the injected failure or hang that it meets.
injected() {
    local spec=${!1:-}
    [ -n "$spec" ] && [ "${spec%%:*}" = "$tool" ] && [ "$call" = "${spec##*:}" ]
}
if [ -n "${STANDIN_CALLS:-}" ]; then
    call=0
    [ -f "$STANDIN_CALLS/$tool" ] && read -r call <"$STANDIN_CALLS/$tool"
    call=$((call + 1))
    echo "$call" >"$STANDIN_CALLS/$tool"
    if injected STANDIN_HANG; then
        echo $$ >"$STANDIN_CALLS/hung"
        while :; do sleep 1; done
    fi
fi
fail_injected=false
[ -n "${STANDIN_CALLS:-}" ] && injected STANDIN_FAIL && fail_injected=true

# Texts split by the shell, not read with read or mapfile from a pipe or a
# here-string, which reads them a byte at a time. (No word is expanded as a
# file name.)
# lines_of TEXT: the lines of TEXT but empty ones, in the array $lines.
# shellcheck disable=SC2034 # for the stand-ins
lines_of() {
    local - IFS=$'\n'
    set -f
    # shellcheck disable=SC2206 # split at the lines' ends on purpose
    lines=($1)
}
# words_of TEXT: the words of TEXT, in the array $words.
# shellcheck disable=SC2034 # for the stand-ins
words_of() {
    local -
    set -f
    # shellcheck disable=SC2206 # split at blanks on purpose
    words=($1)
}

# mof_items FILE: the classes and instances of a MOF file, with the files it
# includes (#pragma include, by path relative to its folder), in order:
#   class <name> <superclass or -> <word>...: the class of each reference,
#         and .<name> for each property the class declares
#   instance <class> <property>=<value>...: every property set, the value
#         without its quotes and blanks
# One awk reads the file and, in their place, the files it includes.
mof_items() {
    awk -v tool="$tool" '
        function flush() { if (item != "") print item; item = "" }
        function items(file,    dir, line, s, name, sup, n, w, status) {
            dir = file
            if (dir ~ /\//) { sub(/\/[^\/]*$/, "", dir); if (dir == "") dir = "/" } else dir = "."
            while ((status = (getline line < file)) > 0) {
                if (line ~ /^[ \t]*#pragma[ \t]+include/) {
                    flush(); s = line; sub(/^[^"]*"/, "", s); sub(/".*/, "", s)
                    items(s ~ /^\// ? s : dir "/" s); continue
                }
                if (line ~ /^[ \t]*class[ \t]/) {
                    flush(); s = line; sub(/^[ \t]*class[ \t]+/, "", s)
                    name = s; sub(/[ \t:{].*/, "", name)
                    sup = "-"
                    if (s ~ /:/) { sup = s; sub(/^[^:]*:[ \t]*/, "", sup); sub(/[ \t{].*/, "", sup) }
                    item = "class " name " " sup; continue
                }
                if (line ~ /^[ \t]*instance[ \t]+of[ \t]/) {
                    flush(); s = line; sub(/^[ \t]*instance[ \t]+of[ \t]+/, "", s); sub(/[ \t{].*/, "", s)
                    item = "instance " s; continue
                }
                if (item ~ /^class/ && line ~ / REF /) {
                    s = line; sub(/[ \t]+REF[ \t].*/, "", s); n = split(s, w, /[ \t\]]+/); item = item " " w[n]
                }
                if (item ~ /^class/ && line ~ /;[ \t]*$/ && line !~ /^[ \t]*};/) {
                    s = line; sub(/^[ \t]*\[[^]]*\][ \t]*/, "", s); sub(/[ \t]*(=.*)?;.*$/, "", s); sub(/\[\]$/, "", s)
                    n = split(s, w, /[ \t]+/); if (n >= 2) item = item " ." w[n]
                }
                if (item ~ /^instance/ && line ~ /^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=/) {
                    s = line; gsub(/[ \t]/, "", s); sub(/;.*/, "", s); gsub(/"/, "", s); item = item " " s
                }
                if (line ~ /^[ \t]*};/) flush()
            }
            if (status < 0) { print tool ": cannot open " file > "/dev/stderr"; exit 1 }
            close(file)
            flush()
        }
        BEGIN { items(ARGV[1]) }' "$1"
}
