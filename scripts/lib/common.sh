# What the scripts under scripts/ share; sourced, not run. Each script sets
# `script` (its name in messages) and defines read_usage, which sets `usage`
# (its usage text), first.

# The checkout, in `root`, as `cd "$root" && pwd` names it (links on the way
# kept), from the root that the script set (its folder's "..") before it
# sourced this. A plain absolute path /.../scripts/.. is named as it is,
# without a subshell: the scripts run hundreds of times in their tests.
if [[ $root == /?*/scripts/.. && $root != *//* && $root != */./* && $root != */../*/.. &&
    $root != *$'\n'/scripts/.. && $- != *P* ]] && [ -d "${root%/..}" ]; then
    root=${root%/scripts/..}
else
    root=$(cd "$root" && pwd)
fi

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
    read_usage
    write_out "the usage" "$usage"
    exit 0
}

# Prints the usage when the one argument asks for it (--help or -h); one
# that asks for it among other arguments ends the script with exit status 2,
# before it installs or builds anything.
answer_help() {
    local arg
    for arg in "$@"; do
        case $arg in
        --help | -h)
            [ $# = 1 ] || refuse "$arg takes no other arguments (scripts/$script $arg prints the usage)"
            print_usage
            ;;
        esac
    done
}

# Ends the script with exit status 2 and one line on standard error,
# "<script>: <the text given>": a bad argument or environment value.
refuse() {
    echo "$script: $*" >&2
    exit 2
}

# Whether the text is a whole number from LOW to HIGH (at most 10 digits,
# leading zeros aside): whole_number TEXT LOW HIGH.
whole_number() {
    [[ $1 =~ ^0*([0-9]{1,10})$ ]] && [ $((10#${BASH_REMATCH[1]})) -ge "$2" ] && [ $((10#${BASH_REMATCH[1]})) -le "$3" ]
}

# Sets `jobs` from TARNELL_JOBS, or the default given (at most 4096), leading
# zeros dropped; a value that is no whole number from 1 to 4096 ends the
# script with exit status 2. The bound is make's: its job server writes one
# token less than the jobs into a pipe before it starts, and blocks for ever
# once the pipe is full; a pipe holds 64 KiB, but only one page (4096 bytes)
# once the user's pipes hold more than fs.pipe-user-pages-soft. (cmake
# --build takes up to 2147483647 jobs, ctest any number.)
read_jobs() {
    jobs=${TARNELL_JOBS:-$(($1 < 4096 ? $1 : 4096))}
    whole_number "$jobs" 1 4096 || refuse "TARNELL_JOBS takes a whole number of jobs from 1 to 4096, not '$jobs'"
    jobs=$((10#$jobs))
}

# Sets `ccache` from TARNELL_CCACHE: 1 (asked for), 0 (left out) or empty
# (unset: used when installed); another value ends the script with exit
# status 2.
read_ccache() {
    ccache=${TARNELL_CCACHE-}
    [[ $ccache =~ ^[01]?$ ]] || refuse "TARNELL_CCACHE takes 1 (use ccache) or 0 (do not), not '$ccache'"
}

# Refuses an argument that is none of the script's: an option (it begins
# with "-") or another argument.
refuse_unknown() {
    local kind=argument
    [[ $1 == -* ]] && kind=option
    refuse "unknown $kind '$1' (scripts/$script --help lists the options)"
}

# Sets `refused` to why the absolute path given cannot be trusted, as
# "<path> <reason>" for the path that fails (the one given, or a folder
# above it, in `refused_at`), empty when it can: when it and every folder
# above it can be changed by no one but the user and root. KIND tells what
# it must be:
#  build   a build folder: a folder of the user's own, writable by neither
#          its group nor others. Another user's, or one that another user
#          can write, or whose place another user can take by renaming a
#          folder above it, would let that user run code as the user (a
#          CMakeCache.txt naming a compiler launcher, say);
#  folder  a folder of the user's or root's, writable by neither its group
#          nor others;
#  file    a regular file of the user's or root's, writable by neither its
#          group nor others (/dev/null too, which holds nothing).
# A folder above it belongs to the user or to root, and is writable by its
# group or others only with the sticky bit (/tmp), which keeps others from
# renaming what is not theirs. What does not exist is checked as far as it
# does (a build folder is made and checked again, use_build_folder); for a
# folder or file, which another program makes, the folder it would be made
# in is writable by no one else at all, sticky bit or not, or another user
# could make it first. Links are not followed: a link on the way is
# refused (a build folder's path is one without links, realpath).
path_refusal() {
    local kind=$1 given=$2 path=$2 me uid mode type reason i=0
    local paths=() facts=()
    me=$EUID
    refused= refused_at=
    [ "$kind" != file ] || [ "$given" != /dev/null ] || [ ! -c /dev/null ] || return 0
    if [[ $given != /* ]]; then
        refused="$given is not an absolute path" refused_at=$given
        return 1
    fi
    # The paths that exist, from the one given up to /, and one line of
    # facts for each from a single stat (owner, mode, type).
    while :; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            paths+=("$path")
        fi
        [ "$path" = / ] && break
        path=${path%/*}
        path=${path:-/}
    done
    [ ${#paths[@]} = 0 ] && return 0
    # (exec: stat takes the subshell's place, under an inherited ERR trap too.)
    mapfile -t facts < <(exec stat -c '%u %a %F' -- "${paths[@]}" 2>/dev/null)
    for path in "${paths[@]}"; do
        reason=
        # (A path gone since it was found leaves a line out: none is trusted then.)
        if [ ${#facts[@]} != ${#paths[@]} ] || ! read -r uid mode type <<<"${facts[i]}"; then
            reason="cannot be examined"
        elif [ "$path" = "$given" ]; then
            if [ "$kind" = file ] && [ "$type" != "regular file" ] && [ "$type" != "regular empty file" ]; then
                reason="is not a regular file"
            elif [ "$kind" != file ] && [ "$type" != directory ]; then
                reason="is not a folder"
            elif [ "$uid" != "$me" ] && { [ "$kind" = build ] || [ "$uid" != 0 ]; }; then
                reason="belongs to another user (uid $uid)"
            elif ((8#$mode & 8#002)); then
                reason="is writable by others"
            elif ((8#$mode & 8#020)); then
                reason="is writable by its group"
            fi
        elif [ "$type" != directory ]; then
            reason="is not a folder"
        elif [ "$uid" != "$me" ] && [ "$uid" != 0 ]; then
            reason="belongs to another user (uid $uid)"
        elif [ "$kind" != build ] && [ "$i" = 0 ] && ((8#$mode & 8#022)); then
            reason="is writable by $( ((8#$mode & 8#002)) && echo others || echo its group), who could make ${given##*/} there"
        elif ! ((8#$mode & 8#1000)); then
            if ((8#$mode & 8#002)); then
                reason="is writable by others without the sticky bit"
            elif ((8#$mode & 8#020)); then
                reason="is writable by its group without the sticky bit"
            fi
        fi
        if [ -n "$reason" ]; then
            refused="$path $reason" refused_at=$path
            return 1
        fi
        i=$((i + 1))
    done
}

# Ends the script with exit status 2, in one line on standard error, unless
# the build folder at the absolute path given (as far as it exists) and
# every folder above it can be changed by no one but the user and root
# (path_refusal).
trust_build_folder() {
    local refused
    path_refusal build "$1" && return 0
    echo "$script: build folder $1 refused: $refused (TARNELL_BUILD_ROOT sets the build root)" >&2
    exit 2
}

# The variables of the environment through which a build would run a
# program, or take code, headers, libraries or objects, from wherever they
# name, with no check of who may change it; root's environment may keep
# another user's (su without "-", sudo -E, a CI job's variables), and sudo
# removes none of these. ccache's settings that name a program it runs
# (prefix_command, prefix_command_cpp, compiler_check when a command,
# compiler, path), a store it takes objects from (remote_storage, by its
# old name too), files and folders it writes (log_file, stats_log,
# debug_dir) or the modes it gives the cache (umask); CMake's launchers,
# toolchain file and search paths, and <package>_ROOT of the packages the
# builds find (find_package runs the CMake code found there); the compilers and
# their flags (-B, -fplugin and the like name programs), dpkg-buildflags'
# changes to them; GCC's and clang's folders of programs, headers and
# libraries, the linker's run path written into what it links;
# pkg-config's program and folders; the JVM's options (-javaagent) and
# class path. Glob patterns.
build_variables=(CCACHE_PREFIX CCACHE_PREFIX_CPP CCACHE_COMPILERCHECK CCACHE_COMPILER CCACHE_CC CCACHE_PATH
    CCACHE_REMOTE_STORAGE CCACHE_SECONDARY_STORAGE CCACHE_LOGFILE CCACHE_STATSLOG CCACHE_DEBUGDIR CCACHE_UMASK
    'CMAKE_*_COMPILER_LAUNCHER' 'CMAKE_*_LINKER_LAUNCHER' CMAKE_TOOLCHAIN_FILE CMAKE_PREFIX_PATH
    CMAKE_PROGRAM_PATH CMAKE_LIBRARY_PATH CMAKE_INCLUDE_PATH CMAKE_FRAMEWORK_PATH CMAKE_APPBUNDLE_PATH
    Threads_ROOT THREADS_ROOT benchmark_ROOT BENCHMARK_ROOT pugixml_ROOT PUGIXML_ROOT Tarnell_ROOT
    CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS 'DEB_*FLAGS_*' COMPILER_PATH GCC_EXEC_PREFIX LIBRARY_PATH CPATH
    C_INCLUDE_PATH CPLUS_INCLUDE_PATH OBJC_INCLUDE_PATH LD_RUN_PATH PKG_CONFIG PKG_CONFIG_PATH
    PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR JAVA_TOOL_OPTIONS _JAVA_OPTIONS JDK_JAVA_OPTIONS CLASSPATH)

# Unsets each variable of the environment that build_variables names (a
# compiler_check of ccache's that names no command, and the project's own
# TARNELL_ variables, aside), saying which in one line after the script's
# name, before anything is built.
drop_build_variables() {
    local name pattern dropped=()
    for name in $(compgen -e); do
        [[ $name != TARNELL_* ]] || continue
        if [ "$name" = CCACHE_COMPILERCHECK ]; then
            [[ $CCACHE_COMPILERCHECK =~ ^(mtime|content|none|string:.*)$ ]] && continue
        fi
        for pattern in "${build_variables[@]}"; do
            # shellcheck disable=SC2053 # a glob pattern
            if [[ $name == $pattern ]]; then
                dropped+=("$name")
                unset "$name"
                break
            fi
        done
    done
    [ ${#dropped[@]} != 0 ] || return 0
    printf -v name '%s, ' "${dropped[@]}"
    say "$script: the builds do not take ${name%, } from the environment: through it they would run programs or take files that no check has passed (a setting of ccache's belongs in its configuration file, which is checked)"
}

# Sets `ccache_refused` to why the compiler cache ccache may not compile for
# the user (as one line's end), empty when it may: ccache runs what its
# configuration names (prefix_command, compiler_check, ...) before each
# compile, and its cache hands back objects that are linked as they are, so
# its cache folder and every configuration file it reads must be the user's
# or root's and changeable by no one else, nor the folders above them
# (path_refusal), and nothing in the cache folder may be another user's or
# writable by others (a loose umask leaves its subfolders group-writable).
# Which they are depends on CCACHE_DIR, CCACHE_CONFIGPATH, cache_dir in the
# system's configuration and the home folder: ccache names them itself
# (--show-stats --verbose, which reads them and runs nothing). The
# configuration in the cache folder is checked too, which a build reads
# that is given the cache folder by CCACHE_DIR (the packages'). Its folder
# of temporary files (temporary_dir: CCACHE_TEMPDIR, or the default
# XDG_RUNTIME_DIR gives), where it keeps what it compiles, and each remote
# storage its configuration names, from which it takes objects, are held
# to the cache folder's rule: a remote storage that is no folder of this
# machine cannot be, and is refused. (drop_build_variables takes
# ccache's other variables that name a program, a folder or a store.)
ccache_trust() {
    local report line cache= config= system= temporary= storage= refused refused_at what path url
    ccache_refused=
    if ! report=$(ccache --show-stats --verbose 2>/dev/null); then
        ccache_refused="ccache --show-stats --verbose failed"
        return 1
    fi
    while IFS= read -r line; do
        case $line in
        "Cache directory:"*) cache=${line#*:} ;;
        "Config file:"*) config=${line#*:} ;;
        "System config file:"*) system=${line#*:} ;;
        esac
    done <<<"$report"
    cache=${cache#"${cache%%[! ]*}"} config=${config#"${config%%[! ]*}"} system=${system#"${system%%[! ]*}"}
    if [ -z "$cache" ] || [ -z "$config" ]; then
        ccache_refused="ccache did not name its cache folder and configuration file (ccache --show-stats --verbose)"
        return 1
    fi
    if ! report=$(ccache --show-config 2>/dev/null); then
        ccache_refused="ccache --show-config failed"
        return 1
    fi
    while IFS= read -r line; do
        line=${line#*) }
        case $line in
        "temporary_dir = "*) temporary=${line#*= } ;;
        "remote_storage = "* | "secondary_storage = "*) storage=${line#*= } ;;
        esac
    done <<<"$report"
    local checks=("folder:its cache folder:$cache" "file:its configuration file:$config"
        "file:its configuration file:$cache/ccache.conf")
    # (No system configuration is named where CCACHE_CONFIGPATH names the one read.)
    [ -z "$system" ] || checks+=("file:its system configuration file:$system")
    [ -z "$temporary" ] || checks+=("folder:its temporary folder:$temporary")
    # Backends separated by spaces, each a URL with "|attribute=value" after it.
    for url in $storage; do
        url=${url%%|*}
        path=${url#file:}
        [[ $path != //* ]] || path=${path#//}
        if [[ $url != file:* || $path != /* ]]; then
            ccache_refused="its remote storage $url is no folder of this machine: it cannot be checked"
            return 1
        fi
        checks+=("folder:its remote storage:$path")
    done
    for line in "${checks[@]}"; do
        what=${line#*:}
        what=${what%%:*}
        path=${line#*:*:}
        if ! path_refusal "${line%%:*}" "$path"; then
            if [ "$refused_at" = "$path" ]; then
                ccache_refused="$what $refused"
            else
                ccache_refused="$what $path: $refused"
            fi
            return 1
        fi
        # What a folder holds: none of it another user's or writable by
        # others (a link's own mode is no matter).
        if [ "${line%%:*}" = folder ] && [ -d "$path" ]; then
            if ! refused=$(exec find "$path" -mindepth 1 \( \( ! -uid "$EUID" ! -uid 0 \) -o \
                \( ! -type l -perm /022 \) \) -printf '%p (uid %U, mode %m)' -quit 2>/dev/null); then
                ccache_refused="$what $path cannot be examined"
                return 1
            elif [ -n "$refused" ]; then
                ccache_refused="$what $path holds $refused: another user's, or writable by its group or others"
                return 1
            fi
        fi
    done
}

# Takes ccache's folders of compilers' names (/usr/lib/ccache), through
# which a build that names a compiler would run ccache, out of PATH.
path_without_ccache() {
    local entry entries kept=
    IFS=: read -r -a entries <<<"$PATH"
    for entry in "${entries[@]}"; do
        [[ ${entry%/} == */ccache ]] || kept+=${kept:+:}$entry
    done
    PATH=$kept
}

# Sets `resolved` to the path given as `realpath -m` writes it: absolute,
# without links, "." or ".." (which goes up from the folder before it) and
# without repeated slashes, what does not exist taken as it is. An absolute
# path none of whose parts is a link is worked out here, each part asked
# whether it is one; any other goes to realpath.
resolve_path() {
    local rest=$1 part
    resolved=
    if [[ $rest == /* ]]; then
        while [ -n "$rest" ]; do
            part=${rest%%/*}
            rest=${rest#"$part"}
            rest=${rest#/}
            case $part in
            '' | .) ;;
            ..) resolved=${resolved%/*} ;;
            *)
                resolved+=/$part
                if [ -L "$resolved" ]; then
                    resolved=$(realpath -m -- "$1")
                    return
                fi
                ;;
            esac
        done
        resolved=${resolved:-/}
    else
        resolved=$(realpath -m -- "$1")
    fi
}

# Sets `build` to the folder NAME under the build root (TARNELL_BUILD_ROOT,
# else the folder "build" of the checkout, which git ignores), made when
# missing, after trust_build_folder found it and the folders above it safe,
# before and after making it (a folder that another user made first in
# between is refused then). The umask is narrowed first so that nothing the
# script makes from here on, the folders and what the build writes, is
# writable by group or others.
use_build_folder() {
    local folder error
    resolve_path "${TARNELL_BUILD_ROOT:-$root/build}/$1"
    folder=$resolved
    umask go-w
    trust_build_folder "$folder"
    # (Redirected by exec, and without an ERR trap that a script's set -E
    # passes on, so that mkdir takes the subshell's place rather than
    # running in a process of its own; a failure is mkdir's either way.)
    if ! error=$(trap - ERR; exec 2>&1; mkdir -p -- "$folder"); then
        echo "$script: build folder $folder cannot be made: ${error##*: }" \
            "(TARNELL_BUILD_ROOT sets the build root)" >&2
        exit 2
    fi
    trust_build_folder "$folder"
    build=$folder
}

# Whether what the path names (links followed) is full: the character
# device 1:7 (the full device), or a regular file whose file system has no
# free block (for root, reserved ones count).
is_full() {
    local free=%a
    [ "$EUID" = 0 ] && free=%f
    [ -e "$1" ] || return 1
    # One stat, for the kind of file found (stat takes "-" for its standard
    # input, and finds no free blocks for it); it takes the subshell's place.
    if [ -c "$1" ] || [ "$1" = - ]; then
        [ "$(exec stat -L -c %F:%t:%T "$1" 2>/dev/null)" = "character special file:1:7" ]
    else
        [ -f "$1" ] && [ "$(exec stat -f -L -c "$free" "$1" 2>/dev/null)" = 0 ]
    fi
}

# Ends the script with exit status 2 when its standard output is closed,
# open for reading only or full (is_full), in one line on standard error,
# before anything is installed or built: the program it runs would only
# find the same. The descriptor's open mode is read from /proc (the "flags:"
# line of its fdinfo, in octal; its two low bits 0 for reading only), as a
# copy of descriptor 1 succeeds whatever its mode, and "-w /dev/stdout" asks
# about the file's permissions, not about the descriptor. Without /proc,
# only a closed one is found (by a copy, which fails then; ">&1" alone would
# not, being no copy at all). A full one is found by what the descriptor
# names.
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
    if is_full "/proc/$BASHPID/fd/1"; then
        echo "$script: standard output cannot be used: No space left on device" >&2
        exit 2
    fi
}

# Builds the targets given in the plain build, the folder "plain" of the
# build root (use_build_folder; `build` names it then): optimised, without
# sanitizers and without tests. The examples, cim-enum, the benchmarks and
# the documents' commands (through scripts/plain-build) share it, so the
# libraries are built once for all of them. Missing packages are installed
# first; what the installation and the build print goes to standard error,
# and a failure of either ends the script with exit status 4.
build_plain() {
    configure_plain
    build_targets "$@"
}

# The halves of build_plain: configure_plain installs what is missing and
# configures the plain build, build_targets builds the targets given there.
configure_plain() {
    use_build_folder plain
    "$root/scripts/install-deps" >&2 || exit 4
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNELL_SANITIZE=OFF \
        -DTARNELL_TESTS=OFF >&2 || exit 4
}
build_targets() {
    cmake --build "$build" -j "$jobs" --target "$@" >&2 || exit 4
}
