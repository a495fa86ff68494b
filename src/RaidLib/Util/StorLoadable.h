#ifndef STORLOADABLE_H
#define STORLOADABLE_H

// The check of a library that the legacy Java bridge loads as root by a
// path its caller names: the library, and every object the loader will map
// for it, only from where no other user can change what is loaded.

#include "RaidLib/Util/StorExport.h"

// The file a library path leads to, to be loaded as root, checked with all
// that the loader will map for it.
//
// The path is followed one name at a time as the loader follows it: every
// folder on the way, the folder of every link followed and the library's
// own folder are checked as the folders of the libraries' files are (the
// library's folder writable by its owner alone), a link is followed only
// when it belongs to root or the process's user, and the file must be a
// regular file of root or the process's user that neither group nor others
// may write. Its file, opened in its folder and checked again, is read
// (StorElfDynamicNames), not loaded.
//
// Then each library it needs, and each that those need, breadth first as
// the loader maps them, is looked for as the loader looks for it (glibc
// 2.36): a name the process has loaded already (the soname of a loaded
// object) or that this check has looked for already is taken as it is;
// otherwise the loader's folders in its order: for an object without
// DT_RUNPATH the DT_RPATH of the object, of the one that needed it and so
// on up to the library, then those of the objects the process has loaded;
// LD_LIBRARY_PATH as the process started with it; the object's DT_RUNPATH;
// the entries of /etc/ld.so.cache for the name; the system's folders.
// Below each folder the subfolders the loader tries first are looked in too
// where they exist: glibc-hwcaps/x86-64-v4, -v3 and -v2, then the legacy
// ones, which nest "tls", a platform and the hardware capabilities the
// loader counts ("tls/haswell/avx512_1/x86_64" on an Intel processor with
// AVX-512): every name the loader may use on an x86 processor, and the
// kernel's platform (AT_PLATFORM), in any order, as deep as the loader
// nests them. The check does not build for another architecture. Every folder searched up to the one the object is found in, and
// the object's file, pass the rule of the library's own; a missing folder
// passes where no other user may make it, and so does one whose way passes
// a file (ENOTDIR, which the loader passes over) where no other user may
// put a folder in its place. Where the loader's choice is not
// known here (the subfolders, the run paths of the objects loaded already,
// the cache) every candidate is checked and the search goes on. An object
// of another class or machine is passed over, as the loader passes over it.
//
// Refused, and said once naming the object and the reason: a folder or file
// that fails the rule; a file or folder that cannot be opened or looked at
// for any reason but its absence (a way through links longer than a path,
// too many links), which the loader might still open; a folder entry that
// is empty or relative (the current directory to the loader) or holds a
// token other than $ORIGIN (which stands for the object's folder); a needed
// name with a '/' or a token; a filter or auxiliary filter (DT_FILTER,
// DT_AUXILIARY), which this check does not follow; a file that cannot be
// read as ELF.
//
// True with the path without links into pResolvedOUT (PATH_MAX characters),
// which the loader then opens and takes its $ORIGIN from; false otherwise,
// with errno ENOENT when nothing is at the path, EPERM when refused, ENOMEM
// when the check ran out of memory.
STOR_EXPORT bool StorFindLoadable(const char* pPathIN, char* pResolvedOUT);

// Test seam: a function told each folder the check looks in for a library,
// once it has passed, as the check names it; null for none.
typedef void (*StorLoadableFolderWatch)(const char* pFolderIN);
STOR_EXPORT void StorSetLoadableFolderWatchForTest(StorLoadableFolderWatch watchIN);

#endif
