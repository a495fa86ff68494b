// One bounded log file of the module, appended to under its lock.
#include "KRNALogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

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

KRNALogFile::~KRNALogFile() { close(); }

void KRNALogFile::setRolloverHook(RolloverHook hook) { rolloverHook = hook; }

void KRNALogFile::close()
{
    unlock();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    openPath.clear();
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
    if (fd >= 0 && openPath == path)
        return false;
    const cimple::uint64 now = cimple::Time::now();
    return path == failedPath && now >= failedAt && now - failedAt < cimple::Time::SEC;
}

bool KRNALogFile::open(const std::string& path, bool create)
{
    if (fd >= 0 && openPath == path)
        return true;
    close();
    if (path.empty() || resting(path))
        return false;
    const cimple::uint64 now = cimple::Time::now();
    do
        fd = StorOpenFd(path.c_str(), O_WRONLY | O_APPEND | (create ? O_CREAT : 0), STOR_FILE_MODE);
    while (fd < 0 && errno == EINTR);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        close();
        if (create) {
            failedPath = path;
            failedAt = now;
        }
        return false;
    }
    openPath = path;
    openDevice = st.st_dev;
    openInode = st.st_ino;
    failedPath.clear();
    return true;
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
    const std::string older = path + ".1";
    for (int turn = 0; turn < MAX_TURNS; turn++) {
        if (!open(path, create))
            return false;
        if (!lockHeldFile()) {
            close();
            return false;
        }
        struct stat atPath, ours;
        if (stat(path.c_str(), &atPath) != 0 || atPath.st_dev != openDevice || atPath.st_ino != openInode) {
            // Moved away, removed or rolled over while this writer waited:
            // the next turn opens the file now at the path.
            close();
            continue;
        }
        if (fstat(fd, &ours) != 0) {
            close();
            return false;
        }
        const unsigned long long size = static_cast<unsigned long long>(ours.st_size);
        if (lineSize == 0 || maxSize <= 0 || size == 0 || size + lineSize <= static_cast<unsigned long long>(maxSize))
            return true;
        // Full: renamed by the one writer that holds the lock and sees the
        // path still naming it; the others then find the new file.
        if (!renameToOlder(path, older)) {
            // Removed by someone who does not lock: try the path again.
            if (errno == ENOENT) {
                close();
                continue;
            }
            // Not renamed (no right to the directory): kept growing rather
            // than losing the line.
            return true;
        }
        close();
    }
    return false;
}

bool KRNALogFile::renameToOlder(const std::string& path, const std::string& older)
{
    if (RolloverHook hook = rolloverHook.load())
        hook(older.c_str());
    return ::rename(path.c_str(), older.c_str()) == 0;
}

bool KRNALogFile::append(const std::string& path, const std::string& line, long long maxSize)
{
    if (!lockAndCheck(path, line.size(), maxSize, true))
        return false;
    const bool written = writeAll(fd, line);
    unlock();
    return written;
}

void KRNALogFile::rollOver(const std::string& path)
{
    const std::string older = path + ".1";
    if (!lockAndCheck(path, 0, 0, false))
        return;
    renameToOlder(path, older);
    close();
}
