#include "monitor/NRMConfigBuilder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>

#include "RaidLib/Util/SimpleXmlParser.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidModel/Interface/System.h"
#include "RaidModel/Serialization/XMLWriter.h"
#include "monitor/NRMProgress.h"
#include "monitor/NRMSnapshotReader.h"
#include "monitor/NRMSystem.h"

namespace {

std::atomic<nrmsnapshot::WriteHook> writeHook(nullptr);

void atStep(nrmsnapshot::WriteStep step, const std::string& temporary)
{
    if (const nrmsnapshot::WriteHook hook = writeHook.load())
        hook(step, temporary);
}

// Numbers the temporary files of this process, so that two builders never
// pick the same name.
std::atomic<unsigned> temporaryCounter(0);

// Whether the name is that of a temporary file of the snapshot whose base
// name is given: "<base>.tmp<pid>-<n>" with decimal pid and n.
bool isTemporaryName(const char* name, const std::string& base)
{
    const std::string prefix = base + ".tmp";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char* digits = name + prefix.size();
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long pid = std::strtoul(digits, &end, 10);
    if (errno != 0 || pid == 0 || pid > static_cast<unsigned long>(INT_MAX) || *end != '-')
        return false;
    const char* number = end + 1;
    if (*number == '\0')
        return false;
    for (; *number; ++number)
        if (*number < '0' || *number > '9')
            return false;
    return true;
}

// Takes the exclusive lock of the open file, waiting for it or not. The lock
// belongs to the open file, so it holds against every other opening of the
// file, in this process or any other, whatever pid namespace it runs in.
bool lockFile(int fd, bool wait)
{
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The name still names the open file.
bool namesFile(const std::string& name, int fd)
{
    struct stat byName;
    struct stat open;
    return lstat(name.c_str(), &byName) == 0 && fstat(fd, &open) == 0 && byName.st_dev == open.st_dev &&
           byName.st_ino == open.st_ino;
}

// The same file, not changed since the status was taken: a rename over it,
// a write into it or a change of its status changes one of these.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

nrmsnapshot::WriteHook nrmsnapshot::setWriteHookForTest(WriteHook hook) { return writeHook.exchange(hook); }

NRMConfigBuilder::NRMConfigBuilder(std::string configFileNameIN)
    : nrmSystem(nullptr), configFileName(std::move(configFileNameIN)), configFile(nullptr)
{
}

NRMConfigBuilder::~NRMConfigBuilder() { deleteTree(); }

void NRMConfigBuilder::deleteTree()
{
    nrmsnapshot::deleteTree(nrmSystem);
    nrmSystem = nullptr;
}

void NRMConfigBuilder::resetConfigFile(std::string configFileNameIN)
{
    if (configFile) {
        fclose(configFile);
        configFile = nullptr;
    }
    configFileName = std::move(configFileNameIN);
    storedText.reset();
}

void NRMConfigBuilder::build(System* system, NRMProgressCollection* progress)
{
    deleteTree();
    try {
        nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
        nrmSystem->build(system);
        OwnedSubtree<NRMProgressCollection> tasks(new NRMProgressCollection());
        tasks->build(progress);
        nrmSystem->addChild(tasks.release());
    } catch (...) {
        // Half a snapshot is never written.
        deleteTree();
        throw;
    }
}

void NRMConfigBuilder::writeXML()
{
    char* text = nullptr;
    uint32_t length = 0;
    {
        XMLWriter writer(&text, writtenLength);
        if (nrmSystem) {
            writer.writeTree(nrmSystem);
        } else {
            NRMSystem empty(STORLIB_UNKNOWN);
            writer.writeTree(&empty);
        }
        length = writer.getStrSize();
    }
    writtenLength = length;
    std::unique_ptr<char[]> document(text);
    deleteTree();
    if (!text || configFileName.empty())
        return;
    // The same text over a file that still holds it changes nothing: the
    // file is left as it is. Otherwise it is replaced, and the text kept
    // for the next comparison once the file holds it.
    if (fileHoldsText(document.get(), length))
        return;
    struct stat written = {};
    if (replaceFile(text, length, written) && written.st_ino != 0) {
        storedText = std::move(document);
        storedTextLength = length;
        storedFile = written;
    } else {
        storedText.reset();
    }
}

bool NRMConfigBuilder::fileHoldsText(const char* text, size_t length) const
{
    if (!storedText || storedTextLength != length || std::memcmp(storedText.get(), text, length) != 0)
        return false;
    struct stat st;
    return stat(configFileName.c_str(), &st) == 0 && sameFile(st, storedFile);
}

// The text goes to a new file in the snapshot's directory, which replaces the
// snapshot by a rename only once it is written and closed; so a reader sees
// the old snapshot or the new one, and a failed write leaves the old one. The
// new file is made as the libraries make their files (StorOpenFd), with the
// mode 0644 whatever the umask.
//
// The writer holds the lock of its new file from before it writes into it
// until after the rename, and the readers remove only the temporary files
// whose lock they can take (removeAbandonedFiles): a live writer's file is
// never removed, whichever process or pid namespace reads. A reader can still
// take the lock of a file created an instant ago, before its writer locked
// it: once locked, the writer checks that its name still names the file, and
// otherwise makes another.
int NRMConfigBuilder::createTemporary(std::string& temporary)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = configFileName + ".tmp" + std::to_string(getpid()) + "-" +
                    std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed));
        const int fd = StorOpenFd(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, STOR_FILE_MODE);
        if (fd < 0) {
            // The name of a writer with the same process number in another
            // pid namespace: the next number.
            if (errno == EEXIST)
                continue;
            return -1;
        }
        atStep(nrmsnapshot::WRITE_CREATED, temporary);
        // A file system without locks has none for the readers either, and
        // they remove nothing there: the file is written unlocked.
        const bool locked = lockFile(fd, true);
        if (namesFile(temporary, fd)) {
            if (locked)
                atStep(nrmsnapshot::WRITE_LOCKED, temporary);
            return fd;
        }
        close(fd);
    }
    return -1;
}

bool NRMConfigBuilder::replaceFile(const char* text, size_t length, struct stat& written)
{
    std::string temporary;
    const int fd = createTemporary(temporary);
    if (fd < 0)
        return false;
    // Written straight from the document: a stream's buffer would be a large
    // allocation right after the snapshot's objects were freed, which makes
    // the heap merge all those blocks at once.
    bool complete = true;
    for (size_t done = 0; done < length;) {
        const ssize_t n = write(fd, text + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A second descriptor of the same open file keeps the lock while the
    // first is closed, which reports what a network file system could not
    // store, and until the rename is done; above 2, as every descriptor of
    // the libraries' own files (StorOpenFd).
    const int held = complete ? fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1;
    complete = held >= 0 && close(fd) == 0;
    if (held < 0)
        close(fd);
    bool renamed = false;
    if (complete && rename(temporary.c_str(), configFileName.c_str()) == 0) {
        renamed = true;
        atStep(nrmsnapshot::WRITE_RENAMED, temporary);
        // The identity of the file written, from its own descriptor: the path
        // may name another writer's file already. Taken after the rename,
        // which changes the file's status time.
        if (fstat(held, &written) != 0)
            written = {};
    } else {
        unlink(temporary.c_str());
    }
    if (held >= 0)
        close(held);
    return renamed;
}

bool NRMConfigBuilder::readFile()
{
    xmlText.clear();
    if (configFileName.empty())
        return false;
    // A snapshot that is not believed (another user's, writable by others, a
    // link, not a regular file) is no snapshot: the monitor starts afresh.
    configFile = StorOpenTrustedFile(configFileName.c_str());
    if (!configFile)
        return false;
    // Closed on every way out, also when the text cannot grow.
    struct Close {
        FILE*& file;
        ~Close()
        {
            fclose(file);
            file = nullptr;
        }
    } closing{configFile};
    char block[16384];
    size_t n;
    while ((n = fread(block, 1, sizeof block, configFile)) > 0)
        xmlText.append(block, n);
    const bool complete = ferror(configFile) == 0;
    if (!complete)
        xmlText.clear();
    return complete;
}

void NRMConfigBuilder::parseText()
{
    nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
    if (xmlText.empty())
        return;
    bool whole = false;
    try {
        SimpleXmlParser parser(&xmlText[0], xmlText.size());
        whole = nrmSystem->build(parser);
    } catch (const std::bad_alloc&) {
        // Not a fault of the snapshot: the reading fails, with nothing kept.
        deleteTree();
        throw;
    } catch (...) {
        // A malformed document, or a reader that could not keep what it read.
        whole = false;
    }
    if (!whole) {
        // A part of a snapshot would report every object it lacks as
        // removed: it counts as no snapshot at all.
        deleteTree();
        nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
    }
}

void NRMConfigBuilder::removeAbandonedFiles()
{
    namespace fs = std::filesystem;
    if (configFileName.empty())
        return;
    const fs::path snapshot(configFileName);
    const std::string base = snapshot.filename().string();
    const fs::path directory = snapshot.has_parent_path() ? snapshot.parent_path() : fs::path(".");
    // Read with readdir: std::filesystem's directory iterator makes each
    // entry's path in a noexcept function, where running out of memory ends
    // the process instead of throwing std::bad_alloc. readdir64, because a
    // 32-bit build's readdir stops at the first inode number beyond 32 bits.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent64* entry = readdir64(dir.get())) {
        if (!isTemporaryName(entry->d_name, base))
            continue;
        const std::string path = (directory / entry->d_name).string();
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A lock that can be taken is held by no writer. While this reader
        // holds it, only this reader may remove the file, so the name still
        // naming the locked file means it names it until the unlink; a file
        // that a writer renamed in between is left alone.
        // Another user's file of such a name is not ours to remove.
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && lockFile(fd, false) &&
            namesFile(path, fd))
            unlink(path.c_str());
        close(fd);
    }
}

void NRMConfigBuilder::readXML()
{
    deleteTree();
    removeAbandonedFiles();
    // A file that cannot be read leaves no text: the text of an earlier
    // reading has been cut by its parse and is not parsed again.
    readFile();
    parseText();
}
