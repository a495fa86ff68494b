#ifndef STORELF_H
#define STORELF_H

// The names in a shared library's dynamic section that lead the loader to
// other files: its run paths, the libraries it needs and its filters. The
// legacy Java bridge reads them before it loads a library as root
// (StorFindLoadable).

#include "RaidLib/Util/StorExport.h"

// Told each name, with its tag (DT_RUNPATH, DT_RPATH, DT_NEEDED, DT_FILTER
// or DT_AUXILIARY of <elf.h>) and text; false stops the reading.
typedef bool (*StorElfNameVisitor)(void* pContextIN, long tagIN, const char* pTextIN);

// Reads the dynamic section of the ELF file open at the descriptor (either
// class, in the host's byte order) where the loader finds it: through the
// program headers, the section and its string table where the loadable
// segments put them. The file is another user's input until it is checked:
// it is read with pread into buffers of fixed size, every offset and size
// checked against the file's size first. Each DT_RUNPATH, DT_RPATH,
// DT_NEEDED, DT_FILTER and DT_AUXILIARY name goes to the visitor in the
// order of the entries. False
// when the visitor stops it, and, with errno ENOEXEC, for a file the loader
// could not take as read here: not ELF, another byte order, not one dynamic
// section, a dynamic section or string table outside the loadable
// segments' bytes of the file, entries without an end, a name not ended
// within the string table or PATH_MAX bytes.
STOR_EXPORT bool StorElfDynamicNames(int fdIN, StorElfNameVisitor visitIN, void* pContextIN);

// Whether the file open at the descriptor is ELF of this process's class
// and machine. The loader passes over a library of another class or
// machine that it finds where it searches, and looks on; it loads none.
STOR_EXPORT bool StorElfForThisProcess(int fdIN);

#endif
