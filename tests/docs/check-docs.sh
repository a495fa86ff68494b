#!/usr/bin/env bash
# check-docs.sh <source folder> [<build folder> [<javac> <class folder>]]
# Checks the user documentation (README.md and docs/*.md) against the tree:
# every relative link names an existing file, and a heading of it when the
# link has an anchor; every scripts/<name> it names is an executable script
# that answers --help with its usage; the table of exit codes of the
# reference (docs/reference.md) has a column for every script; given the
# build folder, every CMake target it names (after --target or
# scripts/plain-build in a command, as "target `name`", or as bin/<name>)
# exists in that build, and every program of that table answers --help there
# with its usage and refuses it among other arguments as the scripts do;
# given javac and the bridges' class folder, every ```java
# block compiles against them.
# Reports every fault, then exits 1 if there was one.
set -euo pipefail
src=$1
build=${2:-}
javac=${3:-}
classes=${4:-}
cd "$src"
# What the checkout's top folder holds: nothing the checks run may add to it.
top=$(ls -A)
docs=(README.md docs/*.md)
faults=0
fail() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}

# The text of a document outside its fenced code blocks.
prose() { awk '/^ *```/ { fence = !fence; next } !fence' "$1"; }

# The anchors of a document's headings as the rendered page names them:
# lower case, punctuation dropped, blanks made hyphens, repeats numbered.
anchors() {
    prose "$1" | sed -n 's/^#\{1,6\} \{1,\}//p' | tr '[:upper:]' '[:lower:]' |
        sed 's/[^a-z0-9 _-]//g; s/ /-/g' | awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

# Whether a heading of a document has the anchor given; each document's
# anchors are worked out once (a few processes, where a document has
# hundreds of links).
declare -A anchor_lists=()
has_anchor() {
    local file=$1 anchor=$2
    [ -n "${anchor_lists[$file]+set}" ] || anchor_lists[$file]=$'\n'"$(anchors "$file")"$'\n'
    [[ ${anchor_lists[$file]} == *$'\n'"$anchor"$'\n'* ]]
}

# "line target" for every inline link [text](target) of a document.
links() {
    awk '/^ *```/ { fence = !fence; next }
         !fence {
             s = $0
             while (match(s, /\]\([^) ]+\)/)) {
                 print FNR, substr(s, RSTART + 2, RLENGTH - 3)
                 s = substr(s, RSTART + RLENGTH)
             }
         }' "$1"
}

checked_links=0
for doc in "${docs[@]}"; do
    dir=$(dirname "$doc")
    while read -r line target; do
        case $target in
        http://* | https://* | mailto:*) continue ;;
        esac
        checked_links=$((checked_links + 1))
        path=${target%%#*}
        anchor=
        [[ $target == *#* ]] && anchor=${target#*#}
        file=$doc
        [ -n "$path" ] && file=$dir/$path
        if [ ! -e "$file" ]; then
            fail "$doc:$line: link to a missing file: $target"
        elif [ -n "$anchor" ]; then
            if [[ $file != *.md ]] || ! has_anchor "$file" "$anchor"; then
                fail "$doc:$line: link to a missing heading: $target"
            fi
        fi
    done < <(links "$doc")
done

# answers_help NAME COMMAND...: COMMAND --help prints NAME's usage on
# standard output, nothing on standard error, and exits 0.
answers_help() {
    local name=$1 out err status
    shift
    err=$(mktemp /tmp/check-docs-err.XXXXXX)
    status=0
    out=$("$@" --help </dev/null 2>"$err") || status=$?
    if [ "$status" -ne 0 ] || [[ $out != "usage: $name"* ]] || [ -s "$err" ]; then
        fail "$name --help: exit $status, $(wc -l <<<"$out") line(s) beginning '${out%%$'\n'*}', $(wc -c <"$err") byte(s) on standard error"
    fi
    rm -f "$err"
}

# refuses_help NAME COMMAND...: COMMAND refuses --help and -h among other
# arguments, before them or after them, as the scripts do: exit status 2, nothing on standard output and one line on
# standard error.
refuses_help() {
    local name=$1 help words out err status expected
    shift
    err=$(mktemp /tmp/check-docs-err.XXXXXX)
    while read -r help words; do
        status=0
        # shellcheck disable=SC2086 # the words are split on purpose
        out=$("$@" $words </dev/null 2>"$err") || status=$?
        expected="$name: $help takes no other arguments ($name $help prints the usage)"
        if [ "$status" -ne 2 ] || [ -n "$out" ] || [ "$(cat "$err")" != "$expected" ]; then
            fail "$name $words: exit $status, ${#out} character(s) on standard output, said '$(head -c 200 "$err")'"
        fi
    done <<'EOF'
--help --help extra
--help extra --help
-h -h extra
-h extra -h
EOF
    rm -f "$err"
}

# The scripts the documents tell a reader to run: each answers --help
# (without building anything).
scripts=$(grep -oh 'scripts/[a-z][a-z-]*' "${docs[@]}" | sort -u)
for script in $scripts; do
    if [ -f "$script" ] && [ -x "$script" ]; then
        answers_help "$script" "$script"
    else
        fail "$script is named but is not an executable script"
    fi
done

# The reference's table of exit codes has a column for every script and for
# every program it names; given the build folder, each such program answers
# --help there, and refuses it among other arguments.
reference=docs/reference.md
header=$(grep -m 1 '^| status |' "$reference" 2>/dev/null || true)
[ -n "$header" ] || fail "$reference has no table of exit codes (a row beginning '| status |')"
for script in scripts/*; do
    [ -f "$script" ] && [ -x "$script" ] || continue
    [[ $header == *"\`$script\`"* ]] || fail "$script has no column in the table of exit codes of $reference"
done
programs=$(grep -o '`[a-z][a-z0-9_]*`' <<<"$header" | tr -d '`' || true)
if [ -n "$build" ]; then
    # The programs load the core library, which writes its debug files into
    # the current directory: they run in a folder of their own.
    help_dir=$(mktemp -d /tmp/check-docs-help.XXXXXX)
    for program in $programs; do
        if [ -x "$build/bin/$program" ]; then
            answers_help "$program" env -C "$help_dir" "$build/bin/$program"
            refuses_help "$program" env -C "$help_dir" "$build/bin/$program"
        else
            fail "$program has a column in the table of exit codes of $reference but is not in $build/bin"
        fi
    done
fi

# The CMake targets the documents name, in the build given.
targets=
if [ -n "$build" ]; then
    list=$build/CMakeFiles/TargetDirectories.txt
    [ -f "$list" ] || fail "$list is missing: not a configured build"
    targets=$( (grep -h -- '^    .*--target ' "${docs[@]}" | sed 's/.*--target//' | tr ' ' '\n' |
                    sed -n '/^[A-Za-z0-9_]\{1,\}$/p'
                grep -h -- '^    .*scripts/plain-build ' "${docs[@]}" | sed 's|.*scripts/plain-build||; s|).*||' |
                    tr ' ' '\n' | sed -n '/^[A-Za-z0-9_]\{1,\}$/p'
                grep -oh 'target `[A-Za-z0-9_]*`' "${docs[@]}" | tr -d '`' | sed 's/^target //'
                grep -oh 'bin/[a-z][a-z0-9_]*' "${docs[@]}" | sed 's|^bin/||') | sort -u)
    # A build configured without Google Benchmark or pugixml (the tsan lane)
    # leaves every benchmark program out.
    benchmarks=true
    grep -q "/CMakeFiles/xml_bench\.dir\$" "$list" 2>/dev/null || benchmarks=false
    for target in $targets; do
        [[ $target == *_bench ]] && ! $benchmarks && continue
        grep -q "/CMakeFiles/$target\.dir\$" "$list" 2>/dev/null || fail "CMake target $target is named but not in $build"
    done
fi

# The Java examples, each a whole program: compiled one by one.
examples=0
if [ -n "$javac" ]; then
    work=$(mktemp -d /tmp/check-docs.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    for doc in "${docs[@]}"; do
        awk -v dir="$work" -v doc="$(basename "$doc" .md)" '
            /^```java/ { n++; file = dir "/" doc "-" n ".java"; inside = 1; next }
            inside && /^```/ { inside = 0; close(file); next }
            inside { print > file }' "$doc"
    done
    for block in "$work"/*.java; do
        [ -e "$block" ] || continue
        examples=$((examples + 1))
        name=$(sed -n 's/^public \(final \)\{0,1\}class \([A-Za-z0-9_]*\).*/\2/p' "$block" | head -n 1)
        if [ -z "$name" ]; then
            fail "$(basename "$block"): a Java example without a public class"
            continue
        fi
        out=${block%.java}
        mkdir -p "$out/classes"
        cp "$block" "$out/$name.java"
        "$javac" --release 17 -Xlint:all -Werror -encoding UTF-8 -cp "$classes" -d "$out/classes" "$out/$name.java" ||
            fail "$(basename "$block") ($name) does not compile"
    done
fi

[ -z "${help_dir:-}" ] || rm -rf "$help_dir"
[ "$(ls -A)" = "$top" ] || fail "the checks wrote into the checkout's top folder: $(comm -13 <(echo "$top") <(ls -A) | tr '\n' ' ')"

if [ "$faults" -gt 0 ]; then
    echo "docs: $faults fault(s)" >&2
    exit 1
fi
echo "docs: $checked_links links, $(wc -w <<<"$scripts") scripts, $(wc -w <<<"$targets") targets," \
    "$(wc -w <<<"$programs") programs, $examples Java examples checked"
