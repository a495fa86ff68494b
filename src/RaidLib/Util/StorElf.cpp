/*
 * Pulls the loader-relevant names out of an ELF file without mapping or loading it, and tests
 * whether such a file fits the running process. StorElfDynamicNames checks the identification
 * bytes, then picks the reader for the file's class. That reader finds the dynamic section through
 * the program headers, walks the entries once for the string table and once more to hand each name
 * to the visitor. Reads go through readElfAt, which holds them to the size taken from fstat at the
 * start.
 */
#include "RaidLib/Util/StorElf.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned char ELF_HOST_BYTE_ORDER = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
const unsigned char ELF_HOST_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if defined(__x86_64__)
const uint16_t ELF_HOST_MACHINE = EM_X86_64;
#elif defined(__i386__)
const uint16_t ELF_HOST_MACHINE = EM_386;
#elif defined(__aarch64__)
const uint16_t ELF_HOST_MACHINE = EM_AARCH64;
#else
#error "the machine of the libraries this process loads is not known here"
#endif

// The dynamic entries read at a time.
const size_t ELF_ENTRIES_AT_ONCE = 64;

// The descriptor is borrowed: nothing here closes it. The size is the bound for every offset and
// length check, so it must come from fstat on the same descriptor.
struct ElfFile {
    int fd;
    uint64_t size;
};

// Reads the bytes at the offset; false unless all of them lie in the file.
bool readElfAt(const ElfFile& file, uint64_t offset, void* out, size_t length)
{
    // Subtracting, instead of adding offset and length, keeps huge values from wrapping round.
    // With size 100, offset 90 and length 20, 20 > 10 refuses the read.
    if (offset > file.size || length > file.size - offset)
        return false;
    char* to = static_cast<char*>(out);
    while (length > 0) {
        // pread leaves the descriptor's file position as it was, and may return fewer bytes than
        // asked, hence the loop.
        const ssize_t n = pread(file.fd, to, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after fstat; going on
        // would loop forever.
        if (n <= 0)
            return false;
        to += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

// How the reading of a file ended.
enum ElfReading { ELF_READ, ELF_STOPPED, ELF_MALFORMED };

// The two ELF classes lay out their structures differently, so the header, segment and entry types
// are parameters. names fills header, dynamicOffset and dynamicEntries, in that order, and the
// private helpers depend on them.
template <class Ehdr, class Phdr, class Dyn> class ElfReader {
public:
    explicit ElfReader(const ElfFile& fileIN) : file(fileIN) {}

    ElfReading names(StorElfNameVisitor visit, void* context)
    {
        // The program headers lie in the file, of the size of this class.
        if (!readElfAt(file, 0, &header, sizeof header) || header.e_phentsize != sizeof(Phdr) ||
            header.e_phoff > file.size || uint64_t{header.e_phnum} * sizeof(Phdr) > file.size - header.e_phoff)
            return ELF_MALFORMED;
        Phdr dynamic{};
        int dynamics = 0;
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Phdr segment;
            if (!segmentAt(i, segment))
                return ELF_MALFORMED;
            if (segment.p_type == PT_DYNAMIC) {
                dynamic = segment;
                ++dynamics;
            }
        }
        // dynamicOffset must be set before forEachEntry runs, since that reads from it.
        if (dynamics != 1 || !offsetOf(dynamic.p_vaddr, dynamic.p_filesz, dynamicOffset))
            return ELF_MALFORMED;
        // A partial entry at the end is dropped: 40 bytes of 16-byte entries give 2.
        dynamicEntries = dynamic.p_filesz / sizeof(Dyn);
        // First the string table (the last DT_STRTAB and DT_STRSZ, as the
        // loader takes them) and the end; then the names in it.
        bool hasTable = false, hasSize = false, named = false;
        uint64_t table = 0, tableSize = 0;
        // This callback never stops the walk, so false can only mean a missing DT_NULL or a failed
        // read.
        const bool ended = forEachEntry([&](const Dyn& entry) {
            if (entry.d_tag == DT_STRTAB) {
                table = entry.d_un.d_ptr;
                hasTable = true;
            } else if (entry.d_tag == DT_STRSZ) {
                tableSize = entry.d_un.d_val;
                hasSize = true;
            } else if (isName(entry)) {
                named = true;
            }
            return true;
        });
        if (!ended)
            return ELF_MALFORMED;
        // Without names the string table is not needed, so its absence is no error and the visitor
        // is not called.
        if (!named)
            return ELF_READ;
        uint64_t tableOffset = 0;
        if (!hasTable || !hasSize || !offsetOf(table, tableSize, tableOffset))
            return ELF_MALFORMED;
        ElfReading reading = ELF_READ;
        // The walk's own result does not tell a stop from an end, so the outcome travels in
        // reading.
        forEachEntry([&](const Dyn& entry) {
            if (!isName(entry))
                return true;
            char name[PATH_MAX];
            const uint64_t at = entry.d_un.d_val;
            // Reads no further than the table's end or the buffer: in a table of 100 bytes, a name
            // at 90 gets 10. The subtraction is reached only when at is below tableSize.
            const size_t length = at < tableSize && tableSize - at < sizeof name ? static_cast<size_t>(tableSize - at)
                                                                                 : sizeof name;
            // The terminator must lie within the bytes read, or the visitor would run past the
            // buffer.
            if (at >= tableSize || !readElfAt(file, tableOffset + at, name, length) || !memchr(name, '\0', length))
                reading = ELF_MALFORMED;
            else if (!visit(context, static_cast<long>(entry.d_tag), name))
                reading = ELF_STOPPED;
            return reading == ELF_READ;
        });
        return reading;
    }

private:
    static bool isName(const Dyn& entry)
    {
        return entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH || entry.d_tag == DT_NEEDED ||
               entry.d_tag == DT_FILTER || entry.d_tag == DT_AUXILIARY;
    }

    bool segmentAt(unsigned index, Phdr& segment) const
    {
        return readElfAt(file, header.e_phoff + uint64_t{index} * sizeof(Phdr), &segment, sizeof segment);
    }

    // The offset in the file of the bytes the loader maps at [address,
    // address + length): in the last loadable segment whose bytes from the
    // file hold them all (a later segment is mapped over an earlier one).
    bool offsetOf(uint64_t address, uint64_t length, uint64_t& offset) const
    {
        // The loop does not stop at a match, so a later segment replaces an earlier one. For
        // p_vaddr 0x2000, p_offset 0x1000 and p_filesz 0x500, address 0x2100 with length 0x80
        // gives into 0x100 and offset 0x1100.
        bool found = false;
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Phdr segment;
            if (!segmentAt(i, segment))
                return false;
            if (segment.p_type != PT_LOAD || segment.p_offset > file.size ||
                segment.p_filesz > file.size - segment.p_offset || address < segment.p_vaddr)
                continue;
            const uint64_t into = address - segment.p_vaddr;
            // The first test keeps the subtraction in the second from wrapping.
            if (into <= segment.p_filesz && length <= segment.p_filesz - into) {
                offset = segment.p_offset + into;
                found = true;
            }
        }
        return found;
    }

    // Calls take with each entry up to DT_NULL while it answers true; false
    // when the entries have no DT_NULL or cannot be read.
    template <class Take> bool forEachEntry(Take take) const
    {
        Dyn entries[ELF_ENTRIES_AT_ONCE];
        // Batches bound the stack use whatever the section's size: 130 entries are read as 64, 64
        // and 2.
        for (uint64_t first = 0; first < dynamicEntries; first += ELF_ENTRIES_AT_ONCE) {
            const size_t count = static_cast<size_t>(
                dynamicEntries - first < ELF_ENTRIES_AT_ONCE ? dynamicEntries - first : ELF_ENTRIES_AT_ONCE);
            if (!readElfAt(file, dynamicOffset + first * sizeof(Dyn), entries, count * sizeof(Dyn)))
                return false;
            // A stop asked for by take also returns true, the same as reaching DT_NULL.
            for (size_t i = 0; i < count; ++i)
                if (entries[i].d_tag == DT_NULL || !take(entries[i]))
                    return true;
        }
        return false;
    }

    const ElfFile file;
    Ehdr header{};
    uint64_t dynamicOffset = 0;
    uint64_t dynamicEntries = 0;
};

} // namespace

bool StorElfDynamicNames(int fdIN, StorElfNameVisitor visitIN, void* pContextIN)
{
    struct stat st;
    unsigned char ident[EI_NIDENT];
    ElfReading reading = ELF_MALFORMED;
    // A null visitor or anything but a regular file leaves reading at ELF_MALFORMED, and so ends
    // in ENOEXEC.
    if (visitIN && fstat(fdIN, &st) == 0 && S_ISREG(st.st_mode)) {
        const ElfFile file{fdIN, static_cast<uint64_t>(st.st_size)};
        if (readElfAt(file, 0, ident, sizeof ident) && memcmp(ident, ELFMAG, SELFMAG) == 0 &&
            ident[EI_DATA] == ELF_HOST_BYTE_ORDER && ident[EI_VERSION] == EV_CURRENT) {
            if (ident[EI_CLASS] == ELFCLASS64)
                reading = ElfReader<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file).names(visitIN, pContextIN);
            else if (ident[EI_CLASS] == ELFCLASS32)
                reading = ElfReader<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file).names(visitIN, pContextIN);
        }
    }
    // A stop by the visitor also returns false, but does not set ENOEXEC.
    if (reading == ELF_MALFORMED)
        errno = ENOEXEC;
    return reading == ELF_READ;
}

bool StorElfForThisProcess(int fdIN)
{
    struct stat st;
    // e_ident, e_type, then e_machine, at the same offsets in either class.
    unsigned char start[EI_NIDENT + 2 * sizeof(uint16_t)];
    if (fstat(fdIN, &st) != 0 || !S_ISREG(st.st_mode) ||
        !readElfAt(ElfFile{fdIN, static_cast<uint64_t>(st.st_size)}, 0, start, sizeof start))
        return false;
    // e_machine sits at byte 18, after 16 identification bytes and the two of e_type. It is copied
    // out because the byte buffer need not be aligned, and its value counts only if the byte order
    // test below passes too.
    uint16_t machine;
    memcpy(&machine, start + EI_NIDENT + sizeof(uint16_t), sizeof machine);
    return memcmp(start, ELFMAG, SELFMAG) == 0 && start[EI_CLASS] == ELF_HOST_CLASS &&
           start[EI_DATA] == ELF_HOST_BYTE_ORDER && machine == ELF_HOST_MACHINE;
}
