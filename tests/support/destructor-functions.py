#!/usr/bin/env python3
"""destructor-functions.py LIBRARY: prints the destructor functions of the
library's own, one a line: the functions its .fini_array names, which the
loader runs at dlclose and at every exit(), but for the toolchain's
(__do_global_dtors_aux, crtstuff's, first by link order) and the
sanitizers' module destructors. A function the symbol table does not name
is printed by its address."""
import re
import subprocess
import sys

TOOLCHAIN = {"__do_global_dtors_aux", "asan.module_dtor", "tsan.module_dtor", "msan.module_dtor"}


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def main(lib):
    sections = run("readelf", "-SW", lib)
    # [Nr] Name Type Address Off Size ...
    found = re.search(r"\s\.fini_array\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s", sections)
    if not found:
        return
    address, offset, size = (int(g, 16) for g in found.groups())
    word = 8 if "ELF64" in run("readelf", "-hW", lib) else 4
    with open(lib, "rb") as f:
        f.seek(offset)
        data = f.read(size)
    entries = [int.from_bytes(data[i:i + word], "little") for i in range(0, size, word)]
    # A position-independent library of RELA relocations keeps the addresses
    # in their addends, its words left zero (REL keeps them in the words).
    for line in run("readelf", "-rW", lib).splitlines():
        fields = line.split()
        if len(fields) >= 4 and "RELATIVE" in fields[2] and re.fullmatch(r"[0-9a-f]+", fields[0]):
            at = int(fields[0], 16) - address
            if 0 <= at < size and at % word == 0 and re.fullmatch(r"[0-9a-f]+", fields[3]):
                entries[at // word] = int(fields[3], 16)
    names = {}
    for line in run("nm", "--defined-only", lib).splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[1] in "tTW":
            names.setdefault(int(fields[0], 16), fields[2])
    for index, entry in enumerate(entries):
        name = names.get(entry)
        if name in TOOLCHAIN or (name is None and index == 0):
            continue
        print(run("c++filt", name).strip() if name else hex(entry))


if __name__ == "__main__":
    main(sys.argv[1])
