// libFuzzer target: arbitrary bytes as a library file whose dynamic section
// the legacy Java bridge reads before it loads the library as root
// (StorElfDynamicNames), and whose class and machine it looks at
// (StorElfForThisProcess). The file is a memory file of exactly the input's
// bytes; the input's size, modulo 5, stops the visitor after that many names
// (0: never), so that a reading stopped half way is reached too. Every name
// told must be a text ended within PATH_MAX bytes with one of the five tags;
// a reading the visitor did not stop must end read, or failed with errno
// ENOEXEC.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include "RaidLib/Util/StorElf.h"

namespace {

volatile size_t gSink;

struct Visit {
    size_t names = 0;
    size_t stopAfter = 0;
    size_t length = 0;
};

bool takeName(void* pContextIN, long tagIN, const char* pTextIN)
{
    Visit& visit = *static_cast<Visit*>(pContextIN);
    if (tagIN != DT_NEEDED && tagIN != DT_RUNPATH && tagIN != DT_RPATH && tagIN != DT_FILTER &&
        tagIN != DT_AUXILIARY)
        __builtin_trap();
    const size_t length = strnlen(pTextIN, PATH_MAX);
    if (length >= PATH_MAX)
        __builtin_trap();
    visit.length += length;
    return ++visit.names != visit.stopAfter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One memory file for every input, cut to each input's bytes.
    static const int fd = memfd_create("library.so", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        __builtin_trap();
    Visit visit;
    visit.stopAfter = size % 5;
    errno = 0;
    const bool read = StorElfDynamicNames(fd, takeName, &visit);
    const bool stopped = visit.stopAfter != 0 && visit.names == visit.stopAfter;
    if ((read && stopped) || (!read && !stopped && errno != ENOEXEC))
        __builtin_trap();
    gSink = visit.length + StorElfForThisProcess(fd);
    return 0;
}
