#include "RaidLib/Util/StorLoadable.h"

#include "RaidLib/Util/StorElf.h"
#include "RaidLib/Util/StorFileOpening.h"
#include "RaidLib/Util/StorFolderWalk.h"
#include "RaidLib/Util/StorLibraryCache.h"
#include "RaidLib/Util/StorSayOnce.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <initializer_list>
#include <link.h>
#include <new>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- where the loader looks (glibc 2.36, as `ld.so --help` lists it)

#if defined(__x86_64__)
// The system's folders, searched last.
constexpr std::initializer_list<const char*> SYSTEM_FOLDERS = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu",
                                                               "/lib", "/usr/lib"};
#elif defined(__i386__)
// The system's folders, searched last: those of a 32-bit system
// (i386-linux-gnu), and those of the 32-bit C library of a 64-bit one
// (lib32), of which a folder missing is passed over.
constexpr std::initializer_list<const char*> SYSTEM_FOLDERS = {
    "/lib/i386-linux-gnu", "/usr/lib/i386-linux-gnu", "/lib32", "/usr/lib32", "/lib", "/usr/lib"};
#else
#error "the folders the loader searches on this architecture are not known to the library check"
#endif
// The subfolders of glibc-hwcaps tried first below every folder, those of
// the levels whose instructions the processor has (a 32-bit process has
// none: looking in them too does no harm).
constexpr std::initializer_list<const char*> HWCAPS_LEVELS = {"x86-64-v4", "x86-64-v3", "x86-64-v2"};
// The platforms the loader names in place of the kernel's (AT_PLATFORM) on
// some processors, and the hardware capabilities it counts, of either
// class, as ldconfig lists them for both.
constexpr std::initializer_list<const char*> LEGACY_PLATFORMS = {"haswell", "xeon_phi", "i586", "i686"};
constexpr std::initializer_list<const char*> LEGACY_CAPABILITIES = {"sse2", "x86_64", "avx512_1"};
// The legacy subfolders the loader tries after glibc-hwcaps: "tls", the
// platform and each capability the processor has, nested in that order,
// every subset of them (on an Intel processor with AVX-512
// "tls/haswell/avx512_1/x86_64" first, then "tls/haswell/avx512_1", ...,
// "x86_64"). Which of them a processor gets is the loader's to know: each
// of those names, and the kernel's platform, is looked in below every
// folder, in any order, as deep as the loader nests them.
constexpr int LEGACY_DEPTH = 2 + static_cast<int>(LEGACY_CAPABILITIES.size());
// The system's cache of where its libraries lie, read before the system's
// folders.
const char* const LIBRARY_CACHE = "/etc/ld.so.cache";
// The objects one check follows at most.
const size_t MOST_OBJECTS = 256;

// A descriptor closed when it goes.
class HeldFd {
public:
    explicit HeldFd(int fdIN) : fd(fdIN) {}
    ~HeldFd()
    {
        if (fd >= 0)
            close(fd);
    }
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;
    int get() const { return fd; }
    int release()
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }

private:
    int fd;
};

// The folder of a path: "/" for "/x", "" for a name without one.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The length of the token $ORIGIN or ${ORIGIN} at the start of the text,
// as the loader reads it; 0 for none.
size_t originToken(const std::string& text, size_t at)
{
    static const char braced[] = "${ORIGIN}", plain[] = "$ORIGIN";
    if (text.compare(at, sizeof braced - 1, braced) == 0)
        return sizeof braced - 1;
    if (text.compare(at, sizeof plain - 1, plain) != 0)
        return 0;
    const size_t after = at + sizeof plain - 1;
    const unsigned char next = after < text.size() ? static_cast<unsigned char>(text[after]) : '\0';
    return isalnum(next) || next == '_' ? 0 : sizeof plain - 1;
}

// A folder entry of a run path or of LD_LIBRARY_PATH as the loader takes
// it, $ORIGIN put as the origin given (unknown when empty), trailing '/'
// left out; null, or what keeps the check from it.
const char* expandEntry(const std::string& entry, const std::string& origin, std::string& folderOUT)
{
    folderOUT.clear();
    for (size_t at = 0; at < entry.size();) {
        const size_t token = entry[at] == '$' ? originToken(entry, at) : 0;
        if (entry[at] == '$' && !token)
            return "a token other than $ORIGIN";
        if (token && origin.empty())
            return "$ORIGIN where the folder of the object is not known";
        folderOUT += token ? origin : entry.substr(at, 1);
        at += token ? token : 1;
    }
    // An empty entry is the current directory to the loader.
    if (folderOUT.empty() || folderOUT[0] != '/')
        return "a folder relative to the current directory";
    if (folderOUT.size() >= PATH_MAX)
        return "a folder too long";
    while (folderOUT.size() > 1 && folderOUT.back() == '/')
        folderOUT.pop_back();
    return nullptr;
}

// The folder of this process's program, the $ORIGIN of its LD_LIBRARY_PATH
// and run paths ("" when not known).
std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 && self[0] == '/' ? folderOf(std::string(self, static_cast<size_t>(length))) : std::string();
}

// LD_LIBRARY_PATH as the loader read it when the process started: its last
// definition in the environment the process started with, which
// /proc/self/environ shows; where /proc is missing, the environment as it
// is now. False when it is not set.
bool startingLibraryPath(std::string& pathOUT)
{
    const int fd = open("/proc/self/environ", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const char* now = getenv("LD_LIBRARY_PATH");
        pathOUT = now ? now : "";
        return now != nullptr;
    }
    HeldFd held(fd);
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buffer, static_cast<size_t>(n));
    }
    static const char key[] = "LD_LIBRARY_PATH=";
    bool found = false;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos)
            end = all.size();
        if (all.compare(at, sizeof key - 1, key) == 0) {
            pathOUT = all.substr(at + sizeof key - 1, end - at - (sizeof key - 1));
            found = true;
        }
        at = end + 1;
    }
    return found;
}

// ---- the check

// One object the loader will map for the library: the library first, then
// what it needs, in the order the loader maps them.
struct LoadObject {
    // The path the loader opens it by, and its folder, the object's $ORIGIN.
    std::string path;
    std::string origin;
    // The object whose need mapped it; -1 for the library.
    int loader = -1;
    std::vector<std::string> needed;
    // DT_RUNPATH and DT_RPATH (the last of each, as the loader takes them).
    std::string runPath, rPath;
    bool hasRunPath = false, hasRPath = false;
};

// An object the process has loaded already that has a DT_RPATH (and no
// DT_RUNPATH): its path, its folder and its run path, unless that could not
// be read where the loader mapped it.
struct LoadedRunPath {
    std::string object;
    std::string origin;
    std::string entries;
    bool readable;
};

// Whether the loader takes a library found in a folder: surely in a folder
// of its list; maybe where the processor decides (the subfolders), where it
// picks among entries (the cache), or where an object loaded before may or
// may not be on the way (its run path). A library it maybe takes is checked
// and the search goes on.
enum class Taken { SURELY, MAYBE };

// One search of a needed name: the object that needs it, what a refusal met
// in the search begins with, and whether the search has ended (a library
// found where the loader surely takes it).
struct Search {
    std::string name;
    size_t needer;
    std::string context;
    bool ended;
};

// How an opening of a file or folder ended: opened and checked; nothing
// there (errno ENOENT), which the loader passes over too; or refused, said.
enum class Look { OPENED, MISSING, REFUSED };

// The test seam: told each folder looked in.
std::atomic<StorLoadableFolderWatch> folderWatch{nullptr};

// The path of a name in the folder.
std::string pathBelow(const std::string& folder, const char* name)
{
    return (folder == "/" ? folder : folder + "/") + name;
}

class LoadCheck {
public:
    explicit LoadCheck(const char* libraryIN) : library(libraryIN) {}
    bool check(char* resolvedOUT);

    // StorElfNameVisitor of the object being read.
    static bool visitName(void* pContextIN, long tagIN, const char* pTextIN);
    // dl_iterate_phdr's callback: what the process has loaded.
    static int visitLoaded(struct dl_phdr_info* info, size_t size, void* data);

private:
    bool refuse(const std::string& text);
    bool refuseFile(const std::string& context, StorFileRefusal why, const char* way);
    Look notOpened(int error, const std::string& context);
    Look openFile(const char* pathIN, const std::string& context, std::string& wayOUT, std::string& resolvedOUT,
                  int& fdOUT);
    bool readObject(int fd, LoadObject& object, const std::string& context);
    bool takeName(long tag, const char* text);
    std::string contextOf(size_t index) const
    {
        return index == 0 ? std::string() : "it loads " + objects[index].path + "; ";
    }
    bool loadedByTheProcess(const std::string& name);
    bool search(const std::string& name, size_t needer);
    bool searchEntries(const std::string& entries, const char* separators, const std::string& origin, Taken taken,
                       const std::string& owner, const std::string& context, Search& s);
    bool searchFolder(const std::string& folder, Taken taken, Search& s);
    bool searchHwcaps(const std::string& folder, int fd, Search& s);
    bool searchLegacy(const std::string& folder, int fd, int levels, Search& s);
    bool searchWithSubfolders(const std::string& folder, bool hwcaps, int legacyLevels, Taken taken, Search& s);
    Look openSearched(const std::string& folder, Search& s, int& fdOUT);
    bool subfolderThere(int fd, const std::string& folder, const char* name, bool& thereOUT, Search& s);
    bool nothingThere(const std::string& folder, int error, Search& s);
    bool lookIn(const std::string& folder, int fd, Taken taken, Search& s);
    bool lookAt(const std::string& path, const std::string& origin, Taken taken, Search& s);
    bool searchCache(Search& s);
    bool takeLegacyNames();
    void takeLoaded(struct dl_phdr_info* info);

    // As the caller named it: what is said names it.
    const char* const library;
    std::vector<LoadObject> objects;
    // The names this check has looked for.
    std::vector<std::string> lookedFor;
    // What the process has loaded: the sonames, the run paths.
    bool loadedRead = false;
    bool loadedOutOfMemory = false;
    std::vector<std::string> loadedNames;
    std::vector<LoadedRunPath> loadedRunPaths;
    bool environmentRead = false;
    bool hasLibraryPath = false;
    std::string libraryPath;
    std::string programOrigin;
    bool cacheRead = false;
    std::string cache;
    // The names of the legacy subfolders: "tls", the platforms (the
    // kernel's too) and the capabilities.
    std::vector<const char*> legacyNames;
    // The object being read and what its refusals begin with.
    LoadObject* reading = nullptr;
    std::string readingContext;
    bool readRefused = false;
};

bool LoadCheck::refuse(const std::string& text)
{
    StorSayOnce(library, ("not used: " + text).c_str());
    errno = EPERM;
    return false;
}

bool LoadCheck::refuseFile(const std::string& context, StorFileRefusal why, const char* way)
{
    char words[2 * PATH_MAX + 128];
    StorRefusalWords(why, way, words, sizeof words);
    return refuse(context + words);
}

// A file that could not be opened: missing when nothing is there; else
// refused, said, since the loader may open what this check cannot (a way
// through links longer than a path it can hold).
Look LoadCheck::notOpened(int error, const std::string& context)
{
    if (error == ENOENT) {
        errno = ENOENT;
        return Look::MISSING;
    }
    refuse(context + "it cannot be opened (" + strerror(error) + ")");
    return Look::REFUSED;
}

// Follows the path to the file the loader opens at it, one name at a time
// as the loader follows it, and checks the way and the file: the file
// opened in its folder (fdOUT) and checked again on the descriptor, with the
// way walked to its folder and its path without links.
Look LoadCheck::openFile(const char* pathIN, const std::string& context, std::string& wayOUT,
                         std::string& resolvedOUT, int& fdOUT)
{
    char path[PATH_MAX];
    if (strlen(pathIN) >= sizeof path)
        return notOpened(ENAMETOOLONG, context);
    snprintf(path, sizeof path, "%s", pathIN);
    for (int links = 0; links <= STOR_LINKS_FOLLOWED; ++links) {
        char folderPath[PATH_MAX];
        const char* name = nullptr;
        if (!StorSplitPath(path, folderPath, &name))
            return notOpened(EISDIR, context);
        // The folder, and that of each link followed, as a folder of the
        // libraries' own files.
        StorFolderWalk walk;
        walk.way[0] = '\0';
        const bool reached = StorWalkToFolder(folderPath, walk);
        HeldFd folder(walk.fd);
        if (!reached) {
            if (walk.why != STOR_FILE_UNAVAILABLE) {
                refuseFile(context, walk.why, walk.way);
                return Look::REFUSED;
            }
            return notOpened(walk.error ? walk.error : EIO, context);
        }
        struct stat st;
        if (fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return notOpened(errno, context);
        // A link of root's or the user's is followed from its folder.
        if (S_ISLNK(st.st_mode) && StorOwnersOrRoots(st)) {
            char target[PATH_MAX];
            const ssize_t length = readlinkat(folder.get(), name, target, sizeof target - 1);
            if (length <= 0)
                return notOpened(length < 0 ? errno : EIO, context);
            target[length] = '\0';
            const int made = target[0] == '/' ? snprintf(path, sizeof path, "%s", target)
                                              : snprintf(path, sizeof path, "%s/%s", walk.way, target);
            if (made < 0 || static_cast<size_t>(made) >= sizeof path)
                return notOpened(ENAMETOOLONG, context);
            continue;
        }
        std::string named = walk.way;
        if (named.empty() || named.back() != '/')
            named += '/';
        named += name;
        StorFileRefusal why = STOR_FILE_ACCEPTED;
        if (S_ISLNK(st.st_mode))
            why = STOR_FOLDER_LINK;
        else if (!S_ISREG(st.st_mode))
            why = STOR_FILE_NOT_REGULAR;
        else if (!StorOwnersOrRoots(st))
            why = STOR_FILE_OTHER_OWNER;
        else if (StorOthersMayWrite(st))
            why = STOR_FILE_OTHERS_WRITE;
        if (why != STOR_FILE_ACCEPTED) {
            refuseFile(context, why, named.c_str());
            return Look::REFUSED;
        }
        // Checked again on what was opened, which the name may no longer
        // name.
        HeldFd file(openat(folder.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() < 0)
            return notOpened(errno, context);
        why = StorCheckTrustedFd(file.get(), st);
        if (why != STOR_FILE_ACCEPTED) {
            refuseFile(context, why, named.c_str());
            return Look::REFUSED;
        }
        if (named.size() >= PATH_MAX)
            return notOpened(ENAMETOOLONG, context);
        wayOUT = walk.way;
        resolvedOUT = named;
        fdOUT = file.release();
        return Look::OPENED;
    }
    return notOpened(ELOOP, context);
}

bool LoadCheck::visitName(void* pContextIN, long tagIN, const char* pTextIN)
{
    return static_cast<LoadCheck*>(pContextIN)->takeName(tagIN, pTextIN);
}

bool LoadCheck::takeName(long tag, const char* text)
{
    LoadObject& object = *reading;
    const std::string quoted = std::string(" (\"") + text + "\")";
    const char* refusal = nullptr;
    switch (tag) {
    case DT_NEEDED:
        // A name with a '/' is opened as a path (its tokens expanded), from
        // the current directory for a relative one, not looked for.
        if (strchr(text, '/'))
            refusal = "it needs a library by a path";
        else if (strchr(text, '$'))
            refusal = "it needs a library by a name with a token";
        else
            object.needed.push_back(text);
        break;
    case DT_RUNPATH:
        object.runPath = text;
        object.hasRunPath = true;
        break;
    case DT_RPATH:
        object.rPath = text;
        object.hasRPath = true;
        break;
    case DT_FILTER:
        refusal = "it is a filter, which is not checked";
        break;
    case DT_AUXILIARY:
        refusal = "it is an auxiliary filter, which is not checked";
        break;
    default:
        break;
    }
    if (!refusal)
        return true;
    readRefused = true;
    return refuse(readingContext + refusal + quoted);
}

// Reads the names of the object's dynamic section; a refusal is said, and so
// is a file that cannot be read as a library.
bool LoadCheck::readObject(int fd, LoadObject& object, const std::string& context)
{
    reading = &object;
    readingContext = context;
    readRefused = false;
    const bool read = StorElfDynamicNames(fd, visitName, this);
    reading = nullptr;
    if (!read && !readRefused)
        return refuse(context + "it is not an ELF library that can be read");
    return read;
}

int LoadCheck::visitLoaded(struct dl_phdr_info* info, size_t, void* data)
{
    LoadCheck& check = *static_cast<LoadCheck*>(data);
    // The loader's lock is held here: nothing may unwind through it.
    try {
        check.takeLoaded(info);
        return 0;
    } catch (const std::bad_alloc&) {
        check.loadedOutOfMemory = true;
        return 1;
    }
}

// The soname and the run path of a loaded object, read where the loader
// mapped them. The string table's address in the dynamic section is where
// the loader put it, or still relative to the object's base (a dynamic
// section it may not write).
void LoadCheck::takeLoaded(struct dl_phdr_info* info)
{
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic)
        return;
    ElfW(Addr) table = 0;
    const ElfW(Dyn)* soname = nullptr;
    const ElfW(Dyn)* rPath = nullptr;
    bool runPath = false;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_STRTAB)
            table = entry->d_un.d_ptr;
        else if (entry->d_tag == DT_SONAME)
            soname = entry;
        else if (entry->d_tag == DT_RPATH)
            rPath = entry;
        else if (entry->d_tag == DT_RUNPATH)
            runPath = true;
    }
    const char* strings = nullptr;
    for (const ElfW(Addr) at : {table, table + info->dlpi_addr})
        for (int i = 0; i < info->dlpi_phnum && !strings; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
            if (segment.p_type == PT_LOAD && at >= start && at - start < segment.p_memsz)
                strings = reinterpret_cast<const char*>(at);
        }
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (strings && soname)
        loadedNames.push_back(strings + soname->d_un.d_val);
    if (!rPath || runPath)
        return;
    // The program itself has no name here.
    LoadedRunPath loaded;
    loaded.object = name.empty() ? "the program" : name;
    loaded.origin = name.empty() ? programFolder() : name[0] == '/' ? folderOf(name) : std::string();
    loaded.readable = strings != nullptr;
    loaded.entries = strings ? strings + rPath->d_un.d_val : "";
    loadedRunPaths.push_back(loaded);
}

// Whether the process has loaded an object of the name (its soname), which
// the loader takes for it as it is. What the process has loaded is read the
// first time.
bool LoadCheck::loadedByTheProcess(const std::string& name)
{
    if (!loadedRead) {
        loadedRead = true;
        dl_iterate_phdr(visitLoaded, this);
        if (loadedOutOfMemory)
            throw std::bad_alloc();
    }
    return std::find(loadedNames.begin(), loadedNames.end(), name) != loadedNames.end();
}

bool LoadCheck::check(char* resolvedOUT)
{
    // The library's own file: the way to it checked, the file opened in its
    // folder, checked again on the descriptor and read.
    std::string way, resolved;
    int fd = -1;
    if (openFile(library, "", way, resolved, fd) != Look::OPENED)
        return false;
    HeldFd file(fd);
    LoadObject top;
    top.path = resolved;
    char origin[2 * PATH_MAX];
    StorAbsoluteWay(way.c_str(), origin);
    top.origin = origin;
    if (!readObject(fd, top, ""))
        return false;
    objects.push_back(top);
    // The names of the legacy subfolders on this processor.
    if (!takeLegacyNames())
        return false;
    // Then what each object needs, breadth first as the loader maps them;
    // a search adds what it finds at the end.
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::vector<std::string> needed = objects[i].needed;
        for (const std::string& name : needed) {
            // A name the process has loaded: the loader takes that object.
            if (loadedByTheProcess(name))
                continue;
            // A name looked for before: the loader takes what it found
            // then, which has been checked, or it found none and the load
            // fails.
            if (std::find(lookedFor.begin(), lookedFor.end(), name) != lookedFor.end())
                continue;
            lookedFor.push_back(name);
            if (!search(name, i))
                return false;
        }
    }
    memcpy(resolvedOUT, resolved.c_str(), resolved.size() + 1);
    return true;
}

// Looks for the name where the loader looks for it, in its order, until a
// folder that it surely takes it from has it.
bool LoadCheck::search(const std::string& name, size_t needer)
{
    Search s{name, needer, "looking for " + name + ": ", false};
    // Copied: the objects found are added to the list while it is searched.
    const bool hasRunPath = objects[needer].hasRunPath;
    const std::string runPath = objects[needer].runPath, origin = objects[needer].origin;
    if (!hasRunPath) {
        // 1. For an object without DT_RUNPATH: the DT_RPATH of the object,
        // of the one that needed it, and so on up to the library.
        for (int j = static_cast<int>(needer); j >= 0 && !s.ended; j = objects[j].loader) {
            if (!objects[j].hasRPath || objects[j].hasRunPath)
                continue;
            const std::string entries = objects[j].rPath, rPathOrigin = objects[j].origin;
            if (!searchEntries(entries, ":", rPathOrigin, Taken::SURELY, "its run path", contextOf(j), s))
                return false;
        }
        // 2. Then those of the objects up to the one that loaded the
        // library, and the program's: which of the loaded objects those are,
        // the loader keeps to itself, so each is looked in.
        for (size_t i = 0; i < loadedRunPaths.size() && !s.ended; ++i) {
            const LoadedRunPath loaded = loadedRunPaths[i];
            if (!loaded.readable)
                return refuse(s.context + "the run path of " + loaded.object + " cannot be read");
            if (!searchEntries(loaded.entries, ":", loaded.origin, Taken::MAYBE, "the run path of " + loaded.object,
                               s.context, s))
                return false;
        }
    }
    // 3. LD_LIBRARY_PATH as the process started with it (an empty one is
    // none to the loader), its $ORIGIN the program's folder.
    if (!environmentRead) {
        environmentRead = true;
        hasLibraryPath = startingLibraryPath(libraryPath);
        programOrigin = programFolder();
    }
    if (!s.ended && hasLibraryPath && !libraryPath.empty() &&
        !searchEntries(libraryPath, ":;", programOrigin, Taken::SURELY, "LD_LIBRARY_PATH", s.context, s))
        return false;
    // 4. The object's own DT_RUNPATH.
    if (!s.ended && hasRunPath &&
        !searchEntries(runPath, ":", origin, Taken::SURELY, "its run path", contextOf(needer), s))
        return false;
    // 5. The entries of the system's cache for the name.
    if (!s.ended && !searchCache(s))
        return false;
    // 6. The system's folders.
    for (const char* folder : SYSTEM_FOLDERS)
        if (!s.ended && !searchFolder(folder, Taken::SURELY, s))
            return false;
    return true;
}

// Searches each folder of a list (split at the separators) in turn.
bool LoadCheck::searchEntries(const std::string& entries, const char* separators, const std::string& origin,
                              Taken taken, const std::string& owner, const std::string& context, Search& s)
{
    for (size_t at = 0;;) {
        const size_t end = entries.find_first_of(separators, at);
        const std::string entry = entries.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string folder;
        if (const char* fault = expandEntry(entry, origin, folder))
            return refuse(context + owner + " holds " + fault + " (\"" + entry + "\")");
        if (!searchFolder(folder, taken, s))
            return false;
        if (s.ended || end == std::string::npos)
            return true;
        at = end + 1;
    }
}

// Searches a folder of the loader's list as the loader does: first the
// subfolders of glibc-hwcaps, then the legacy subfolders, then the folder
// itself.
bool LoadCheck::searchFolder(const std::string& folder, Taken taken, Search& s)
{
    return searchWithSubfolders(folder, true, LEGACY_DEPTH, taken, s);
}

// Searches the subfolders of glibc-hwcaps below the folder where asked, the
// legacy subfolders so many levels deep, then the folder itself. A folder
// missing, which the loader passes over, passes only where no other user
// may make it.
bool LoadCheck::searchWithSubfolders(const std::string& folder, bool hwcaps, int legacyLevels, Taken taken,
                                     Search& s)
{
    int fd = -1;
    const Look opened = openSearched(folder, s, fd);
    if (opened != Look::OPENED)
        return opened == Look::MISSING;
    HeldFd held(fd);
    return (!hwcaps || searchHwcaps(folder, fd, s)) && searchLegacy(folder, fd, legacyLevels, s) &&
           lookIn(folder, fd, taken, s);
}

// Searches glibc-hwcaps/<level> below the folder (open at fd) for each level
// a processor may have, where glibc-hwcaps is; a library found there the
// loader maybe takes.
bool LoadCheck::searchHwcaps(const std::string& folder, int fd, Search& s)
{
    bool there = false;
    if (!subfolderThere(fd, folder, "glibc-hwcaps", there, s))
        return false;
    if (!there)
        return true;
    for (const char* level : HWCAPS_LEVELS)
        if (!searchWithSubfolders(pathBelow(pathBelow(folder, "glibc-hwcaps"), level), false, 0, Taken::MAYBE, s))
            return false;
    return true;
}

// Searches each legacy subfolder there below the folder (open at fd), and
// the legacy subfolders below it, so many levels deep (none for 0); a
// library found there the loader maybe takes. Every name at every level:
// what the loader searches on any processor of this architecture is among
// them.
bool LoadCheck::searchLegacy(const std::string& folder, int fd, int levels, Search& s)
{
    if (levels == 0)
        return true;
    for (const char* name : legacyNames) {
        bool there = false;
        if (!subfolderThere(fd, folder, name, there, s))
            return false;
        if (there && !searchWithSubfolders(pathBelow(folder, name), false, levels - 1, Taken::MAYBE, s))
            return false;
    }
    return true;
}

// The names of the legacy subfolders: "tls", the platforms the loader may
// name, the kernel's platform, the capabilities.
bool LoadCheck::takeLegacyNames()
{
    legacyNames.push_back("tls");
    legacyNames.insert(legacyNames.end(), LEGACY_PLATFORMS.begin(), LEGACY_PLATFORMS.end());
    legacyNames.insert(legacyNames.end(), LEGACY_CAPABILITIES.begin(), LEGACY_CAPABILITIES.end());
    // The kernel's, which the loader keeps on processors it names none for
    // ("x86_64", "i686"): the name of a folder, or no platform at all.
    const char* platform = reinterpret_cast<const char*>(getauxval(AT_PLATFORM));
    if (!platform || !*platform)
        return true;
    if (strchr(platform, '/') || strcmp(platform, ".") == 0 || strcmp(platform, "..") == 0 ||
        strlen(platform) > NAME_MAX)
        return refuse("the processor's platform (AT_PLATFORM) is not the name of a folder");
    if (std::none_of(legacyNames.begin(), legacyNames.end(),
                     [&](const char* name) { return strcmp(name, platform) == 0; }))
        legacyNames.push_back(platform);
    return true;
}

// Walks to a folder the loader searches, checked as the library's own
// folder is (writable by its owner alone).
Look LoadCheck::openSearched(const std::string& folder, Search& s, int& fdOUT)
{
    StorFolderWalk walk;
    walk.way[0] = '\0';
    const bool reached = StorWalkToFolder(folder.c_str(), walk);
    HeldFd held(walk.fd);
    if (reached) {
        fdOUT = held.release();
        return Look::OPENED;
    }
    // Missing, or a file where a folder of the way would be (an entry
    // "/etc/hostname/lib", which the loader passes over as ENOTDIR): passed
    // over where no other user may put a folder at that name; else the
    // folder it lies in is refused.
    std::string way = walk.way;
    const bool notFolder = walk.why == STOR_FOLDER_NOT_FOLDER;
    if (((walk.why == STOR_FILE_UNAVAILABLE && walk.error == ENOENT) || notFolder) && walk.fd >= 0) {
        if (!walk.shared)
            return Look::MISSING;
        walk.why = STOR_FOLDER_OTHERS_WRITE;
        if (notFolder)
            way = folderOf(way);
    }
    if (walk.why != STOR_FILE_UNAVAILABLE)
        refuseFile(s.context, walk.why, way.c_str());
    else
        refuse(s.context + "the folder " + folder + " cannot be opened (" + strerror(walk.error ? walk.error : EIO) +
               ")");
    return Look::REFUSED;
}

// Whether a subfolder of the name is in the folder (open at fd): a folder,
// or a link (followed as every link on a way is). Anything else at the name,
// root's or the user's to put in a folder that has passed, the loader passes
// over as the check does. False, said, when the name cannot be looked at.
bool LoadCheck::subfolderThere(int fd, const std::string& folder, const char* name, bool& thereOUT, Search& s)
{
    struct stat st;
    thereOUT = false;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return nothingThere(folder, errno, s);
    thereOUT = S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode);
    return true;
}

// A name in a folder that could not be looked at: true when nothing is
// there; else refused, said.
bool LoadCheck::nothingThere(const std::string& folder, int error, Search& s)
{
    return error == ENOENT ||
           refuse(s.context + "the folder " + folder + " cannot be looked in (" + strerror(error) + ")");
}

// Looks for the name in the folder (open at fd, passed).
bool LoadCheck::lookIn(const std::string& folder, int fd, Taken taken, Search& s)
{
    if (const StorLoadableFolderWatch watch = folderWatch.load())
        watch(folder.c_str());
    struct stat st;
    if (fstatat(fd, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return nothingThere(folder, errno, s);
    return lookAt(pathBelow(folder, s.name.c_str()), folder, taken, s);
}

// Checks the object at the path, which the loader opens by that path and
// takes $ORIGIN from (the origin given): the way to it and its file, then
// its names. One of another class or machine is passed over.
bool LoadCheck::lookAt(const std::string& path, const std::string& origin, Taken taken, Search& s)
{
    if (objects.size() >= MOST_OBJECTS)
        return refuse("it loads more libraries than are checked (" + std::to_string(MOST_OBJECTS) + ")");
    const std::string context = "it loads " + path + "; ";
    std::string way, resolved;
    int fd = -1;
    const Look look = openFile(path.c_str(), context, way, resolved, fd);
    if (look != Look::OPENED)
        return look == Look::MISSING;
    HeldFd file(fd);
    if (!StorElfForThisProcess(fd))
        return true;
    LoadObject object;
    object.path = path;
    object.origin = origin;
    object.loader = static_cast<int>(s.needer);
    if (!readObject(fd, object, context))
        return false;
    objects.push_back(object);
    s.ended = taken == Taken::SURELY;
    return true;
}

// Checks each library the system's cache gives for the name. The cache
// itself is the system's file, root's in a folder of root's; a missing one
// is passed over, as the loader passes it over.
bool LoadCheck::searchCache(Search& s)
{
    if (!cacheRead) {
        cacheRead = true;
        std::string way, resolved;
        int fd = -1;
        const Look look = openFile(LIBRARY_CACHE, s.context + LIBRARY_CACHE + ": ", way, resolved, fd);
        if (look == Look::REFUSED)
            return false;
        HeldFd file(fd);
        char buffer[65536];
        for (ssize_t n; look == Look::OPENED && (n = read(fd, buffer, sizeof buffer)) != 0;)
            if (n > 0)
                cache.append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                return refuse(s.context + LIBRARY_CACHE + " cannot be read (" + strerror(errno) + ")");
    }
    std::vector<std::string> paths;
    if (!cache.empty() && !StorCachedLibraryPaths(cache.data(), cache.size(), s.name.c_str(), paths))
        return refuse(s.context + LIBRARY_CACHE + " is not a cache the loader reads as this check does");
    for (const std::string& path : paths)
        if (!lookAt(path, folderOf(path), Taken::MAYBE, s))
            return false;
    return true;
}

} // namespace

void StorSetLoadableFolderWatchForTest(StorLoadableFolderWatch watchIN) { folderWatch.store(watchIN); }

bool StorFindLoadable(const char* pPathIN, char* pResolvedOUT)
{
    if (!pPathIN || !*pPathIN) {
        errno = EINVAL;
        return false;
    }
    try {
        LoadCheck check(pPathIN);
        return check.check(pResolvedOUT);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}
