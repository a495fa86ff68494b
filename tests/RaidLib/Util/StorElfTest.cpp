// The names of a library's dynamic section, read before the legacy Java
// bridge loads it (StorElfDynamicNames): from the libraries the linker
// makes, and from images of both classes written here, whole, cut short at
// every byte and with each fault of the file's offsets and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "RaidLib/Util/StorElf.h"
#include "support/TestUtil.h"

namespace {

typedef std::vector<std::pair<long, std::string>> Names;

// What the reader gave: whether it read the file, errno after it, and the
// names it told until the visitor stopped it (after `stopAfter` names).
struct Read {
    bool read = false;
    int error = 0;
    Names names;
    size_t stopAfter = SIZE_MAX;
};

bool collect(void* pContextIN, long tagIN, const char* pTextIN)
{
    Read& read = *static_cast<Read*>(pContextIN);
    read.names.emplace_back(tagIN, pTextIN);
    return read.names.size() < read.stopAfter;
}

Read readNames(const std::string& image, size_t stopAfter = SIZE_MAX)
{
    Read read;
    read.stopAfter = stopAfter;
    // A file in memory: the reader takes any regular file.
    const int fd = memfd_create("image.so", MFD_CLOEXEC);
    if (fd < 0 || write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
        ADD_FAILURE() << "the image cannot be written: " << strerror(errno);
        return read;
    }
    errno = 0;
    read.read = StorElfDynamicNames(fd, collect, &read);
    read.error = errno;
    close(fd);
    return read;
}

// What can be wrong with a file's layout, each alone.
enum class Fault {
    NONE,
    NOT_ELF,
    OTHER_BYTE_ORDER,
    HEADER_SIZE_OF_THE_OTHER_CLASS,
    HEADERS_BEYOND_THE_FILE,
    HEADERS_AT_AN_OFFSET_THAT_WRAPS,
    NO_DYNAMIC_SEGMENT,
    DYNAMIC_BEYOND_THE_LOADED_BYTES,
    LOADED_BYTES_BEYOND_THE_FILE,
    LOADED_BYTES_AT_AN_OFFSET_THAT_WRAPS,
    ENTRIES_WITHOUT_AN_END,
    NO_STRING_TABLE,
    STRING_TABLE_BEYOND_THE_LOADED_BYTES,
    NAME_BEYOND_THE_STRING_TABLE,
    NAME_WITHOUT_AN_END_IN_THE_STRING_TABLE,
};

template <class T> std::string bytesOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// An ELF image of the class in the host's byte order: the header, a
// loadable segment that maps the whole file at 0x10000, the dynamic
// segment over the entries (DT_STRTAB, DT_STRSZ, one per name, DT_NULL),
// and the string table after them; with the fault given.
template <class Ehdr, class Phdr, class Dyn> std::string elfImage(const Names& names, Fault fault)
{
    const uint64_t base = 0x10000;
    std::string strings(1, '\0');
    std::vector<Dyn> entries(2);
    for (const auto& name : names) {
        Dyn entry{};
        entry.d_tag = name.first;
        entry.d_un.d_val = strings.size();
        strings += name.second + '\0';
        entries.push_back(entry);
    }
    if (fault == Fault::NAME_BEYOND_THE_STRING_TABLE)
        entries.back().d_un.d_val = strings.size();
    if (fault != Fault::ENTRIES_WITHOUT_AN_END)
        entries.push_back(Dyn{});
    const size_t dynamicAt = sizeof(Ehdr) + 2 * sizeof(Phdr);
    const size_t stringsAt = dynamicAt + entries.size() * sizeof(Dyn);
    const size_t size = stringsAt + strings.size();
    entries[0].d_tag = fault == Fault::NO_STRING_TABLE ? DT_DEBUG : DT_STRTAB;
    entries[0].d_un.d_ptr = base + stringsAt;
    entries[1].d_tag = DT_STRSZ;
    entries[1].d_un.d_val = strings.size() + (fault == Fault::STRING_TABLE_BEYOND_THE_LOADED_BYTES) -
                            (fault == Fault::NAME_WITHOUT_AN_END_IN_THE_STRING_TABLE);

    Ehdr header{};
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) == (fault != Fault::OTHER_BYTE_ORDER)
                                  ? ELFDATA2LSB
                                  : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    if (fault == Fault::NOT_ELF)
        header.e_ident[EI_MAG1] = 'e';
    header.e_type = ET_DYN;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Ehdr);
    header.e_phoff = fault == Fault::HEADERS_AT_AN_OFFSET_THAT_WRAPS ? ~decltype(header.e_phoff){0} - 8 : sizeof(Ehdr);
    header.e_phentsize = fault != Fault::HEADER_SIZE_OF_THE_OTHER_CLASS ? sizeof(Phdr)
                         : sizeof(Phdr) == sizeof(Elf64_Phdr)           ? sizeof(Elf32_Phdr)
                                                                        : sizeof(Elf64_Phdr);
    header.e_phnum = fault == Fault::HEADERS_BEYOND_THE_FILE ? 0xffff : 2;

    Phdr load{};
    load.p_type = PT_LOAD;
    load.p_offset = fault == Fault::LOADED_BYTES_AT_AN_OFFSET_THAT_WRAPS ? ~decltype(load.p_offset){0} - 8 : 0;
    load.p_vaddr = base;
    load.p_filesz = load.p_memsz = size + (fault == Fault::LOADED_BYTES_BEYOND_THE_FILE);
    Phdr dynamic{};
    dynamic.p_type = fault == Fault::NO_DYNAMIC_SEGMENT ? PT_NOTE : PT_DYNAMIC;
    dynamic.p_offset = dynamicAt;
    dynamic.p_vaddr = base + dynamicAt + (fault == Fault::DYNAMIC_BEYOND_THE_LOADED_BYTES ? size : 0);
    dynamic.p_filesz = dynamic.p_memsz = entries.size() * sizeof(Dyn);

    std::string image = bytesOf(header) + bytesOf(load) + bytesOf(dynamic);
    for (const Dyn& entry : entries)
        image += bytesOf(entry);
    return image + strings;
}

const Names NAMES = {
    {DT_NEEDED, "libdll_origin_dependency.so"},
    {DT_RUNPATH, "$ORIGIN/../deps:/opt/vendor/lib"},
    {DT_NEEDED, "libc.so.6"},
    {DT_RPATH, "/usr/lib/vendor"},
    {DT_AUXILIARY, "libaux.so"},
    {DT_FILTER, "libfilter.so"},
};

// The checks of both classes, each over its own image.
template <class Ehdr, class Phdr, class Dyn> void checkClass()
{
    const std::string image = elfImage<Ehdr, Phdr, Dyn>(NAMES, Fault::NONE);
    const Read whole = readNames(image);
    EXPECT_TRUE(whole.read);
    EXPECT_EQ(whole.names, NAMES);
    // The visitor stops it: no more names, and not malformed.
    const Read stopped = readNames(image, 2);
    EXPECT_FALSE(stopped.read);
    EXPECT_NE(stopped.error, ENOEXEC);
    EXPECT_EQ(stopped.names, Names(NAMES.begin(), NAMES.begin() + 2));
    // Cut short anywhere, the loadable segment reaches past the file.
    for (size_t length = 0; length < image.size(); ++length) {
        const Read cut = readNames(image.substr(0, length));
        ASSERT_FALSE(cut.read) << "cut at " << length;
        ASSERT_EQ(cut.error, ENOEXEC) << "cut at " << length;
    }
    const struct {
        Fault fault;
        const char* name;
    } faults[] = {
        {Fault::NOT_ELF, "not ELF"},
        {Fault::OTHER_BYTE_ORDER, "the other byte order"},
        {Fault::HEADER_SIZE_OF_THE_OTHER_CLASS, "program headers of the other class's size"},
        {Fault::HEADERS_BEYOND_THE_FILE, "program headers beyond the file"},
        {Fault::HEADERS_AT_AN_OFFSET_THAT_WRAPS, "program headers at an offset that wraps"},
        {Fault::NO_DYNAMIC_SEGMENT, "no dynamic segment"},
        {Fault::DYNAMIC_BEYOND_THE_LOADED_BYTES, "the dynamic segment beyond the loaded bytes"},
        {Fault::LOADED_BYTES_BEYOND_THE_FILE, "loaded bytes beyond the file"},
        {Fault::LOADED_BYTES_AT_AN_OFFSET_THAT_WRAPS, "loaded bytes at an offset that wraps"},
        {Fault::ENTRIES_WITHOUT_AN_END, "entries without DT_NULL"},
        {Fault::NO_STRING_TABLE, "no DT_STRTAB"},
        {Fault::STRING_TABLE_BEYOND_THE_LOADED_BYTES, "the string table beyond the loaded bytes"},
        {Fault::NAME_BEYOND_THE_STRING_TABLE, "a name beyond the string table"},
        {Fault::NAME_WITHOUT_AN_END_IN_THE_STRING_TABLE, "a name without its end in the string table"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        const Read read = readNames(elfImage<Ehdr, Phdr, Dyn>(NAMES, f.fault));
        EXPECT_FALSE(read.read);
        EXPECT_EQ(read.error, ENOEXEC);
        // A name told before the fault was found is one of the file's own.
        for (const auto& name : read.names)
            EXPECT_NE(std::find(NAMES.begin(), NAMES.end(), name), NAMES.end()) << name.second;
    }
}

} // namespace

// An image of either class is read as the loader maps it, whatever the
// class of the reader's own build; one cut short or with any offset or
// size outside the file, the loaded bytes or the string table is not, and
// no byte outside the file is read (the sanitizers would tell).
TEST(StorElf, ReadsTheNamesOfBothClassesAndRefusesAMalformedImage)
{
    {
        SCOPED_TRACE("ELFCLASS64");
        checkClass<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>();
    }
    {
        SCOPED_TRACE("ELFCLASS32");
        checkClass<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>();
    }
}

// The libraries the linker makes, of this build's class: their run paths,
// new (DT_RUNPATH) and old (DT_RPATH), and what they need, as the linker
// was given them (tests/storagedll/library_path.cmake).
TEST(StorElf, ReadsTheRunPathsAndNeedsOfBuiltLibraries)
{
    const struct {
        const char* variant;
        // The run path's tag and how it ends (the build may put a folder of
        // its own first); 0 for a library given none.
        long tag;
        const char* runPathEnd;
        const char* needed;
    } cases[] = {
        {"runpath", DT_RUNPATH, "$ORIGIN/../gone:$ORIGIN/../deps", "libdll_origin_dependency.so"},
        {"rpath", DT_RPATH, "${ORIGIN}/../deps", "libdll_origin_dependency.so"},
        {"by_path", 0, "", "deps/libdll_origin_dependency.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const Read read =
            readNames(testsupport::readFile(std::string(DLL_ORIGIN_VARIANTS "/libdll_origin_") + c.variant + ".so"));
        EXPECT_TRUE(read.read);
        std::vector<std::string> runPaths;
        for (const auto& name : read.names)
            if (name.first == DT_RUNPATH || name.first == DT_RPATH)
                runPaths.push_back(name.second);
        if (c.tag) {
            for (const auto& name : read.names)
                EXPECT_TRUE(name.first == DT_NEEDED || name.first == c.tag) << name.second;
            ASSERT_EQ(runPaths.size(), 1u);
            const std::string end = c.runPathEnd;
            EXPECT_EQ(runPaths[0].substr(runPaths[0].size() - std::min(runPaths[0].size(), end.size())), end);
        }
        EXPECT_NE(std::find(read.names.begin(), read.names.end(), Names::value_type(DT_NEEDED, c.needed)),
                  read.names.end());
    }
}
