#ifndef STORLOADEDFOLDER_H
#define STORLOADEDFOLDER_H

// The folder of a loaded shared library, from what the loader keeps of it
// (dladdr1 and its link map): the name the loader opened the library by, up
// to and including its last '/'. Any folder name works, a newline in it too
// ("/proc/self/maps" writes one as "\012"). A library that the loader opened
// by a relative name (a relative path given to dlopen, a relative folder of
// the library path) is found there from the current directory of that
// moment: such a library asks while it is being loaded, from its
// constructor or the initialisers of its statics, as the loader's own
// origin of it is reckoned (glibc's RTLD_DI_ORIGIN, which is not used: it
// writes past any fixed buffer, and crashes where the loader found no
// current directory).

#include <cstddef>

#include "RaidLib/Util/StorExport.h"

// Writes the folder of the shared library that holds the address, with its
// final '/', into `folder` (size bytes, ended by a NUL). False, with
// `folder` empty, when no shared library holds it (an address of the
// program itself, whose name the loader does not keep), when the current
// directory cannot be had for a relative name, or when the folder takes
// size bytes or more.
STOR_EXPORT bool StorLoadedFolder(const void* addressIN, char* folderOUT, size_t sizeIN);

#endif
