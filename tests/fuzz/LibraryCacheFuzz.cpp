// libFuzzer target: arbitrary bytes as the system's cache of where its
// libraries lie (/etc/ld.so.cache), read for a library's name as the check
// of a library to load reads it (StorCachedLibraryPaths). The input is the
// name, up to the first line end, then the cache's bytes, copied into a
// block of exactly their size. Every path the reader gives must be a text
// that ends within the cache's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ExactCopy.h"
#include "RaidLib/Util/StorLibraryCache.h"

namespace {

volatile size_t gSink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = static_cast<const uint8_t*>(memchr(data, '\n', size));
    if (!end)
        return 0;
    const std::string name(reinterpret_cast<const char*>(data), static_cast<size_t>(end - data));
    const ExactCopy cache(end + 1, size - static_cast<size_t>(end + 1 - data));
    if (!cache.text())
        return 0;
    std::vector<std::string> paths;
    size_t length = 0;
    if (StorCachedLibraryPaths(cache.text(), cache.size(), name.c_str(), paths))
        for (const std::string& path : paths) {
            if (path.size() >= cache.size())
                __builtin_trap();
            length += path.size();
        }
    gSink = length;
    return 0;
}
