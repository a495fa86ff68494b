# shellcheck shell=bash disable=SC2034 # each local -n names a caller's variable
# Reading a program's output in the checks with bash's own commands, not
# with cat, head or tail: the checks read output by the hundred, and every
# process started costs. Sourced by a bash script.

# read_text VAR FILE: VAR is the file's text as $(cat FILE) gives it,
# without the line ends at its end.
read_text() {
    local -n read_text_into=$1
    IFS= read -r -d '' read_text_into <"$2" || true
    read_text_into=${read_text_into%"${read_text_into##*[!$'\n']}"}
}

# first_line VAR FILE: VAR is the file's first line, as head -1 prints it.
first_line() {
    local -n first_line_into=$1
    first_line_into=
    IFS= read -r first_line_into <"$2" || true
}

# last_line VAR FILE: VAR is the file's last line, as tail -1 prints it.
last_line() {
    local -n last_line_into=$1
    local lines
    mapfile -t lines <"$2"
    last_line_into=${lines[*]: -1}
}

# has_line_starting FILE TEXT: some line of the file begins with the text.
has_line_starting() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
        [[ $line != "$2"* ]] || return 0
    done <"$1"
    return 1
}
