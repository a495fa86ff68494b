// One bounded log file of the module, appended to under its lock.
#include "KRNALogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cimple/Time.h>

namespace {

bool writeAll(int fd, const std::string& text)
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

} // namespace

KRNALogFile::~KRNALogFile() { close(); }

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
    if (locked && fd >= 0)
        flock(fd, LOCK_UN);
    locked = false;
}

bool KRNALogFile::open(const std::string& path, bool create)
{
    if (fd >= 0 && openPath == path)
        return true;
    close();
    if (path.empty())
        return false;
    const cimple::uint64 now = cimple::Time::now();
    if (path == failedPath && now >= failedAt && now - failedAt < cimple::Time::SEC)
        return false;
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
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

// Opens the file at the path and locks it; checks that the path still names
// it, and rolls it over first when lineSize more bytes would take it past
// maxSize (lineSize 0: never). False when no file could be opened. Nothing
// here allocates while the file is locked: a failed allocation would leave
// it locked for every other writer.
bool KRNALogFile::lockAndCheck(const std::string& path, size_t lineSize, long long maxSize, bool create)
{
    const std::string older = path + ".1";
    // Each turn finds the path naming a newer file than the one it held (moved
    // away, removed or rolled over meanwhile); a few suffice.
    for (int turn = 0; turn < 4; turn++) {
        if (!open(path, create))
            return false;
        // Without a lock (a file system that has none) the line is still
        // written, and the rollover only narrowed to the checks below.
        locked = flock(fd, LOCK_EX) == 0;
        struct stat atPath, ours;
        if (stat(path.c_str(), &atPath) != 0 || atPath.st_dev != openDevice || atPath.st_ino != openInode ||
            fstat(fd, &ours) != 0) {
            close();
            continue;
        }
        const unsigned long long size = static_cast<unsigned long long>(ours.st_size);
        if (lineSize == 0 || maxSize <= 0 || size == 0 || size + lineSize <= static_cast<unsigned long long>(maxSize))
            return true;
        // Full: renamed by the one writer that holds the lock and sees the
        // path still naming it; the others then find the new file.
        if (::rename(path.c_str(), older.c_str()) != 0) {
            // Not renamed (no right to the directory): kept growing rather
            // than losing the line.
            return true;
        }
        close();
    }
    // The path changed under every turn: the line goes to the file there,
    // unlocked.
    return open(path, create);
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
    ::rename(path.c_str(), older.c_str());
    close();
}
