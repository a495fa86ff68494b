#ifndef STORLIBRARYCACHE_H
#define STORLIBRARYCACHE_H

// The system's cache of where its libraries lie (/etc/ld.so.cache), read as
// the loader reads it, for the check of a library to load (StorLoadable.cpp).

#include <cstddef>
#include <string>
#include <vector>

// Within the core library (not exported).
//
// The paths the cache's bytes give for a library's name, each entry for the
// name in the cache's order, whatever its flags and hardware capabilities
// (the loader picks one by the processor). The format is glibc's
// ("glibc-ld.so.cache1.1", alone or after the old "ld.so-1.7.0"); a name of
// the cache stands for the name looked for as the loader compares them:
// runs of digits by their value, the rest byte by byte. The bytes are
// another user's input until checked: every offset is checked against them.
// False when they are not a cache the loader reads so (a header, an entry or
// a name beyond their end). std::bad_alloc when memory runs out.
bool StorCachedLibraryPaths(const char* pCacheIN, size_t sizeIN, const char* pNameIN,
                            std::vector<std::string>& pathsOUT);

#endif
