#!/bin/bash
# check-no-exit-handlers.sh LIBRARY: the library registers no exit handler
# and has no destructor function of its own (destructor-functions.py), which
# the loader's one exit handler runs at every exit().
# Its code has no call or jump to __cxa_atexit or atexit (a static with a
# destructor makes one), nor to __cxa_thread_atexit or
# __cxa_thread_atexit_impl (a thread_local with a destructor), through the
# PLT or not, and it imports none of them. Each site found is named with its
# function and, where the library has line tables, its source line. A process
# that ends with exit() from several threads at once is not safe once it
# holds many exit handlers, and a thread_local's destructor runs in exit()
# too, for the thread that calls it, so our libraries register none: a
# static or thread_local is trivially destructible, or made on first use and
# never destroyed.
set -euo pipefail
lib=$1
destructors=$(python3 "${0%/*}/destructor-functions.py" "$lib")
if [ -n "$destructors" ]; then
    echo "$lib runs destructor functions of its own at exit:"
    printf '%s\n' "$destructors" | sed 's/^/  /'
    exit 1
fi
functions='__cxa_atexit|atexit|__cxa_thread_atexit|__cxa_thread_atexit_impl'
# A symbol of one of them, versioned or not.
names="^($functions)(@|\$)"
# A call names its target through a symbol: an import's PLT stub, or a
# definition in the library's symbol tables. With none of the four names in
# either table, no call can reach them, and the disassembly (seconds for a
# sanitized library) would find nothing.
dynamic=$(nm -D "$lib")
own=$(nm "$lib" 2>/dev/null || true)
if printf '%s\n%s\n' "$dynamic" "$own" | awk -v names="$names" '$NF ~ names { found = 1 } END { exit found }'; then
    echo "$lib registers no exit handler"
    exit 0
fi
# Call sites: address and function, the PLT's own stubs left out.
sites=$(objdump -d --no-show-raw-insn "$lib" | awk -v call="(call|jmp)[ \t].*<($functions)(@[^>]*)?>" '
    /^Disassembly of section / { plt = ($4 ~ /^\.plt/) }
    /^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3) }
    !plt && $0 ~ call { sub(":", "", $1); print $1, fn }')
# Imports: the dynamic symbols without an address (nm's two columns).
imports=$(printf '%s\n' "$dynamic" | awk -v names="$names" 'NF == 2 && $NF ~ names { print $NF }')
if [ -z "$sites" ] && [ -z "$imports" ]; then
    echo "$lib registers no exit handler"
    exit 0
fi
echo "$lib registers exit handlers (call sites: $(printf '%s\n' "$sites" | grep -c . || true)):"
if [ -n "$sites" ]; then
    # One addr2line and one c++filt for all sites: source line, then function.
    paste -d' ' <(printf '%s\n' "$sites" | awk '{ print "0x" $1 }' | addr2line -e "$lib" | cut -d' ' -f1 |
        sed 's/^[?]*:[?0]*$/(no line)/') \
        <(printf '%s\n' "$sites" | awk '{ print $2 }' | c++filt | sed 's/^/in /') | sed 's/^/  /'
else
    echo "  imports $(echo $imports), but the scan finds no direct call to it"
fi
exit 1
