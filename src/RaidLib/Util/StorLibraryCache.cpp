#include "RaidLib/Util/StorLibraryCache.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

struct CacheHeader {
    char magic[20];
    uint32_t libraries;
    uint32_t stringsLength;
    uint8_t flags;
    uint8_t unused[3];
    uint32_t extension;
    uint32_t unused2[3];
};
static_assert(sizeof(CacheHeader) == 48, "the header of the cache");

struct CacheEntry {
    int32_t flags;
    uint32_t key;
    uint32_t value;
    uint32_t osVersion;
    uint64_t hwcap;
};
static_assert(sizeof(CacheEntry) == 24, "an entry of the cache");

// The old format's header, and each of its entries, of which only the count
// is read: the new format follows them, aligned to 8 bytes.
const size_t OLD_HEADER_SIZE = 16;
const size_t OLD_COUNT_AT = 12;
const size_t OLD_ENTRY_SIZE = 12;

// Whether a name of the cache stands for the name looked for as the loader
// compares them: runs of digits by their value, the rest byte by byte.
bool sameCacheName(const char* a, const char* b)
{
    for (;;) {
        const bool digitA = isdigit(static_cast<unsigned char>(*a)) != 0;
        const bool digitB = isdigit(static_cast<unsigned char>(*b)) != 0;
        if (digitA != digitB)
            return false;
        if (!digitA) {
            if (*a != *b)
                return false;
            if (!*a)
                return true;
            ++a;
            ++b;
            continue;
        }
        while (*a == '0' && isdigit(static_cast<unsigned char>(a[1])))
            ++a;
        while (*b == '0' && isdigit(static_cast<unsigned char>(b[1])))
            ++b;
        for (; isdigit(static_cast<unsigned char>(*a)) || isdigit(static_cast<unsigned char>(*b)); ++a, ++b)
            if (*a != *b)
                return false;
    }
}

// The text at an offset from the new format's start; null when it does not
// end within the bytes.
const char* cacheText(const char* cache, size_t size, size_t start, uint32_t offset)
{
    if (offset >= size - start)
        return nullptr;
    const char* text = cache + start + offset;
    return memchr(text, '\0', size - start - offset) ? text : nullptr;
}

} // namespace

bool StorCachedLibraryPaths(const char* pCacheIN, size_t sizeIN, const char* pNameIN,
                            std::vector<std::string>& pathsOUT)
{
    static const char oldMagic[] = "ld.so-1.7.0", newMagic[] = "glibc-ld.so.cache1.1";
    // Where the new format starts: past the old one's entries, if any.
    uint64_t start = 0;
    if (sizeIN >= sizeof oldMagic - 1 && memcmp(pCacheIN, oldMagic, sizeof oldMagic - 1) == 0) {
        uint32_t oldEntries = 0;
        if (sizeIN < OLD_HEADER_SIZE)
            return false;
        memcpy(&oldEntries, pCacheIN + OLD_COUNT_AT, sizeof oldEntries);
        start = (OLD_HEADER_SIZE + uint64_t{oldEntries} * OLD_ENTRY_SIZE + 7) & ~uint64_t{7};
    }
    CacheHeader header;
    if (start > sizeIN || sizeIN - start < sizeof header)
        return false;
    memcpy(&header, pCacheIN + start, sizeof header);
    const size_t entriesAt = static_cast<size_t>(start) + sizeof header;
    if (memcmp(header.magic, newMagic, sizeof header.magic) != 0 ||
        header.libraries > (sizeIN - entriesAt) / sizeof(CacheEntry))
        return false;
    for (uint32_t i = 0; i < header.libraries; ++i) {
        CacheEntry entry;
        memcpy(&entry, pCacheIN + entriesAt + size_t{i} * sizeof entry, sizeof entry);
        const char* key = cacheText(pCacheIN, sizeIN, static_cast<size_t>(start), entry.key);
        const char* value = cacheText(pCacheIN, sizeIN, static_cast<size_t>(start), entry.value);
        if (!key || !value)
            return false;
        if (sameCacheName(key, pNameIN))
            pathsOUT.push_back(value);
    }
    return true;
}
