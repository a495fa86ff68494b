// 64-bit file offsets and sizes in the 32-bit build as well.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "RaidLib/Util/StorOS.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- mutex

osThreadLocker::osThreadLocker()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

osThreadLocker::~osThreadLocker() { pthread_mutex_destroy(&mutex); }

void osThreadLocker::Lock() { pthread_mutex_lock(&mutex); }

bool osThreadLocker::TryLock() { return pthread_mutex_trylock(&mutex) == 0; }

void osThreadLocker::UnLock() { pthread_mutex_unlock(&mutex); }

osThreadLockerGrabber::osThreadLockerGrabber(osThreadLocker* pThreadLockerIN) : pThreadLocker(pThreadLockerIN)
{
    if (pThreadLocker)
        pThreadLocker->Lock();
}

osThreadLockerGrabber::osThreadLockerGrabber(osThreadLocker& threadLockerIN) : pThreadLocker(&threadLockerIN)
{
    pThreadLocker->Lock();
}

osThreadLockerGrabber::~osThreadLockerGrabber()
{
    if (pThreadLocker)
        pThreadLocker->UnLock();
}

// ---------------------------------------------------------------- own files

namespace {

// A descriptor moved above 2 (close-on-exec, as all of the libraries'), the
// original closed; -1 with errno set when no copy can be made.
int aboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

int errnoOf(StorFileRefusal why)
{
    switch (why) {
    case STOR_FILE_LINK:
        return ELOOP;
    case STOR_FILE_NOT_REGULAR:
        return ENXIO;
    case STOR_FILE_MANY_NAMES:
        return EMLINK;
    case STOR_FILE_OTHER_OWNER:
    case STOR_FILE_OTHERS_WRITE:
    case STOR_FILE_OPEN_TO_OTHERS:
    case STOR_FOLDER_OTHER_OWNER:
    case STOR_FOLDER_OTHERS_WRITE:
    case STOR_FOLDER_LINK:
    case STOR_FOLDER_NOT_FOLDER:
        return EPERM;
    default:
        return EACCES;
    }
}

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

bool ownersOrRoots(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }

bool othersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The checks on the open file itself, which a rename of the path cannot get
// round. A trusted file may also be root's; a written one only the
// process's own user's. A second name matters only where others could have
// made it beside this one.
StorFileRefusal checkOpenFile(int fd, int optionsIN, bool sharedFolderIN, struct stat& st)
{
    const bool trusted = (optionsIN & STOR_OPEN_TRUSTED) != 0;
    if (fstat(fd, &st) != 0)
        return STOR_FILE_UNAVAILABLE;
    if (!S_ISREG(st.st_mode))
        return STOR_FILE_NOT_REGULAR;
    if (st.st_uid != geteuid() && !(trusted && st.st_uid == 0))
        return STOR_FILE_OTHER_OWNER;
    if (st.st_nlink > 1 && sharedFolderIN)
        return STOR_FILE_MANY_NAMES;
    if (trusted && othersMayWrite(st))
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

// What has been said so far, as hashes of the absolute path and the text;
// the oldest is forgotten when the table is full. Plain data and a mutex
// initialised statically: nothing to destroy at exit.
const int SAID_SLOTS = 64;
uint64_t saidLines[SAID_SLOTS];
int saidCount = 0;
int saidNext = 0;
pthread_mutex_t saidLock = PTHREAD_MUTEX_INITIALIZER;

uint64_t hashText(uint64_t hash, const char* text)
{
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return hash;
}

// True the first time (as far as the table remembers) for the key.
bool firstSaying(uint64_t key)
{
    pthread_mutex_lock(&saidLock);
    bool first = true;
    for (int i = 0; i < saidCount && first; ++i)
        first = saidLines[i] != key;
    if (first) {
        saidLines[saidNext] = key;
        saidNext = (saidNext + 1) % SAID_SLOTS;
        if (saidCount < SAID_SLOTS)
            ++saidCount;
    }
    pthread_mutex_unlock(&saidLock);
    return first;
}

// The refusal in words; a folder's refusal names the folder (detail).
void refusalText(StorFileRefusal why, const char* detail, char* text, size_t size)
{
    switch (why) {
    case STOR_FOLDER_OTHER_OWNER:
        snprintf(text, size, "the folder %s belongs to another user", detail);
        break;
    case STOR_FOLDER_OTHERS_WRITE:
        snprintf(text, size, "the folder %s may be written by other users", detail);
        break;
    case STOR_FOLDER_LINK:
        snprintf(text, size, "the way to it passes %s, a link of another user", detail);
        break;
    case STOR_FOLDER_NOT_FOLDER:
        snprintf(text, size, "the way to it passes %s, which is not a folder", detail);
        break;
    default:
        snprintf(text, size, "%s", StorRefusalText(why));
        break;
    }
}

void sayRefusal(const char* pPathIN, StorFileRefusal why, const char* detail)
{
    if (!pPathIN || why == STOR_FILE_ACCEPTED || why == STOR_FILE_UNAVAILABLE)
        return;
    // A folder on a relative way is named from the current directory.
    char folder[2 * PATH_MAX] = "";
    if (detail && detail[0] != '/' && getcwd(folder, PATH_MAX)) {
        const size_t length = strlen(folder);
        if (strcmp(detail, ".") != 0)
            snprintf(folder + length, sizeof folder - length, "%s%s", length && folder[length - 1] == '/' ? "" : "/",
                     detail[0] == '.' && detail[1] == '/' ? detail + 2 : detail);
    } else {
        snprintf(folder, sizeof folder, "%s", detail ? detail : "");
    }
    char reason[2 * PATH_MAX + 128];
    refusalText(why, folder, reason, sizeof reason);
    char text[2 * PATH_MAX + 160];
    snprintf(text, sizeof text, "not used: %s", reason);
    StorSayOnce(pPathIN, text);
}

// -1 for a refused or failed open, after saying a refusal; the descriptor,
// if any, is closed and errno tells why.
int refuse(int fd, StorFileRefusal why, int error, const char* pPathIN, const char* detail,
           StorFileRefusal* pWhyOUT)
{
    if (fd >= 0)
        close(fd);
    if (pWhyOUT)
        *pWhyOUT = why;
    if (why != STOR_FILE_UNAVAILABLE) {
        sayRefusal(pPathIN, why, detail);
        error = errnoOf(why);
    }
    errno = error;
    return -1;
}

// ---- the walk to a folder

const int MAX_LINKS_ON_THE_WAY = 40;

// Where a walk is: the folder reached (an O_PATH descriptor), the way so far
// as text (for what is said), and, when it stops, why.
struct Walk {
    int fd = -1;
    bool othersMayWrite = false;
    StorFileRefusal why = STOR_FILE_UNAVAILABLE;
    int error = 0;
    char way[PATH_MAX];
};

void appendName(char* way, const char* name)
{
    size_t length = strlen(way);
    if (length > 0 && way[length - 1] != '/' && length + 1 < PATH_MAX) {
        way[length++] = '/';
        way[length] = '\0';
    }
    snprintf(way + length, PATH_MAX - length, "%s", name);
}

// The next name of the rest of a path ("." and empty names skipped) into
// name, the rest moved past it; false when none is left or it is too long
// (*tooLong then set).
bool nextName(const char*& rest, char* name, bool* tooLong)
{
    for (;;) {
        while (*rest == '/')
            ++rest;
        if (!*rest)
            return false;
        const char* end = strchr(rest, '/');
        if (!end)
            end = rest + strlen(rest);
        const size_t length = static_cast<size_t>(end - rest);
        const char* start = rest;
        rest = end;
        if (length == 1 && start[0] == '.')
            continue;
        if (length > NAME_MAX) {
            *tooLong = true;
            return false;
        }
        memcpy(name, start, length);
        name[length] = '\0';
        return true;
    }
}

bool namesLeft(const char* rest)
{
    char name[NAME_MAX + 1];
    bool tooLong = false;
    return nextName(rest, name, &tooLong) || tooLong;
}

// Checks the folder the walk stands in; the last one of a private walk may
// not be writable by others even when sticky.
bool folderAccepted(Walk& walk, bool last, bool privateIN)
{
    struct stat st;
    if (fstat(walk.fd, &st) != 0) {
        walk.error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode))
        walk.why = STOR_FOLDER_NOT_FOLDER;
    else if (!ownersOrRoots(st))
        walk.why = STOR_FOLDER_OTHER_OWNER;
    else if (othersMayWrite(st) && (!(st.st_mode & S_ISVTX) || (last && privateIN)))
        walk.why = STOR_FOLDER_OTHERS_WRITE;
    else {
        walk.othersMayWrite = othersMayWrite(st);
        return true;
    }
    walk.error = EPERM;
    return false;
}

bool startAt(Walk& walk, bool absolute)
{
    if (walk.fd >= 0)
        close(walk.fd);
    walk.fd = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    snprintf(walk.way, sizeof walk.way, "%s", absolute ? "/" : ".");
    walk.error = errno;
    return walk.fd >= 0;
}

// Walks to the folder of the path, checking every folder on the way; true
// with walk.fd the folder's descriptor, else false with walk.why (a
// refusal, walk.way naming what was refused) or walk.error (missing, no
// permission).
bool walkTo(const char* pPathIN, bool privateIN, Walk& walk)
{
    // The rest of the way; a link followed puts its text before the rest,
    // in the other buffer.
    char rests[2][2 * PATH_MAX];
    int current = 0;
    if (strlen(pPathIN) >= PATH_MAX) {
        walk.error = ENAMETOOLONG;
        return false;
    }
    snprintf(rests[0], sizeof rests[0], "%s", pPathIN);
    const char* rest = rests[0];
    if (!startAt(walk, *rest == '/'))
        return false;
    int links = 0;
    for (;;) {
        if (!folderAccepted(walk, !namesLeft(rest), privateIN))
            return false;
        char name[NAME_MAX + 1];
        bool tooLong = false;
        if (!nextName(rest, name, &tooLong)) {
            walk.error = tooLong ? ENAMETOOLONG : 0;
            return !tooLong;
        }
        const int next = openat(walk.fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            close(walk.fd);
            walk.fd = next;
            appendName(walk.way, name);
            continue;
        }
        walk.error = errno;
        struct stat st;
        if (fstatat(walk.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const size_t folderWay = strlen(walk.way);
        appendName(walk.way, name);
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISDIR(st.st_mode)) {
                walk.why = STOR_FOLDER_NOT_FOLDER;
                walk.error = EPERM;
            }
            return false;
        }
        // A link in a folder that only root, its user, or with the sticky bit
        // the link's owner can change: followed when it is theirs.
        if (!ownersOrRoots(st)) {
            walk.why = STOR_FOLDER_LINK;
            walk.error = EPERM;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = readlinkat(walk.fd, name, target, sizeof target - 1);
        if (length <= 0 || ++links > MAX_LINKS_ON_THE_WAY) {
            walk.error = length <= 0 ? errno : ELOOP;
            return false;
        }
        target[length] = '\0';
        char* other = rests[1 - current];
        const int made = snprintf(other, sizeof rests[0], "%s/%s", target, rest);
        if (made < 0 || static_cast<size_t>(made) >= sizeof rests[0]) {
            walk.error = ENAMETOOLONG;
            return false;
        }
        current = 1 - current;
        rest = other;
        if (target[0] == '/' && !startAt(walk, true))
            return false;
        if (target[0] != '/')
            // The way stays at the link's folder, from which its text goes on.
            walk.way[folderWay] = '\0';
    }
}

// Walks to the folder; on failure closes what the walk held and says a
// refusal naming the subject.
int openFolder(const char* pPathIN, bool privateIN, const char* pSubjectIN, bool* pSharedOUT,
               StorFileRefusal* pWhyOUT)
{
    Walk walk;
    walk.way[0] = '\0';
    if (walkTo(pPathIN, privateIN, walk)) {
        // Kept open by its user, as the files in it are: above 2.
        const int fd = aboveStandardDescriptors(walk.fd);
        if (pSharedOUT)
            *pSharedOUT = walk.othersMayWrite;
        if (pWhyOUT)
            *pWhyOUT = fd >= 0 ? STOR_FILE_ACCEPTED : STOR_FILE_UNAVAILABLE;
        return fd;
    }
    return refuse(walk.fd, walk.why, walk.error ? walk.error : ENOENT, pSubjectIN ? pSubjectIN : pPathIN,
                  walk.way, pWhyOUT);
}

} // namespace

const char* StorRefusalText(StorFileRefusal whyIN)
{
    switch (whyIN) {
    case STOR_FILE_ACCEPTED:
        return "it is accepted";
    case STOR_FILE_UNAVAILABLE:
        return "it cannot be opened";
    case STOR_FILE_LINK:
        return "it is a symbolic link";
    case STOR_FILE_NOT_REGULAR:
        return "it is not a regular file";
    case STOR_FILE_OTHER_OWNER:
        return "it belongs to another user";
    case STOR_FILE_MANY_NAMES:
        return "it has more than one name (a hard link) in a folder others may write";
    case STOR_FILE_OTHERS_WRITE:
        return "users other than its owner may write it";
    case STOR_FILE_OPEN_TO_OTHERS:
        return "other users may open it, and may hold it open from before";
    case STOR_FOLDER_OTHER_OWNER:
        return "a folder on the way to it belongs to another user";
    case STOR_FOLDER_OTHERS_WRITE:
        return "a folder on the way to it may be written by other users";
    case STOR_FOLDER_LINK:
        return "the way to it passes a link of another user";
    case STOR_FOLDER_NOT_FOLDER:
        return "the way to it passes something that is not a folder";
    }
    return "it is refused";
}

namespace {

// Says "<path>: <text>" once per path and key (the text itself when null),
// so that a line naming something that differs each time (a random name)
// is still said once per cause.
bool sayOnceKeyed(const char* pPathIN, const char* pKeyIN, const char* pTextIN)
{
    if (!pPathIN || !pTextIN)
        return false;
    const int error = errno;
    char directory[PATH_MAX] = "";
    if (pPathIN[0] != '/' && !getcwd(directory, sizeof directory))
        directory[0] = '\0';
    const char* separator = directory[0] && directory[strlen(directory) - 1] != '/' ? "/" : "";
    const uint64_t key = hashText(hashText(hashText(hashText(14695981039346656037ull, directory), separator), pPathIN),
                                  pKeyIN ? pKeyIN : pTextIN);
    const bool first = firstSaying(key);
    if (first) {
        char line[3 * PATH_MAX + 128];
        const int n = snprintf(line, sizeof line, "%s%s%s: %s\n", directory, separator, pPathIN, pTextIN);
        if (n > 0) {
            const size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
            // One write, so that the line is not mixed with others; a
            // standard error that is closed or full loses it.
            const ssize_t written = write(STDERR_FILENO, line, length);
            (void)written;
        }
    }
    errno = error;
    return first;
}

} // namespace

bool StorSayOnce(const char* pPathIN, const char* pTextIN) { return sayOnceKeyed(pPathIN, nullptr, pTextIN); }

bool StorSayOnceKeyed(const char* pPathIN, const char* pKeyIN, const char* pTextIN)
{
    return sayOnceKeyed(pPathIN, pKeyIN, pTextIN);
}

void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN) { sayRefusal(pPathIN, whyIN, nullptr); }

bool StorSplitPath(const char* pPathIN, char* pFolderOUT, const char** ppNameOUT)
{
    if (!pPathIN || !*pPathIN || strlen(pPathIN) >= PATH_MAX)
        return false;
    const char* slash = strrchr(pPathIN, '/');
    const char* name = slash ? slash + 1 : pPathIN;
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    if (!slash)
        snprintf(pFolderOUT, PATH_MAX, ".");
    else if (slash == pPathIN)
        snprintf(pFolderOUT, PATH_MAX, "/");
    else
        snprintf(pFolderOUT, PATH_MAX, "%.*s", static_cast<int>(slash - pPathIN), pPathIN);
    *ppNameOUT = name;
    return true;
}

// ---------------------------------------------------------------- folders

bool StorFolder::Open(const char* pPathIN, bool bPrivateIN, const char* pSubjectIN, StorFileRefusal* pWhyOUT)
{
    Close();
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!pPathIN) {
        errno = EINVAL;
        return false;
    }
    fd = openFolder(*pPathIN ? pPathIN : ".", bPrivateIN, pSubjectIN, &othersMayWrite, pWhyOUT);
    return fd >= 0;
}

bool StorFolder::Make(const char* pPathIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    Close();
    char parentPath[PATH_MAX];
    const char* name = nullptr;
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    // "a/b/" is the folder "a/b".
    char path[PATH_MAX];
    const int length = pPathIN ? snprintf(path, sizeof path, "%s", pPathIN) : -1;
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        errno = length <= 0 ? EINVAL : ENAMETOOLONG;
        return false;
    }
    for (int end = length - 1; end > 0 && path[end] == '/'; --end)
        path[end] = '\0';
    if (!StorSplitPath(path, parentPath, &name))
        return Open(path, false, nullptr, pWhyOUT);
    StorFolder parent;
    if (!parent.Open(parentPath, false, path, pWhyOUT))
        return false;
    if (mkdirat(parent.Fd(), name, modeIN & 07777) == 0) {
        // Exactly the mode, whatever the umask: a folder of ours in a folder
        // that only its owner, or with the sticky bit the folder's owner,
        // can change. One whose mode cannot be set keeps the mode the umask
        // left, which gives others no more than asked: it is used, and the
        // narrower mode said once.
        if (fchmodat(parent.Fd(), name, modeIN & 07777, 0) != 0) {
            char text[128];
            snprintf(text, sizeof text, "made, but its mode cannot be set to %04o (%s)",
                     static_cast<unsigned>(modeIN & 07777), strerror(errno));
            StorSayOnce(path, text);
        }
    }
    // Made now or there before: checked as every folder on the way.
    return Open(path, false, nullptr, pWhyOUT);
}

bool StorFolder::Copy(const StorFolder& otherIN)
{
    Close();
    if (!otherIN.IsOpen()) {
        errno = EBADF;
        return false;
    }
    fd = fcntl(otherIN.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    othersMayWrite = fd >= 0 && otherIN.othersMayWrite;
    return fd >= 0;
}

void StorFolder::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    othersMayWrite = false;
}

namespace {

// Opens the name in the folder as StorOpenFd does.
int openChecked(int folderFd, bool sharedFolderIN, const char* pNameIN, const char* pPathIN, int flagsIN,
                mode_t modeIN, int optionsIN, mode_t* pModeBeforeOUT, StorFileRefusal* pWhyOUT)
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
        return refuse(-1, refusalOfOpenError(error), error, (optionsIN & STOR_OPEN_UNSAID) ? nullptr : pPathIN,
                      nullptr, pWhyOUT);
    }
    struct stat st;
    const StorFileRefusal why = checkOpenFile(fd, optionsIN, sharedFolderIN, st);
    if (why != STOR_FILE_ACCEPTED)
        return refuse(fd, why, EACCES, (optionsIN & STOR_OPEN_UNSAID) ? nullptr : pPathIN, nullptr, pWhyOUT);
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
        return refuse(fd, STOR_FILE_UNAVAILABLE, error, pPathIN, nullptr, pWhyOUT);
    }
    fd = aboveStandardDescriptors(fd);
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
    if (!folder.Open(folderPath, false, pPathIN, pWhyOUT))
        return -1;
    return StorOpenFdAt(folder, name, pPathIN, flagsIN, modeIN, pWhyOUT, optionsIN);
}

// A C stream over the descriptor, in the mode given; null (the descriptor
// closed, errno kept) when there is no descriptor or no stream.
FILE* streamOver(int fd, const char* pModeIN, StorFileRefusal* pWhyOUT)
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

} // namespace

int StorOpenFdAt(const StorFolder& folderIN, const char* pNameIN, const char* pPathIN, int flagsIN, mode_t modeIN,
                 StorFileRefusal* pWhyOUT, int optionsIN, mode_t* pModeBeforeOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!folderIN.IsOpen() || !pNameIN || !*pNameIN || strchr(pNameIN, '/')) {
        errno = EINVAL;
        return -1;
    }
    return openChecked(folderIN.Fd(), folderIN.OthersMayWrite(), pNameIN, pPathIN ? pPathIN : pNameIN, flagsIN,
                       modeIN, optionsIN, pModeBeforeOUT, pWhyOUT);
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
    return streamOver(StorOpenFd(pPathIN, flags, modeIN, pWhyOUT), plain, pWhyOUT);
}

int StorOpenTrustedFd(const char* pPathIN, StorFileRefusal* pWhyOUT, bool bOwnOnlyIN)
{
    return openPath(pPathIN, O_RDONLY, 0, STOR_OPEN_TRUSTED | (bOwnOnlyIN ? STOR_OPEN_OWN_ONLY : 0), pWhyOUT);
}

FILE* StorOpenTrustedFile(const char* pPathIN, StorFileRefusal* pWhyOUT, bool bOwnOnlyIN)
{
    return streamOver(StorOpenTrustedFd(pPathIN, pWhyOUT, bOwnOnlyIN), "r", pWhyOUT);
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
    return aboveStandardDescriptors(fd);
}

FILE* StorOpenInputFile(const char* pPathIN) { return streamOver(StorOpenInputFd(pPathIN), "r", nullptr); }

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

// ---------------------------------------------------------------- new files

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

namespace {

// renameat2 with RENAME_NOREPLACE, tried again where a signal cut it short
// (a network or FUSE file system may answer EINTR, and so does an emulator
// when a signal is pending).
int renameNoReplace(int folderFdIN, const char* pFromIN, const char* pToIN)
{
    int renamed;
    do
        renamed = renameat2(folderFdIN, pFromIN, folderFdIN, pToIN, RENAME_NOREPLACE);
    while (renamed != 0 && errno == EINTR);
    return renamed;
}

} // namespace

bool StorMoveAside(int folderFdIN, const char* pNameIN, const char* pBaseIN, char* pMovedOUT, size_t sizeIN)
{
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        // The base cut where the whole would be longer than a name may be,
        // so that the random digits are always there.
        char suffix[64];
        const int suffixLength = snprintf(suffix, sizeof suffix, ".moved%d-%llu", static_cast<int>(getpid()),
                                          static_cast<unsigned long long>(randomBits()));
        size_t room = sizeIN - 1 < NAME_MAX ? sizeIN - 1 : NAME_MAX;
        room = room > static_cast<size_t>(suffixLength) ? room - static_cast<size_t>(suffixLength) : 0;
        snprintf(pMovedOUT, sizeIN, "%.*s%s", static_cast<int>(room), pBaseIN, suffix);
        if (renameNoReplace(folderFdIN, pNameIN, pMovedOUT) == 0)
            return true;
        // A file system without RENAME_NOREPLACE: a plain rename, which
        // replaces nothing either, since no one can have made that name.
        if (errno == EINVAL && renameat(folderFdIN, pNameIN, folderFdIN, pMovedOUT) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    pMovedOUT[0] = '\0';
    errno = error;
    return false;
}

bool StorRenameNoReplace(int folderFdIN, const char* pFromIN, const char* pToIN)
{
    if (renameNoReplace(folderFdIN, pFromIN, pToIN) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE: a second name made by a link,
    // which fails where a name exists, then the first one removed. What
    // cannot be linked (a folder) is not renamed.
    if (linkat(folderFdIN, pFromIN, folderFdIN, pToIN, 0) != 0)
        return false;
    unlinkat(folderFdIN, pFromIN, 0);
    return true;
}

namespace {

// StorSetWithoutExchangeForTest.
std::atomic<bool> withoutExchange{false};

// renameat2 with RENAME_EXCHANGE, tried again where a signal cut it short.
int exchangeNames(int folderFdIN, const char* pOneIN, const char* pOtherIN)
{
    if (withoutExchange) {
        errno = EINVAL;
        return -1;
    }
    int exchanged;
    do
        exchanged = renameat2(folderFdIN, pOneIN, folderFdIN, pOtherIN, RENAME_EXCHANGE);
    while (exchanged != 0 && errno == EINTR);
    return exchanged;
}

} // namespace

void StorSetWithoutExchangeForTest(bool withoutIN) { withoutExchange = withoutIN; }

bool StorPutAtName(int folderFdIN, const char* pFromIN, const char* pToIN, char* pDisplacedOUT, size_t sizeIN)
{
    pDisplacedOUT[0] = '\0';
    // A name found free, then taken before the rename: exchanged with what
    // came (a few times at most).
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        if (exchangeNames(folderFdIN, pFromIN, pToIN) == 0) {
            snprintf(pDisplacedOUT, sizeIN, "%s", pFromIN);
            return true;
        }
        if (errno == EINVAL) {
            // No exchanges here: what lies at the name goes first, to a name
            // no one can guess; the name is free for a moment then.
            makeTemporaryName(pToIN, pDisplacedOUT, sizeIN);
            if (!StorRenameNoReplace(folderFdIN, pToIN, pDisplacedOUT)) {
                const int error = errno;
                pDisplacedOUT[0] = '\0';
                if (error == EEXIST)
                    continue;
                if (error != ENOENT) {
                    errno = error;
                    return false;
                }
            }
        } else if (errno != ENOENT) {
            // (ENOENT: the name is free, or the thing to put there is gone,
            // which the rename tells.)
            return false;
        }
        if (StorRenameNoReplace(folderFdIN, pFromIN, pToIN))
            return true;
        if (errno != EEXIST || pDisplacedOUT[0])
            return false;
    }
    errno = EEXIST;
    return false;
}

const char* StorKindOf(mode_t modeIN)
{
    if (S_ISDIR(modeIN))
        return "folder";
    if (S_ISLNK(modeIN))
        return "link";
    if (S_ISFIFO(modeIN))
        return "FIFO";
    if (S_ISSOCK(modeIN))
        return "socket";
    if (S_ISCHR(modeIN) || S_ISBLK(modeIN))
        return "device";
    return "file";
}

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
    if (!folder.Open(folderPath, false, path, &why)) {
        // A refused folder has been said; a missing one is said here.
        if (why == STOR_FILE_UNAVAILABLE)
            fail("its folder cannot be opened", errno);
        failed = true;
        return;
    }
    make(modeIN, false);
}

StorNewFile::StorNewFile(const StorFolder& folderIN, const char* pNameIN, const char* pPathIN, mode_t modeIN)
    : hook(nullptr), hookContext(nullptr)
{
    path[0] = '\0';
    temporary[0] = '\0';
    if (!pNameIN || !*pNameIN || strchr(pNameIN, '/') || !pPathIN || strlen(pPathIN) >= sizeof path ||
        strlen(pNameIN) > strlen(pPathIN)) {
        failed = true;
        errno = EINVAL;
        return;
    }
    snprintf(path, sizeof path, "%s", pPathIN);
    name = path + strlen(path) - strlen(pNameIN);
    if (strcmp(name, pNameIN) != 0 || !folder.Copy(folderIN)) {
        failed = true;
        return;
    }
    make(modeIN, true);
}

void StorNewFile::make(mode_t modeIN, bool bNamedIN)
{
    // The writer's lock is taken before the file has a name, so that a
    // reader who removes the files of writers that ended
    // (StorRemoveAbandonedTemporary) never takes this one for such a file.
    if (namedFromTheStart || bNamedIN) {
        fd = -1;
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
    fd = aboveStandardDescriptors(fd);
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

int StorNewFile::takeNameFromAnotherUser(const char* pHeldIN, bool bReplaceIN)
{
    // The new file and what holds the name change places in one step, so
    // that nothing can be put at the name in between; what held it then
    // lies at the temporary name, and is given a name of its own, one no
    // one can guess or make first (it stays at the temporary name, which no
    // one can guess either, when none can be had).
    char displaced[sizeof temporary];
    if (!StorPutAtName(folder.Fd(), temporary, name, displaced, sizeof displaced)) {
        // Something took the name after it was found free: replaced only
        // when the file is to replace whatever came there since.
        if (errno != EEXIST || !bReplaceIN || renameat(folder.Fd(), temporary, folder.Fd(), name) != 0)
            return errno;
    }
    // The temporary name is no longer the new file's.
    temporary[0] = '\0';
    if (!displaced[0])
        return 0;
    char moved[sizeof temporary];
    if (!StorMoveAside(folder.Fd(), displaced, name, moved, sizeof moved))
        snprintf(moved, sizeof moved, "%s", displaced);
    char text[sizeof moved + 256];
    snprintf(text, sizeof text, "%s held its name: moved aside to %s in its folder, and the file written", pHeldIN,
             moved);
    sayOnceKeyed(path, "moved aside", text);
    return 0;
}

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

bool StorNewFile::PutAtName(char* pDisplacedOUT, size_t sizeIN, bool bFreeOnlyIN)
{
    pDisplacedOUT[0] = '\0';
    if (failed || fd < 0) {
        errno = EIO;
        return false;
    }
    if (!nameTemporary())
        return false;
    step(LINKED, temporary);
    if (bFreeOnlyIN ? !StorRenameNoReplace(folder.Fd(), temporary, name)
                    : !StorPutAtName(folder.Fd(), temporary, name, pDisplacedOUT, sizeIN))
        return false;
    // The temporary name now names what was displaced, if anything.
    temporary[0] = '\0';
    step(RENAMED, "");
    return true;
}

int StorNewFile::TakeFd()
{
    const int taken = fd;
    fd = -1;
    failed = true;
    return taken;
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
    // In a folder others may write, what another user holds the name with
    // is moved aside, so that no name of theirs keeps the file out for good.
    struct stat held;
    const bool othersName = error != 0 && error != ENOENT && folder.OthersMayWrite() &&
                            fstatat(folder.Fd(), name, &held, AT_SYMLINK_NOFOLLOW) == 0 && held.st_uid != geteuid();
    const char* kind = othersName && S_ISDIR(held.st_mode) ? "folder" : "file";
    char heldBy[64];
    snprintf(heldBy, sizeof heldBy, "another user's %s", kind);
    if (othersName)
        error = takeNameFromAnotherUser(heldBy, true);
    if (error != 0) {
        if (error == ENOENT) {
            if (bSayRemovedIN)
                fail(REMOVED_BEFORE_RENAME, error);
        } else if (othersName) {
            char what[96];
            snprintf(what, sizeof what, "another user's %s holds its name, and it cannot be taken", kind);
            fail(what, error);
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

// ---------------------------------------------------------------- file writer

osFileWriter::osFileWriter() : pFile(nullptr), fd(-1), generation(0) {}

osFileWriter::osFileWriter(const char* pFilenameIN, const char* pModeIN) : pFile(nullptr), fd(-1), generation(0)
{
    Open(pFilenameIN, pModeIN);
}

osFileWriter::~osFileWriter() { Close(); }

bool osFileWriter::Open(const char* pFilenameIN, const char* pModeIN)
{
    if (pFile || !pFilenameIN || !pModeIN)
        return pFile != nullptr;
    pFile = StorOpenFile(pFilenameIN, pModeIN);
    if (!pFile)
        return false;
    fd = fileno(pFile);
    ++generation;
    return true;
}

bool osFileWriter::OpenExisting(const char* pFilenameIN)
{
    if (pFile || !pFilenameIN)
        return pFile != nullptr;
    pFile = streamOver(StorOpenFd(pFilenameIN, O_WRONLY | O_APPEND), "a", nullptr);
    if (!pFile)
        return false;
    fd = fileno(pFile);
    ++generation;
    return true;
}

void osFileWriter::Close()
{
    if (!pFile)
        return;
    fclose(pFile);
    pFile = nullptr;
    fd = -1;
}

uint64_t osFileWriter::SeekEnd()
{
    if (!pFile)
        return 0;
    fseeko(pFile, 0, SEEK_END);
    off_t end = ftello(pFile);
    return end < 0 ? 0 : static_cast<uint64_t>(end) + 1;
}

int osFileWriter::VPrintf(const char* pFormatStrIN, va_list argptr)
{
    if (!pFile || !pFormatStrIN)
        return 0;
    return vfprintf(pFile, pFormatStrIN, argptr);
}

int osFileWriter::Printf(const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    int n = VPrintf(pFormatStrIN, args);
    va_end(args);
    return n;
}

int osFileWriter::Write(const char* pTextIN)
{
    if (!pFile || !pTextIN)
        return 0;
    size_t len = strlen(pTextIN);
    return static_cast<int>(fwrite(pTextIN, 1, len, pFile));
}

void osFileWriter::Flush()
{
    if (pFile)
        fflush(pFile);
}

void osFileWriter::Lock()
{
    if (pFile)
        flock(fd, LOCK_EX);
}

void osFileWriter::UnLock()
{
    if (pFile)
        flock(fd, LOCK_UN);
}

uint64_t osFileWriter::Size() const
{
    struct stat st;
    if (!pFile || fstat(fd, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t osFileWriter::Size(const char* pFilenameIN)
{
    uint64_t size = 0;
    Exists(pFilenameIN, &size);
    return size;
}

bool osFileWriter::Exists(const char* pFilenameIN) { return Exists(pFilenameIN, nullptr); }

bool osFileWriter::Exists(const char* pFilenameIN, uint64_t* pSizeOUT)
{
    struct stat st;
    if (!pFilenameIN || lstat(pFilenameIN, &st) != 0)
        return false;
    if (pSizeOUT)
        *pSizeOUT = static_cast<uint64_t>(st.st_size);
    return true;
}

// ---------------------------------------------------------------- file lock guard

osFileLockGrabber::osFileLockGrabber(osFileWriter* pWriterIN)
    : fd(pWriterIN ? pWriterIN->Fd() : -1), pWriter(pWriterIN),
      writerGeneration(pWriterIN ? pWriterIN->Generation() : 0)
{
    Lock();
}

osFileLockGrabber::osFileLockGrabber(osFileWriter& writerIN)
    : fd(writerIN.Fd()), pWriter(&writerIN), writerGeneration(writerIN.Generation())
{
    Lock();
}

osFileLockGrabber::osFileLockGrabber(int fdIN) : fd(fdIN), pWriter(nullptr), writerGeneration(0) { Lock(); }

osFileLockGrabber::osFileLockGrabber(FILE* pFileIN)
    : fd(pFileIN ? fileno(pFileIN) : -1), pWriter(nullptr), writerGeneration(0)
{
    Lock();
}

osFileLockGrabber::~osFileLockGrabber() { UnLock(); }

bool osFileLockGrabber::stillOurs() const
{
    if (fd == -1)
        return false;
    if (!pWriter)
        return true;
    return pWriter->IsOpen() && pWriter->Fd() == fd && pWriter->Generation() == writerGeneration;
}

void osFileLockGrabber::Lock()
{
    if (stillOurs())
        flock(fd, LOCK_EX);
}

void osFileLockGrabber::UnLock()
{
    if (stillOurs())
        flock(fd, LOCK_UN);
}

// ---------------------------------------------------------------- time

namespace {

const char* const monthStr[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const monthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const dowStr[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const dowAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int systemClock(struct timeval* pTimeOUT, struct timezone* pZoneOUT) { return gettimeofday(pTimeOUT, pZoneOUT); }

std::atomic<StorClockFunc> currentClock{&systemClock};

} // namespace

StorClockFunc StorSetClock(StorClockFunc clockIN)
{
    return currentClock.exchange(clockIN ? clockIN : &systemClock);
}

time_t StorClockSeconds()
{
    // The system clock's seconds without reading the time stamp counter: the
    // trace layer asks once per scope, and time() reads the seconds the
    // kernel keeps (a few nanoseconds against some tens for gettimeofday).
    const StorClockFunc clock = currentClock.load();
    if (clock == &systemClock)
        return time(nullptr);
    struct timeval now;
    memset(&now, 0, sizeof now);
    clock(&now, nullptr);
    return now.tv_sec;
}

StorTimeInfo::StorTimeInfo(bool bGmtIN)
    : year(0), month(0), dayOfWeek(0), dayOfMonth(0), hour(0), minute(0), second(0), msecs(0), timeZone(0),
      bDST(false)
{
    GetTime(bGmtIN);
}

void StorTimeInfo::GetTime(bool bGmtIN)
{
    // Date and milliseconds come from the same reading, so a stamp taken
    // across a second boundary cannot pair one second with the other's
    // milliseconds.
    struct timeval now;
    struct timezone zone;
    memset(&now, 0, sizeof now);
    memset(&zone, 0, sizeof zone);
    currentClock.load()(&now, &zone);
    SetTime(now, zone, bGmtIN);
}

void StorTimeInfo::SetTime(const struct timeval& timeIN, const struct timezone& zoneIN, bool bGmtIN)
{
    time_t seconds = timeIN.tv_sec;
    struct tm fields;
    memset(&fields, 0, sizeof fields);
    if (bGmtIN)
        gmtime_r(&seconds, &fields);
    else
        localtime_r(&seconds, &fields);

    year = static_cast<uint32_t>(fields.tm_year + 1900);
    month = static_cast<uint32_t>(fields.tm_mon);
    dayOfWeek = static_cast<uint32_t>(fields.tm_wday);
    dayOfMonth = static_cast<uint32_t>(fields.tm_mday);
    hour = static_cast<uint32_t>(fields.tm_hour);
    minute = static_cast<uint32_t>(fields.tm_min);
    second = static_cast<uint32_t>(fields.tm_sec);
    long usec = timeIN.tv_usec;
    if (usec < 0)
        usec = 0;
    msecs = static_cast<uint32_t>(usec / 1000);
    if (msecs > 999)
        msecs = 999;
    timeZone = static_cast<uint32_t>(zoneIN.tz_minuteswest);
    bDST = zoneIN.tz_dsttime != 0;
}

uint64_t StorTimeInfo::BigTime() const
{
    return (static_cast<uint64_t>(year & 0xFFFFu) << 48) | (static_cast<uint64_t>(month & 0xFu) << 44) |
           (static_cast<uint64_t>(dayOfMonth & 0xFFu) << 36) | (static_cast<uint64_t>(hour & 0xFFu) << 28) |
           (static_cast<uint64_t>(minute & 0xFFu) << 20) | (static_cast<uint64_t>(second & 0xFFu) << 12) |
           static_cast<uint64_t>(msecs & 0xFFFu);
}

const char* StorTimeInfo::MonthStr() const { return month < 12 ? monthStr[month] : "???"; }

const char* StorTimeInfo::MonthAbbrev() const { return month < 12 ? monthAbbrev[month] : "???"; }

const char* StorTimeInfo::DayOfWeekStr() const { return dayOfWeek < 7 ? dowStr[dayOfWeek] : "???"; }

const char* StorTimeInfo::DayOfWeekAbbrev() const { return dayOfWeek < 7 ? dowAbbrev[dayOfWeek] : "???"; }

// ---------------------------------------------------------------- sleep

void MilliSleep(long milliSec)
{
    if (milliSec <= 0)
        return;
    struct timeval timeout;
    timeout.tv_sec = milliSec / 1000;
    timeout.tv_usec = (milliSec % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}
