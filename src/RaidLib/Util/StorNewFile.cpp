#include "RaidLib/Util/StorNewFile.h"

#include "RaidLib/Util/StorSayOnce.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 64 bits no one can guess: the kernel's random source, else (where it has
// none yet) the clock, the process and a counter mixed.
uint64_t randomBits()
{
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    static std::atomic<uint64_t> counter{0};
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
           (static_cast<uint64_t>(getpid()) << 44) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDull;
    return bits ^ (bits >> 33);
}

void makeTemporaryName(const char* name, char* out, size_t size)
{
    snprintf(out, size, "%s.tmp%d-%llu", name, static_cast<int>(getpid()),
             static_cast<unsigned long long>(randomBits()));
}

const int MAX_NAME_TRIES = 16;

const char* const REMOVED_BEFORE_RENAME = "its new file was removed before it took its place";

// StorNewFile::setNamedFromTheStartForTest.
std::atomic<bool> namedFromTheStart{false};

// Whether the name in the folder still names the open file.
bool stillNamed(int folderFd, const char* pNameIN, int fd)
{
    struct stat named, opened;
    return fstatat(folderFd, pNameIN, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

void StorNewFile::setNamedFromTheStartForTest(bool namedIN) { namedFromTheStart = namedIN; }

bool StorIsTemporaryName(const char* pNameIN, const char* pBaseIN)
{
    if (!pNameIN || !pBaseIN)
        return false;
    const size_t baseLength = strlen(pBaseIN);
    if (strncmp(pNameIN, pBaseIN, baseLength) != 0 || strncmp(pNameIN + baseLength, ".tmp", 4) != 0)
        return false;
    const char* digits = pNameIN + baseLength + 4;
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long pid = strtoul(digits, &end, 10);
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

bool StorRemoveAbandonedTemporary(const StorFolder& folderIN, const char* pNameIN)
{
    if (!folderIN.IsOpen() || !pNameIN || !*pNameIN || strchr(pNameIN, '/'))
        return false;
    // Looked at before it is opened: nothing but a regular file of the
    // process's own user is opened, and that file is checked again on its
    // descriptor.
    struct stat named;
    if (fstatat(folderIN.Fd(), pNameIN, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != geteuid())
        return false;
    const int fd = openat(folderIN.Fd(), pNameIN, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The writer's lock is held while the writer lives (or a process it
    // forked keeps its descriptor); once that is free, the file is this
    // call's until it closes it, and goes while its name names it still.
    const bool abandoned = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                           st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
                           flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(folderIN.Fd(), pNameIN, fd) &&
                           unlinkat(folderIN.Fd(), pNameIN, 0) == 0;
    close(fd);
    return abandoned;
}

StorNewFile::StorNewFile(const char* pPathIN, mode_t modeIN, StepHook hookIN, void* pHookContextIN)
    : hook(hookIN), hookContext(pHookContextIN)
{
    path[0] = '\0';
    temporary[0] = '\0';
    char folderPath[PATH_MAX];
    if (!pPathIN || strlen(pPathIN) >= sizeof path || !StorSplitPath(pPathIN, folderPath, &name)) {
        failed = true;
        return;
    }
    snprintf(path, sizeof path, "%s", pPathIN);
    name = path + (name - pPathIN);
    StorFileRefusal why = STOR_FILE_UNAVAILABLE;
    if (!folder.Open(folderPath, path, &why)) {
        // A refused folder has been said; a missing one is said here.
        if (why == STOR_FILE_UNAVAILABLE)
            fail("its folder cannot be opened", errno);
        failed = true;
        return;
    }
    // The writer's lock is taken before the file has a name, so that a
    // reader who removes the files of writers that ended
    // (StorRemoveAbandonedTemporary) never takes this one for such a file.
    if (namedFromTheStart) {
        errno = EOPNOTSUPP;
    } else {
        fd = openat(folder.Fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, modeIN & 07777);
        if (fd >= 0)
            flock(fd, LOCK_EX | LOCK_NB);
    }
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        // No unnamed files here: a name of 64 random bits, made new. Such a
        // file has its name before its lock: one that a reader took for a
        // dead writer's meanwhile (it holds the lock, or has removed the
        // name) is left to that reader, and another name made.
        for (int attempt = 0; attempt < MAX_NAME_TRIES && fd < 0; ++attempt) {
            makeTemporaryName(name, temporary, sizeof temporary);
            fd = openat(folder.Fd(), temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        modeIN & 07777);
            if (fd < 0 && errno != EEXIST)
                break;
            // (On a file system without locks the file stays unlocked; a
            // reader's lock fails there too, and it removes nothing.)
            if (fd >= 0 && ((flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                            !stillNamed(folder.Fd(), temporary, fd))) {
                close(fd);
                fd = -1;
                errno = EEXIST;
            }
        }
        if (fd < 0)
            temporary[0] = '\0';
    }
    if (fd < 0) {
        fail("its new file cannot be made", errno);
        return;
    }
    fchmod(fd, modeIN & 07777);
    fd = StorAboveStandardDescriptors(fd);
    if (fd < 0) {
        fail("its new file cannot be made", errno);
        return;
    }
    step(MADE, temporary);
}

StorNewFile::~StorNewFile()
{
    // The name goes while the lock is still held.
    if (temporary[0])
        unlinkat(folder.Fd(), temporary, 0);
    if (fd >= 0)
        close(fd);
}

void StorNewFile::step(Step stepIN, const char* pTemporaryIN) const
{
    if (hook)
        hook(hookContext, stepIN, pTemporaryIN);
}

void StorNewFile::fail(const char* pWhatIN, int errorIN)
{
    failed = true;
    char text[256];
    snprintf(text, sizeof text, "not written: %s (%s)", pWhatIN, strerror(errorIN));
    StorSayOnce(path, text);
    errno = errorIN;
}

bool StorNewFile::Write(const void* pDataIN, size_t lengthIN)
{
    if (failed || fd < 0)
        return false;
    if (!StorWriteAll(fd, pDataIN, lengthIN)) {
        fail("its new file cannot be written", errno);
        return false;
    }
    return true;
}

bool StorNewFile::Write(const char* pTextIN) { return pTextIN && Write(pTextIN, strlen(pTextIN)); }

bool StorNewFile::nameTemporary()
{
    if (temporary[0])
        return true;
    // The unnamed file gets a temporary name no one can have made first
    // (another is tried when one is taken).
    char byDescriptor[PATH_MAX];
    const bool named = StorDescriptorPath(fd, byDescriptor, sizeof byDescriptor);
    int linked = -1;
    for (int attempt = 0; attempt < MAX_NAME_TRIES && linked != 0; ++attempt) {
        makeTemporaryName(name, temporary, sizeof temporary);
        linked = linkat(fd, "", folder.Fd(), temporary, AT_EMPTY_PATH);
        // Linking a descriptor takes a privilege; through /proc any user
        // may link the unnamed file it made.
        if (linked != 0 && (errno == EPERM || errno == ENOENT) && named)
            linked = linkat(AT_FDCWD, byDescriptor, folder.Fd(), temporary, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST)
            break;
    }
    if (linked != 0) {
        temporary[0] = '\0';
        fail("its new file cannot be given a name", errno);
        return false;
    }
    return true;
}

bool StorNewFile::Commit(struct stat* pWrittenOUT, bool bSayRemovedIN)
{
    if (pWrittenOUT)
        memset(pWrittenOUT, 0, sizeof *pWrittenOUT);
    if (failed || fd < 0) {
        errno = EIO;
        return false;
    }
    // The new file is renamed from a temporary name.
    if (!nameTemporary())
        return false;
    step(LINKED, temporary);
    int error = renameat(folder.Fd(), temporary, folder.Fd(), name) == 0 ? 0 : errno;
    // A folder at the name takes no file's place by a rename: an empty one
    // is removed, so that the name comes back.
    if (error == EISDIR && unlinkat(folder.Fd(), name, AT_REMOVEDIR) == 0)
        error = renameat(folder.Fd(), temporary, folder.Fd(), name) == 0 ? 0 : errno;
    if (error != 0) {
        if (error == ENOENT) {
            if (bSayRemovedIN)
                fail(REMOVED_BEFORE_RENAME, error);
        } else if (error == EISDIR) {
            fail("a folder that is not empty holds its name", error);
        } else {
            fail("its new file cannot take its place", error);
        }
        failed = true;
        errno = error;
        return false;
    }
    temporary[0] = '\0';
    step(RENAMED, "");
    if (pWrittenOUT && fstat(fd, pWrittenOUT) != 0)
        memset(pWrittenOUT, 0, sizeof *pWrittenOUT);
    close(fd);
    fd = -1;
    return true;
}
