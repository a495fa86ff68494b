// One bounded log file of the module, appended to under its lock.
#include "KRNALogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <cimple/Time.h>

#include "RaidLib/Util/StorOS.h"

namespace {

// Tries at one line that find the path, under the lock, naming another file
// than the one just locked. Each such try means the file was rolled over or
// moved away while this writer waited, by writers that got their lines in:
// many tries, so that one writer among many on a small file is not starved
// of its line, yet bounded, so that a path that never stays put costs a
// bounded time.
const int MAX_TURNS = 100;

std::atomic<KRNALogFile::RolloverHook> rolloverHook{nullptr};

// What flock answers on a file system that has no locks (NFS without its
// lock manager, some FUSE and network file systems), as opposed to a failure
// of this file.
bool noLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

} // namespace

bool KRNALogFile::writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

KRNALogFile::~KRNALogFile()
{
    close();
    folder.Close();
}

void KRNALogFile::setRolloverHook(RolloverHook hook) { rolloverHook = hook; }

void KRNALogFile::close()
{
    unlock();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    openPath.clear();
}

bool KRNALogFile::openFolder(const char* path, const std::string& subject, StorFileRefusal* why)
{
    // The descriptor held is on the folder seen: the path naming that folder
    // with the same owner and mode is all there is to look at.
    struct stat now;
    if (folder.Fd() >= 0 && heldFolderPath == path && stat(*path ? path : ".", &now) == 0 &&
        now.st_dev == folderSeen.st_dev && now.st_ino == folderSeen.st_ino && now.st_uid == folderSeen.st_uid &&
        now.st_mode == folderSeen.st_mode) {
        *why = STOR_FILE_ACCEPTED;
        return true;
    }
    folder.Close();
    heldFolderPath.clear();
    if (!folder.Open(path, false, subject.c_str(), why))
        return false;
    if (fstat(folder.Fd(), &folderSeen) != 0) {
        folder.Close();
        return false;
    }
    heldFolderPath = path;
    return true;
}

void KRNALogFile::unlock()
{
    // Explicitly: a process forked meanwhile shares the open file, and its
    // lock with it, until it closes its copy.
    if (locked && fd >= 0)
        flock(fd, LOCK_UN);
    locked = false;
}

bool KRNALogFile::resting(const std::string& path) const
{
    const cimple::uint64 now = cimple::Time::now();
    return path == failedPath && now >= failedAt && now - failedAt < cimple::Time::SEC;
}

bool KRNALogFile::open(const std::string& path, bool create)
{
    close();
    if (path.empty() || resting(path))
        return false;
    const cimple::uint64 now = cimple::Time::now();
    char folderPath[PATH_MAX];
    const char* last = nullptr;
    StorFileRefusal why = STOR_FILE_UNAVAILABLE;
    // A refusal (said by the opener) holds for this line only; a file that
    // cannot be opened rests a second.
    for (int turn = 0; turn < 2; ++turn) {
        mode_t before = 0;
        if (StorSplitPath(path.c_str(), folderPath, &last) && openFolder(folderPath, path, &why)) {
            do
                fd = StorOpenFdAt(folder, last, path.c_str(), O_WRONLY | O_APPEND | (create ? O_CREAT : 0),
                                  STOR_FILE_MODE, &why, STOR_OPEN_KEEP_MODE, &before);
            while (fd < 0 && errno == EINTR);
        }
        if (fd < 0) {
            close();
            if (create && why == STOR_FILE_UNAVAILABLE) {
                failedPath = path;
                failedAt = now;
            }
            return false;
        }
        name = last;
        olderPath = path + ".1";
        openPath = path;
        failedPath.clear();
        // What the file is on disk is read once it is locked (lockAndCheck),
        // where its size is read as well; only a file rolled over unlocked
        // needs it now.
        if ((before & 077) == 0)
            return true;
        if (!readHeldFile(nullptr)) {
            close();
            return false;
        }
        const bool rolled = rollOverOpenToOthers(path);
        close();
        if (!rolled)
            return false;
    }
    return false;
}

bool KRNALogFile::rollOverOpenToOthers(const std::string& path)
{
    // Never locked: whoever holds it open could hold its lock for ever. Two
    // writers that find it at once both see it still named before one
    // renames it; the other's rename then finds the new file, or none.
    if (!stillNamed())
        return true;
    if (!renameToOlder()) {
        // Not written to either, for the same reason; tried again at the
        // next line.
        char text[256];
        snprintf(text, sizeof text, "not used: other users could open it, and %s.1 cannot take it (%s)",
                 name.c_str(), strerror(errno));
        StorSayOnce(path.c_str(), text);
        return false;
    }
    StorSayOnce(path.c_str(), "rolled over at once: other users could open it (an earlier version made it so)");
    // The older file keeps what it holds, for its owner alone now.
    fchmod(fd, STOR_FILE_MODE);
    return true;
}

bool KRNALogFile::readHeldFile(struct stat* pHeldOUT)
{
    struct stat held;
    if (fstat(fd, &held) != 0)
        return false;
    openDevice = held.st_dev;
    openInode = held.st_ino;
    if (pHeldOUT)
        *pHeldOUT = held;
    return true;
}

bool KRNALogFile::stillNamed() const
{
    struct stat atPath;
    return fstatat(folder.Fd(), name.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 && atPath.st_dev == openDevice &&
           atPath.st_ino == openInode;
}

bool KRNALogFile::lockHeldFile()
{
    for (;;) {
        if (flock(fd, LOCK_EX) == 0) {
            locked = true;
            return true;
        }
        // A signal handler installed without SA_RESTART (as CIM servers
        // install them) ends the wait early; the lock is not held then.
        if (errno != EINTR)
            return noLocksHere(errno);
    }
}

// Opens the file at the path and locks it; checks that the path still names
// it, and rolls it over first when lineSize more bytes would take it past
// maxSize (lineSize 0: never). False when no file could be locked and
// checked. Nothing here allocates while the file is locked: a failed
// allocation would leave it locked for every other writer.
bool KRNALogFile::lockAndCheck(const std::string& path, size_t lineSize, long long maxSize, bool create)
{
    for (int turn = 0; turn < MAX_TURNS; turn++) {
        if (!open(path, create))
            return false;
        if (!lockHeldFile()) {
            close();
            return false;
        }
        // The file held, and its size, as no other writer that locks can
        // change it now.
        struct stat ours;
        if (!readHeldFile(&ours)) {
            close();
            return false;
        }
        if (!stillNamed()) {
            // Moved away, removed or rolled over while this writer waited:
            // the next turn opens the file now at the path.
            close();
            continue;
        }
        const unsigned long long size = static_cast<unsigned long long>(ours.st_size);
        if (lineSize == 0 || maxSize <= 0 || size == 0 || size + lineSize <= static_cast<unsigned long long>(maxSize))
            return true;
        // Full: renamed by the one writer that holds the lock and sees the
        // path still naming it; the others then find the new file.
        if (!renameToOlder()) {
            // Removed by someone who does not lock: try the path again.
            if (errno == ENOENT) {
                close();
                continue;
            }
            // Not renamed (the older name taken by a folder or a file that
            // cannot be replaced): emptied, so that it keeps its bound, and
            // written from its start.
            char text[256];
            snprintf(text, sizeof text, "emptied at its bound: %s.1 cannot take it (%s)", name.c_str(),
                     strerror(errno));
            StorSayOnce(path.c_str(), text);
            if (ftruncate(fd, 0) == 0)
                return true;
            close();
            return false;
        }
        close();
    }
    return false;
}

bool KRNALogFile::renameToOlder()
{
    char older[NAME_MAX + 1];
    if (snprintf(older, sizeof older, "%s.1", name.c_str()) >= static_cast<int>(sizeof older)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (RolloverHook hook = rolloverHook.load())
        hook(olderPath.c_str());
    return ::renameat(folder.Fd(), name.c_str(), folder.Fd(), older) == 0;
}

namespace {

// Closes the file when a line is done, however it ends (a throw of an
// allocation on its way included): a writer that kept it open would hold the
// file once another writer (in this process or another) rolled it over, and
// then deleted, past the log's bound on the disk.
class ClosedAtTheEnd {
public:
    explicit ClosedAtTheEnd(KRNALogFile& file) : file(file) {}
    ~ClosedAtTheEnd() { file.close(); }
    ClosedAtTheEnd(const ClosedAtTheEnd&) = delete;
    ClosedAtTheEnd& operator=(const ClosedAtTheEnd&) = delete;

private:
    KRNALogFile& file;
};

} // namespace

bool KRNALogFile::append(const std::string& path, const std::string& line, long long maxSize)
{
    ClosedAtTheEnd closed(*this);
    return lockAndCheck(path, line.size(), maxSize, true) && writeAll(fd, line);
}

void KRNALogFile::rollOver(const std::string& path)
{
    ClosedAtTheEnd closed(*this);
    if (lockAndCheck(path, 0, 0, false))
        renameToOlder();
}
