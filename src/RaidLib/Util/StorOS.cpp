#include "RaidLib/Util/StorOS.h"

#include "RaidLib/Util/StorFolderWalk.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLogText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <syslog.h>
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
// initialised statically: nothing to destroy at exit. The mutex is made
// anew in a forked child: another thread may hold it at the fork.
const int SAID_SLOTS = 64;
uint64_t saidLines[SAID_SLOTS];
int saidCount = 0;
int saidNext = 0;
std::mutex saidLock;
StorForkSafe saidLockRenewed(saidLock);

// The paths said for (StorSayForPath), as hashes of the absolute path, and
// the second each was last said for; under the same lock.
uint64_t saidPaths[SAID_SLOTS];
time_t saidSeconds[SAID_SLOTS];
int saidPathCount = 0;
int saidPathNext = 0;

uint64_t hashText(uint64_t hash, const char* text)
{
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return hash;
}

// True the first time (as far as the table remembers) for the key.
bool firstSaying(uint64_t key)
{
    std::lock_guard<std::mutex> hold(saidLock);
    bool first = true;
    for (int i = 0; i < saidCount && first; ++i)
        first = saidLines[i] != key;
    if (first) {
        saidLines[saidNext] = key;
        saidNext = (saidNext + 1) % SAID_SLOTS;
        if (saidCount < SAID_SLOTS)
            ++saidCount;
    }
    return first;
}

// True unless the path's key was said for in this second; remembers it.
bool firstThisSecond(uint64_t key, time_t second)
{
    std::lock_guard<std::mutex> hold(saidLock);
    for (int i = 0; i < saidPathCount; ++i) {
        if (saidPaths[i] == key) {
            if (saidSeconds[i] == second)
                return false;
            saidSeconds[i] = second;
            return true;
        }
    }
    saidPaths[saidPathNext] = key;
    saidSeconds[saidPathNext] = second;
    saidPathNext = (saidPathNext + 1) % SAID_SLOTS;
    if (saidPathCount < SAID_SLOTS)
        ++saidPathCount;
    return true;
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

// A way walked from the current directory (".", "./a/b") as a path from
// "/", into a buffer of 2 * PATH_MAX characters; an absolute one as it is.
void absoluteWay(const char* way, char* out)
{
    const size_t size = 2 * PATH_MAX;
    if (way[0] && way[0] != '/' && getcwd(out, PATH_MAX)) {
        const size_t length = strlen(out);
        if (strcmp(way, ".") != 0)
            snprintf(out + length, size - length, "%s%s", length && out[length - 1] == '/' ? "" : "/",
                     way[0] == '.' && way[1] == '/' ? way + 2 : way);
    } else {
        snprintf(out, size, "%s", way);
    }
}

void sayRefusal(const char* pPathIN, StorFileRefusal why, const char* detail)
{
    if (!pPathIN || why == STOR_FILE_ACCEPTED || why == STOR_FILE_UNAVAILABLE)
        return;
    // A folder on a relative way is named from the current directory.
    char folder[2 * PATH_MAX];
    absoluteWay(detail ? detail : "", folder);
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

// Where a walk is: the folder reached (an O_PATH descriptor), whether others
// may write it (sticky, as /tmp), the way so far as text (for what is said),
// and, when it stops, why.
struct Walk {
    int fd = -1;
    bool shared = false;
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

// Checks the folder the walk stands in: one on the way may be writable by
// others only when sticky, the last one of a private walk (the folder of a
// file) not at all.
bool folderAccepted(Walk& walk, bool last, bool privateIN)
{
    struct stat st;
    if (fstat(walk.fd, &st) != 0) {
        walk.error = errno;
        return false;
    }
    walk.shared = othersMayWrite(st);
    if (!S_ISDIR(st.st_mode))
        walk.why = STOR_FOLDER_NOT_FOLDER;
    else if (!ownersOrRoots(st))
        walk.why = STOR_FOLDER_OTHER_OWNER;
    else if (othersMayWrite(st) && (!(st.st_mode & S_ISVTX) || (last && privateIN)))
        walk.why = STOR_FOLDER_OTHERS_WRITE;
    else
        return true;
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
        // the link's owner can change: followed when it is theirs. In a
        // folder others may write, only while it has one name: another name
        // there is one another user gave root's link, where the kernel lets
        // them link what is not theirs (fs.protected_hardlinks=0).
        if (!ownersOrRoots(st) || (walk.shared && st.st_nlink != 1)) {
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
// refusal naming the subject. With wayOUT, the way walked without links.
int openFolder(const char* pPathIN, bool privateIN, const char* pSubjectIN, StorFileRefusal* pWhyOUT,
               char* wayOUT = nullptr)
{
    Walk walk;
    walk.way[0] = '\0';
    if (walkTo(pPathIN, privateIN, walk)) {
        if (wayOUT)
            memcpy(wayOUT, walk.way, sizeof walk.way);
        // Kept open by its user, as the files in it are: above 2.
        const int fd = aboveStandardDescriptors(walk.fd);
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

std::atomic<const char*> systemLogSocket{nullptr};

// Whether standard error goes nowhere: closed, or the null device.
bool standardErrorGoesNowhere()
{
    struct stat st;
    return fstat(STDERR_FILENO, &st) != 0 || (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));
}

// The line as one datagram to the system log, as syslog(3) sends it
// ("<28>Dec 16 06:33:59 program[pid]: line", a warning of the daemons),
// never waiting: a log daemon that is missing or behind loses it.
void toSystemLog(const char* line)
{
    const char* socketPath = systemLogSocket.load();
    struct sockaddr_un to;
    memset(&to, 0, sizeof to);
    to.sun_family = AF_UNIX;
    snprintf(to.sun_path, sizeof to.sun_path, "%s", socketPath ? socketPath : "/dev/log");
    const time_t now = time(nullptr);
    struct tm local;
    char stamp[32] = "";
    if (localtime_r(&now, &local))
        strftime(stamp, sizeof stamp, "%b %e %H:%M:%S ", &local);
    char message[3 * PATH_MAX + 256];
    const int n = snprintf(message, sizeof message, "<%d>%s%s[%d]: %s", LOG_DAEMON | LOG_WARNING, stamp,
                           program_invocation_short_name, static_cast<int>(getpid()), line);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (n <= 0 || fd < 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    const size_t length = static_cast<size_t>(n) < sizeof message ? static_cast<size_t>(n) : sizeof message - 1;
    const ssize_t sent = sendto(fd, message, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const struct sockaddr*>(&to), sizeof to);
    (void)sent;
    close(fd);
}

// Says "<directory><separator><path>: <text>" in one line, escaped
// (StorEscapeText): the paths and the text name folders of other users. To
// standard error, or where that goes nowhere to the system log.
void sayLine(const char* directory, const char* separator, const char* path, const char* text)
{
    char line[3 * PATH_MAX + 128];
    size_t length = 0;
    const char* const pieces[] = {directory, separator, path, ": ", text};
    for (const char* piece : pieces)
        if (!StorEscapeText(piece, strlen(piece), line, length, sizeof line - 2))
            break;
    line[length] = '\n';
    line[length + 1] = '\0';
    if (standardErrorGoesNowhere()) {
        line[length] = '\0';
        toSystemLog(line);
    } else {
        // One write, so that the line is not mixed with others; a
        // standard error that is full loses it.
        const ssize_t written = write(STDERR_FILENO, line, length + 1);
        (void)written;
    }
}

// The current directory that a relative path is taken from ("" for an
// absolute one, or where it cannot be had), and the separator after it.
const char* directoryOf(const char* path, char (&directory)[PATH_MAX])
{
    directory[0] = '\0';
    if (path[0] != '/' && !getcwd(directory, sizeof directory))
        directory[0] = '\0';
    return directory[0] && directory[strlen(directory) - 1] != '/' ? "/" : "";
}

} // namespace

namespace {

// Says the line when it is the first of its path and text (byText), or the
// first of its path in this second.
bool sayWhenFirst(const char* pPathIN, const char* pTextIN, bool byText)
{
    if (!pPathIN || !pTextIN)
        return false;
    const int error = errno;
    char directory[PATH_MAX];
    const char* separator = directoryOf(pPathIN, directory);
    const uint64_t key = hashText(hashText(hashText(14695981039346656037ull, directory), separator), pPathIN);
    const bool now = byText ? firstSaying(hashText(key, pTextIN)) : firstThisSecond(key, StorClockSeconds());
    if (now)
        sayLine(directory, separator, pPathIN, pTextIN);
    errno = error;
    return now;
}

} // namespace

bool StorSayOnce(const char* pPathIN, const char* pTextIN) { return sayWhenFirst(pPathIN, pTextIN, true); }

bool StorSayForPath(const char* pPathIN, const char* pTextIN) { return sayWhenFirst(pPathIN, pTextIN, false); }

void StorSetSystemLogForTest(const char* pSocketPathIN) { systemLogSocket.store(pSocketPathIN); }

void StorForgetSaidForTest()
{
    std::lock_guard<std::mutex> hold(saidLock);
    saidCount = 0;
    saidNext = 0;
    saidPathCount = 0;
    saidPathNext = 0;
}

std::mutex& StorSaidLockForTest() { return saidLock; }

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

bool StorFolder::Open(const char* pPathIN, const char* pSubjectIN, StorFileRefusal* pWhyOUT)
{
    Close();
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!pPathIN) {
        errno = EINVAL;
        return false;
    }
    fd = openFolder(*pPathIN ? pPathIN : ".", true, pSubjectIN, pWhyOUT);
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
        return Open(path, nullptr, pWhyOUT);
    // The parent is a folder on the way: a folder made there, or found, is
    // checked below as every folder of the libraries' files.
    StorFolder parent;
    parent.fd = openFolder(parentPath, false, path, pWhyOUT);
    if (parent.fd < 0)
        return false;
    if (mkdirat(parent.fd, name, modeIN & 07777) == 0) {
        // Exactly the mode, whatever the umask: a folder of ours in a folder
        // that only its owner, or with the sticky bit the folder's owner,
        // can change. One whose mode cannot be set keeps the mode the umask
        // left, which gives others no more than asked: it is used, and the
        // narrower mode said once.
        if (fchmodat(parent.fd, name, modeIN & 07777, 0) != 0) {
            char text[128];
            snprintf(text, sizeof text, "made, but its mode cannot be set to %04o (%s)",
                     static_cast<unsigned>(modeIN & 07777), strerror(errno));
            StorSayOnce(path, text);
        }
    }
    // Made now or there before: checked as every folder of the files.
    return Open(path, nullptr, pWhyOUT);
}

void StorFolder::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

namespace {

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
        return refuse(-1, refusalOfOpenError(error), error, (optionsIN & STOR_OPEN_UNSAID) ? nullptr : pPathIN,
                      nullptr, pWhyOUT);
    }
    struct stat st;
    const StorFileRefusal why = checkOpenFile(fd, optionsIN, st);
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
    if (!folder.Open(folderPath, pPathIN, pWhyOUT))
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

// ---- what the check of a library to load uses of the walk (StorFolderWalk.h)

static_assert(STOR_LINKS_FOLLOWED == MAX_LINKS_ON_THE_WAY, "the check follows the links the walk follows");

bool StorWalkToFolder(const char* pPathIN, StorFolderWalk& walkOUT)
{
    Walk walk;
    walk.way[0] = '\0';
    const bool reached = walkTo(pPathIN, true, walk);
    walkOUT.fd = walk.fd;
    walkOUT.shared = walk.shared;
    walkOUT.why = walk.why;
    walkOUT.error = walk.error;
    memcpy(walkOUT.way, walk.way, sizeof walk.way);
    return reached;
}

void StorRefusalWords(StorFileRefusal whyIN, const char* pWayIN, char* pTextOUT, size_t sizeIN)
{
    char folder[2 * PATH_MAX];
    absoluteWay(pWayIN ? pWayIN : "", folder);
    refusalText(whyIN, folder, pTextOUT, sizeIN);
}

void StorAbsoluteWay(const char* pWayIN, char* pPathOUT) { absoluteWay(pWayIN, pPathOUT); }

StorFileRefusal StorCheckTrustedFd(int fdIN, struct stat& stOUT)
{
    return checkOpenFile(fdIN, STOR_OPEN_TRUSTED, stOUT);
}

bool StorOwnersOrRoots(const struct stat& stIN) { return ownersOrRoots(stIN); }

bool StorOthersMayWrite(const struct stat& stIN) { return othersMayWrite(stIN); }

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
