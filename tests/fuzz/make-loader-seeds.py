#!/usr/bin/env python3
"""Writes the seed corpora of the readers of the library check: small
libraries for ElfDynamicNamesFuzz (both ELF classes; needed names, run
paths, filters; a string table in a second loadable segment; no names at
all) and caches of where the system's libraries lie for LibraryCacheFuzz
(the input layout it reads: a library's name, a line end, the cache's
bytes; glibc's format alone and after the old one), into
seeds/ElfDynamicNamesFuzz and seeds/LibraryCacheFuzz beside this script, or
below the folder given as its argument."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
seeds = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "seeds")

DT_NULL, DT_NEEDED, DT_STRTAB, DT_STRSZ, DT_RPATH, DT_RUNPATH = 0, 1, 5, 10, 15, 29
DT_FILTER, DT_AUXILIARY = 0x7FFFFFFF, 0x7FFFFFFD
PT_LOAD, PT_DYNAMIC = 1, 2


def library(wide, names, second_segment=False):
    """A library of the class (wide: 64 bits) whose dynamic section holds the
    names, each (tag, text), its string table after the section, in a second
    loadable segment at 0x10000 when asked."""
    header_size, segment_size, entry_size = (64, 56, 16) if wide else (52, 32, 8)
    segments = 3 if second_segment else 2
    strings = b"\0"
    entries = []
    for tag, text in names:
        entries.append((tag, len(strings)))
        strings += text.encode() + b"\0"
    dynamic_at = header_size + segments * segment_size
    dynamic_size = (len(entries) + 3) * entry_size
    strings_at = dynamic_at + dynamic_size
    strings_address = 0x10000 if second_segment else strings_at
    entries += [(DT_STRTAB, strings_address), (DT_STRSZ, len(strings)), (DT_NULL, 0)]
    size = strings_at + len(strings)
    first_size = strings_at if second_segment else size
    loads = [(0, 0, first_size)] + ([(strings_at, strings_address, len(strings))] if second_segment else [])
    ident = b"\x7fELF" + bytes([2 if wide else 1, 1, 1]) + bytes(9)
    if wide:
        data = ident + struct.pack("<HHIQQQIHHHHHH", 3, 62, 1, 0, header_size, 0, 0, header_size,
                                   segment_size, segments, 0, 0, 0)
        for offset, address, length in loads:
            data += struct.pack("<IIQQQQQQ", PT_LOAD, 5, offset, address, address, length, length, 0x1000)
        data += struct.pack("<IIQQQQQQ", PT_DYNAMIC, 6, dynamic_at, dynamic_at, dynamic_at, dynamic_size,
                            dynamic_size, 8)
        data += b"".join(struct.pack("<qQ", tag, value) for tag, value in entries)
    else:
        data = ident + struct.pack("<HHIIIIIHHHHHH", 3, 3, 1, 0, header_size, 0, 0, header_size,
                                   segment_size, segments, 0, 0, 0)
        for offset, address, length in loads:
            data += struct.pack("<IIIIIIII", PT_LOAD, offset, address, address, length, length, 5, 0x1000)
        data += struct.pack("<IIIIIIII", PT_DYNAMIC, dynamic_at, dynamic_at, dynamic_at, dynamic_size,
                            dynamic_size, 6, 4)
        data += b"".join(struct.pack("<iI", tag, value) for tag, value in entries)
    assert len(data) == strings_at
    return data + strings


def cache(entries, old_entries=None):
    """glibc's cache of the entries, each (name, path), after the old format
    with so many entries when asked."""
    strings = b""
    offsets = []
    header_size, entry_size = 48, 24
    strings_at = header_size + len(entries) * entry_size
    for name, path in entries:
        key = strings_at + len(strings)
        strings += name.encode() + b"\0"
        value = strings_at + len(strings)
        strings += path.encode() + b"\0"
        offsets.append((key, value))
    data = b"glibc-ld.so.cache1.1" + struct.pack("<IIB3xI12x", len(entries), len(strings), 0, 0)
    for key, value in offsets:
        data += struct.pack("<iIIIQ", 0x0303, key, value, 0, 0)
    data += strings
    if old_entries is None:
        return data
    old = b"ld.so-1.7.0\0" + struct.pack("<I", old_entries) + bytes(12 * old_entries)
    return old + bytes(-len(old) % 8) + data


libraries = {
    "needed-runpath-64": library(True, [(DT_NEEDED, "libmid.so"), (DT_NEEDED, "libc.so.6"),
                                        (DT_RUNPATH, "$ORIGIN:$ORIGIN/../deps")]),
    "needed-rpath-32": library(False, [(DT_RPATH, "${ORIGIN}/../lib"), (DT_NEEDED, "libmid.so")]),
    "filters-64": library(True, [(DT_FILTER, "libfilter.so"), (DT_AUXILIARY, "$ORIGIN/../shared/libaux.so")]),
    "strings-in-a-second-segment-64": library(True, [(DT_NEEDED, "libleaf.so"), (DT_RUNPATH, "/opt/v/lib")],
                                              second_segment=True),
    "strings-in-a-second-segment-32": library(False, [(DT_NEEDED, "libleaf.so")], second_segment=True),
    "no-names-64": library(True, []),
}
system = [("libmid.so", "/usr/lib/x86_64-linux-gnu/libmid.so"), ("libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6"),
          ("libc.so.6", "/lib32/libc.so.6"), ("libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1")]
caches = {
    "new-format": ("libc.so.6", cache(system)),
    "after-the-old-format": ("libz.so.1", cache(system, old_entries=3)),
    "digits-by-value": ("libz.so.01", cache(system)),
    "empty": ("libmid.so", cache([])),
}

for target, files in (("ElfDynamicNamesFuzz", libraries),
                      ("LibraryCacheFuzz", {k: n.encode() + b"\n" + c for k, (n, c) in caches.items()})):
    out = os.path.join(seeds, target)
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
