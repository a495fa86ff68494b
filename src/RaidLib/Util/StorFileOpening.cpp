#include "RaidLib/Util/StorFileOpening.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a failed open says of the file: O_NOFOLLOW meets a link with ELOOP; a
// FIFO without a reader opened for writing without blocking gives ENXIO, as
// does a device without its driver; a directory opened for writing EISDIR.
StorFileRefusal refusalOfOpenError(int error)
{
    if (error == ELOOP)
        return STOR_FILE_LINK;
    if (error == ENXIO || error == EISDIR)
        return STOR_FILE_NOT_REGULAR;
    return STOR_FILE_UNAVAILABLE;
}

// The checks on the open file itself, which a rename of the path cannot get
// round. A trusted file may also be root's; a written one only the
// process's own user's.
StorFileRefusal checkOpenFile(int fd, int optionsIN, struct stat& st)
{
    const bool trusted = (optionsIN & STOR_OPEN_TRUSTED) != 0;
    if (fstat(fd, &st) != 0)
        return STOR_FILE_UNAVAILABLE;
    if (!S_ISREG(st.st_mode))
        return STOR_FILE_NOT_REGULAR;
    if (st.st_uid != geteuid() && !(trusted && st.st_uid == 0))
        return STOR_FILE_OTHER_OWNER;
    if (trusted && StorOthersMayWrite(st))
        return STOR_FILE_OTHERS_WRITE;
    if (trusted && (optionsIN & STOR_OPEN_OWN_ONLY) && (st.st_mode & 077))
        return STOR_FILE_OPEN_TO_OTHERS;
    return STOR_FILE_ACCEPTED;
}

// Reads and writes on the accepted file block again as a regular file's do.
// openFlags: those it was opened with. Of what F_SETFL sets (O_APPEND,
// O_NONBLOCK, O_ASYNC, O_DIRECT, O_NOATIME) an open sets no more than it is
// given, so they are the flags it has, and need not be read back.
void blockingAgain(int fd, int openFlags)
{
    fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK);
}

// The open(2) flags of a fopen(3) mode; -1 for a mode it does not know.
int flagsOfStreamMode(const char* pModeIN, char* pPlainOUT)
{
    int flags;
    switch (pModeIN[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    const bool update = strchr(pModeIN + 1, '+') != nullptr;
    if (strchr(pModeIN + 1, 'x'))
        flags |= O_EXCL;
    // The mode fdopen is given: the same access without the creation flags.
    pPlainOUT[0] = pModeIN[0];
    pPlainOUT[1] = update ? '+' : '\0';
    pPlainOUT[2] = '\0';
    return flags | (update ? O_RDWR : pModeIN[0] == 'r' ? O_RDONLY : O_WRONLY);
}

// Opens the name in the folder as StorOpenFd does.
int openChecked(int folderFd, const char* pNameIN, const char* pPathIN, int flagsIN, mode_t modeIN, int optionsIN,
                mode_t* pModeBeforeOUT, StorFileRefusal* pWhyOUT)
{
    const int access = flagsIN & O_ACCMODE;
    const int base = access | (flagsIN & O_APPEND) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // A file made here gets its mode from the descriptor, so it must be told
    // apart from one that was there: an open of what is there first (the
    // file mostly is), then, when there is none, O_EXCL. A file made in
    // between is opened as there.
    const bool create = (flagsIN & O_CREAT) != 0;
    const bool exclusive = create && (flagsIN & O_EXCL);
    int fd = -1;
    bool made = false;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        if (!exclusive) {
            fd = openat(folderFd, pNameIN, base);
            if (fd >= 0 || errno != ENOENT || !create)
                break;
        }
        fd = openat(folderFd, pNameIN, base | O_CREAT | O_EXCL, modeIN & 07777);
        made = fd >= 0;
        if (made || errno != EEXIST || exclusive)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        return StorRefuseOpen(-1, refusalOfOpenError(error), error,
                              (optionsIN & STOR_OPEN_UNSAID) ? nullptr : pPathIN, nullptr, pWhyOUT);
    }
    struct stat st;
    const StorFileRefusal why = checkOpenFile(fd, optionsIN, st);
    if (why != STOR_FILE_ACCEPTED)
        return StorRefuseOpen(fd, why, EACCES, (optionsIN & STOR_OPEN_UNSAID) ? nullptr : pPathIN, nullptr,
                              pWhyOUT);
    if (pModeBeforeOUT)
        *pModeBeforeOUT = made ? 0 : st.st_mode & 07777;
    if (made) {
        fchmod(fd, modeIN & 07777);
    } else if (access != O_RDONLY && !(optionsIN & STOR_OPEN_KEEP_MODE)) {
        // Group and others keep no more than the mode gives them.
        const mode_t narrowed = st.st_mode & 07777 & ~(077 & ~modeIN);
        if (narrowed != (st.st_mode & 07777))
            fchmod(fd, narrowed);
    }
    blockingAgain(fd, base);
    // Emptied only now that it is known to be ours.
    if ((flagsIN & O_TRUNC) && !made && access != O_RDONLY && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        const int error = errno;
        return StorRefuseOpen(fd, STOR_FILE_UNAVAILABLE, error, pPathIN, nullptr, pWhyOUT);
    }
    fd = StorAboveStandardDescriptors(fd);
    if (pWhyOUT && fd >= 0)
        *pWhyOUT = STOR_FILE_ACCEPTED;
    return fd;
}

// Opens the path: its folder checked, then the name in it.
int openPath(const char* pPathIN, int flagsIN, mode_t modeIN, int optionsIN, StorFileRefusal* pWhyOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    char folderPath[PATH_MAX];
    const char* name = nullptr;
    if (!pPathIN || !StorSplitPath(pPathIN, folderPath, &name)) {
        errno = pPathIN && *pPathIN ? EISDIR : EINVAL;
        return -1;
    }
    StorFolder folder;
    if (!folder.Open(folderPath, pPathIN, pWhyOUT))
        return -1;
    return StorOpenFdAt(folder, name, pPathIN, flagsIN, modeIN, pWhyOUT, optionsIN);
}

} // namespace

FILE* StorStreamOver(int fd, const char* pModeIN, StorFileRefusal* pWhyOUT)
{
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, pModeIN);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        if (pWhyOUT)
            *pWhyOUT = STOR_FILE_UNAVAILABLE;
    }
    return file;
}

int StorOpenFdAt(const StorFolder& folderIN, const char* pNameIN, const char* pPathIN, int flagsIN, mode_t modeIN,
                 StorFileRefusal* pWhyOUT, int optionsIN, mode_t* pModeBeforeOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!folderIN.IsOpen() || !pNameIN || !*pNameIN || strchr(pNameIN, '/')) {
        errno = EINVAL;
        return -1;
    }
    return openChecked(folderIN.Fd(), pNameIN, pPathIN ? pPathIN : pNameIN, flagsIN, modeIN, optionsIN,
                       pModeBeforeOUT, pWhyOUT);
}

int StorOpenFd(const char* pPathIN, int flagsIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    return openPath(pPathIN, flagsIN, modeIN, 0, pWhyOUT);
}

FILE* StorOpenFile(const char* pPathIN, const char* pModeIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    char plain[3];
    const int flags = pModeIN ? flagsOfStreamMode(pModeIN, plain) : -1;
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    return StorStreamOver(StorOpenFd(pPathIN, flags, modeIN, pWhyOUT), plain, pWhyOUT);
}

int StorOpenTrustedFd(const char* pPathIN, StorFileRefusal* pWhyOUT, bool bOwnOnlyIN)
{
    return openPath(pPathIN, O_RDONLY, 0, STOR_OPEN_TRUSTED | (bOwnOnlyIN ? STOR_OPEN_OWN_ONLY : 0), pWhyOUT);
}

FILE* StorOpenTrustedFile(const char* pPathIN, StorFileRefusal* pWhyOUT, bool bOwnOnlyIN)
{
    return StorStreamOver(StorOpenTrustedFd(pPathIN, pWhyOUT, bOwnOnlyIN), "r", pWhyOUT);
}

StorFileRefusal StorCheckTrustedFd(int fdIN, struct stat& stOUT)
{
    return checkOpenFile(fdIN, STOR_OPEN_TRUSTED, stOUT);
}

namespace {

std::atomic<const char*> descriptorFolder{nullptr};
std::atomic<StorInputHook> inputHook{nullptr};

void inputStep(StorInputStep step, const char* path)
{
    if (const StorInputHook hook = inputHook.load())
        hook(step, path);
}

} // namespace

bool StorDescriptorPath(int fdIN, char* pPathOUT, size_t sizeIN)
{
    const char* folder = descriptorFolder.load();
    const int length = snprintf(pPathOUT, sizeIN, "%s/%d", folder ? folder : "/proc/self/fd", fdIN);
    return length > 0 && static_cast<size_t>(length) < sizeIN;
}

void StorSetDescriptorFolderForTest(const char* pFolderIN) { descriptorFolder.store(pFolderIN); }

void StorSetInputHookForTest(StorInputHook hookIN) { inputHook.store(hookIN); }

bool StorIsRegularInput(const char* pPathIN)
{
    if (!pPathIN || !*pPathIN) {
        errno = pPathIN ? ENOENT : EINVAL;
        return false;
    }
    struct stat st;
    if (stat(pPathIN, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = ENXIO;
        return false;
    }
    inputStep(STOR_INPUT_LOOKED, pPathIN);
    return true;
}

namespace {

// The descriptor when it leads to a regular file; else -1, the descriptor
// closed and errno set (ENXIO for a file of another kind). -1 is passed on.
int keptIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    const bool looked = fstat(fd, &st) == 0;
    if (looked && S_ISREG(st.st_mode))
        return fd;
    const int error = looked ? ENXIO : errno;
    close(fd);
    errno = error;
    return -1;
}

} // namespace

int StorOpenInputFd(const char* pPathIN)
{
    if (!StorIsRegularInput(pPathIN))
        return -1;
    // The file the name leads to now, held without opening it; what is not
    // a regular file (the name changed since it was looked at) is refused.
    const int held = keptIfRegular(open(pPathIN, O_PATH | O_CLOEXEC));
    if (held < 0)
        return -1;
    inputStep(STOR_INPUT_HELD, pPathIN);
    // Opened through the held descriptor: that very file, whatever its name
    // names by now. Without /proc it is refused rather than opened by its
    // name again, which another user who can change the name could then
    // have led to a FIFO or a device.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    char byDescriptor[PATH_MAX];
    int fd = -1;
    if (StorDescriptorPath(held, byDescriptor, sizeof byDescriptor))
        fd = open(byDescriptor, flags);
    else
        errno = ENAMETOOLONG;
    const int openError = fd < 0 && errno == ENOENT ? EOPNOTSUPP : errno;
    close(held);
    if (fd < 0) {
        errno = openError;
        return -1;
    }
    fd = keptIfRegular(fd);
    if (fd < 0)
        return -1;
    blockingAgain(fd, flags);
    return StorAboveStandardDescriptors(fd);
}

FILE* StorOpenInputFile(const char* pPathIN) { return StorStreamOver(StorOpenInputFd(pPathIN), "r", nullptr); }

bool StorWriteAll(int fdIN, const void* pDataIN, size_t sizeIN)
{
    const char* data = static_cast<const char*>(pDataIN);
    for (size_t done = 0; done < sizeIN;) {
        const ssize_t n = ::write(fdIN, data + done, sizeIN - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
