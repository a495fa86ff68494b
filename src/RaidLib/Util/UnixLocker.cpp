#include "RaidLib/Util/UnixLocker.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/TarnellDirs.h"

namespace {

// The mode of the marker: root's alone, so that no other user can open it
// and so hold or wait on its lock.
const mode_t MARKER_MODE = 0600;
// Times the marker may be found replaced after its lock was taken before a
// locker gives up: only a marker that others could open is replaced, once.
const int MAX_TURNS = 8;
// The longest pause between two tries of the lock while the wait is short.
const long LONGEST_PAUSE_MS = 10;
// How long a locker waits for the lock of a marker that others could open
// before it replaces it: a locker of this version holds that lock only
// while it replaces the file; whoever holds it longer is taken for one that
// never lets go, which the replacement is for.
const long REPLACE_WAIT_MS = 500;

std::atomic<long> longWaitMs{10000};
std::atomic<UnixLocker::OpenedHook> openedHook{nullptr};

// The markers' folder a test chose, with its final "/", or "" for their
// own: plain data and a mutex initialised statically, nothing to destroy at
// exit. The mutex is made anew in a forked child: another thread may hold it
// at the fork, naming a marker.
std::mutex folderLock;
StorForkSafe folderLockRenewed(folderLock);
char markerFolder[UnixLocker::MAX_MARKER_NAME + 1] = "";

// The markers' own folder: the run folder where the build fixes one, else
// "/"; only root can write either.
const char* ownMarkerFolder() { return *TARNELL_RUN_PREFIX ? TARNELL_RUN_PREFIX : "/"; }

// Every locker of the process, so that a child made by fork closes the
// descriptors of their markers before anything else runs in it: a lock of
// an open file is held while any descriptor of it is open, and the child's
// copies would hold the parent's lock after the parent ended. A marker's
// descriptor is opened and closed holding this mutex, which a fork takes
// too (UnixLocker::aroundForks), so that no child gets one that the list
// does not show. Plain data and a mutex initialised statically.
pthread_mutex_t lockersLock = PTHREAD_MUTEX_INITIALIZER;
UnixLocker* firstLocker = nullptr;

void lockLockers() { pthread_mutex_lock(&lockersLock); }
void unlockLockers() { pthread_mutex_unlock(&lockersLock); }

struct LockersHold {
    LockersHold() { lockLockers(); }
    ~LockersHold() { unlockLockers(); }
    LockersHold(const LockersHold&) = delete;
    LockersHold& operator=(const LockersHold&) = delete;
};

long millisecondsSince(const struct timespec& start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// The pause after one of the given length between two tries of a lock:
// doubled, up to LONGEST_PAUSE_MS.
long nextPause(long pause) { return pause * 2 < LONGEST_PAUSE_MS ? pause * 2 : LONGEST_PAUSE_MS; }

// The name in the folder names the open file.
bool namesFile(const StorFolder& folder, const char* name, int fd)
{
    struct stat named;
    struct stat open;
    return fstatat(folder.Fd(), name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Takes the lock of the open marker, trying without waiting, with pauses,
// while the name still names it, for at most REPLACE_WAIT_MS. True when the
// marker is this locker's to replace: still named, and locked by it or held
// by another for all that time.
bool mayReplaceMarker(const StorFolder& folder, const char* name, int fd)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long pause = 1;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || millisecondsSince(start) >= REPLACE_WAIT_MS)
            break;
        if (!namesFile(folder, name, fd))
            return false;
        MilliSleep(pause);
        pause = nextPause(pause);
    }
    return namesFile(folder, name, fd);
}

// The library type whose error log hears of the lock: the Pelm and Yub
// debug states hold their types' locks; any other lock reports as an
// untyped call does (the thread's innermost scope, else the default type).
EnumStorLibType logTypeOf(EnumAdapterType type)
{
    if (type == PELM)
        return STORLIB_PELM;
    if (type == YUB)
        return STORLIB_YUB;
    return STORLIB_UNKNOWN;
}

} // namespace

StorForkSafe UnixLocker::aroundForks(lockLockers, unlockLockers, closeMarkersInChild);

long UnixLocker::setLongWait(long milliseconds) { return longWaitMs.exchange(milliseconds); }

UnixLocker::OpenedHook UnixLocker::setOpenedHookForTest(OpenedHook hook) { return openedHook.exchange(hook); }

void UnixLocker::setFolderForTest(const char* folder)
{
    std::lock_guard<std::mutex> hold(folderLock);
    if (!folder || !*folder)
        markerFolder[0] = '\0';
    else
        snprintf(markerFolder, sizeof markerFolder, "%s%s", folder, folder[strlen(folder) - 1] == '/' ? "" : "/");
}

std::mutex& UnixLocker::folderLockForTest() { return folderLock; }

void UnixLocker::markerName(EnumAdapterType type, const char* qualifier, char* pNameOUT)
{
    std::lock_guard<std::mutex> hold(folderLock);
    // A name cut at the limit is still one lock's name; one that cannot be
    // formatted is none (an empty name, which no marker has).
    if (snprintf(pNameOUT, MAX_MARKER_NAME + 1, "%sStorLock%d%s", markerFolder[0] ? markerFolder : ownMarkerFolder(),
                 static_cast<int>(type), qualifier ? qualifier : "") < 0)
        pNameOUT[0] = '\0';
}

void UnixLocker::say(const char* pFormatIN, ...) const
{
    char text[MAX_MARKER_NAME + 200];
    va_list args;
    va_start(args, pFormatIN);
    vsnprintf(text, sizeof text, pFormatIN, args);
    va_end(args);
    // Once per cause (StorSayOnce) and in the error log.
    if (StorSayOnce(lockName, text))
        StorErrorPrintf(logType, __FILE__, __LINE__, "Inter-process lock %s: %s", lockName, text);
}

UnixLocker::UnixLocker(EnumAdapterType type, const char* qualifier)
{
    sem_init(&threads, 0, 1);
    owner = getpid();
    markerName(type, qualifier, lockName);
    logType = logTypeOf(type);
    {
        LockersHold hold;
        nextLocker = firstLocker;
        if (firstLocker)
            firstLocker->previousLocker = this;
        firstLocker = this;
    }
    openMarker();
}

UnixLocker::~UnixLocker()
{
    // Closing the marker gives the lock back.
    closeMarker();
    {
        LockersHold hold;
        if (previousLocker)
            previousLocker->nextLocker = nextLocker;
        else
            firstLocker = nextLocker;
        if (nextLocker)
            nextLocker->previousLocker = previousLocker;
    }
    sem_destroy(&threads);
}

void UnixLocker::closeMarkersInChild()
{
    // The forking thread holds the list (lockLockers), and is the child's
    // only thread.
    for (UnixLocker* locker = firstLocker; locker; locker = locker->nextLocker) {
        if (locker->markerFd >= 0)
            close(locker->markerFd);
        locker->markerFd = -1;
    }
    unlockLockers();
}

void UnixLocker::closeMarkerFd()
{
    LockersHold hold;
    if (markerFd >= 0)
        close(markerFd);
    markerFd = -1;
}

void UnixLocker::closeMarker()
{
    closeMarkerFd();
    folder.Close();
}

bool UnixLocker::openMarker()
{
    closeMarker();
    char folderPath[PATH_MAX];
    const char* name = nullptr;
    if (!StorSplitPath(lockName, folderPath, &name)) {
        say("lock not held: the name is not that of a file");
        return false;
    }
    markerBase = name;
    tarnellMakeRunFolderFor(lockName);
    // A folder that no other user can write, sticky or not: in a sticky one
    // they could make the marker's name first.
    StorFileRefusal why = STOR_FILE_UNAVAILABLE;
    if (!folder.Open(folderPath, lockName, &why)) {
        if (why == STOR_FILE_UNAVAILABLE)
            say("lock not held: its folder cannot be opened (%s)", strerror(errno));
        else
            say("lock not held: its folder is refused");
        return false;
    }
    for (int turn = 0; turn < 2; ++turn) {
        mode_t before = 0;
        int fd;
        {
            // Known to a fork from its opening on.
            LockersHold hold;
            fd = markerFd = StorOpenFdAt(folder, name, lockName, O_RDONLY | O_CREAT, MARKER_MODE, &why,
                                         STOR_OPEN_KEEP_MODE, &before);
        }
        if (fd < 0) {
            if (why == STOR_FILE_UNAVAILABLE)
                say("lock not held: its file cannot be opened (%s)", strerror(errno));
            else
                say("lock not held: its file is refused");
            break;
        }
        if ((before & 077) == 0)
            return true;
        // Others could open it, and may hold it open from then: it is
        // replaced by a new file that none of them has. A process that holds
        // the old one's lock checks the name once it has it, and takes the
        // new one's. Replaced holding the old one's lock, and only while the
        // name still names it: of the lockers that found it so together, one
        // replaces it and the others find the new file, so that none replaces
        // a file another already holds the lock of.
        if (mayReplaceMarker(folder, name, fd)) {
            StorNewFile fresh(lockName, MARKER_MODE);
            if (!fresh.Commit()) {
                say("lock not held: its file, which other users could open, cannot be replaced");
                break;
            }
            StorSayOnce(lockName, "replaced the lock's file, which other users could open, by one of root's alone");
        }
        closeMarkerFd();
    }
    closeMarker();
    return false;
}

bool UnixLocker::markerStillNamed() const { return namesFile(folder, markerBase, markerFd); }

bool UnixLocker::lockMarker()
{
    for (int turn = 0; turn < MAX_TURNS; ++turn) {
        if (const OpenedHook hook = openedHook.load())
            hook();
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const long longWait = longWaitMs.load();
        long pause = 1;
        bool reported = false;
        // Tried without waiting, with pauses, until the wait has been said;
        // then waited for.
        while (flock(markerFd, LOCK_EX | (reported ? 0 : LOCK_NB)) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                say("lock not held: its file cannot be locked (%s)", strerror(errno));
                return false;
            }
            const long waited = millisecondsSince(start);
            if (waited >= longWait) {
                reported = true;
                fprintf(stderr, "lock %s: waited %ld.%03ld s for the lock and waits on\n", lockName, waited / 1000,
                        waited % 1000);
                StorErrorPrintf(logType, __FILE__, __LINE__,
                                "Waited %ld.%03ld s for the inter-process lock %s; waiting on", waited / 1000,
                                waited % 1000, lockName);
                continue;
            }
            MilliSleep(pause);
            pause = nextPause(pause);
        }
        if (reported) {
            const long waited = millisecondsSince(start);
            fprintf(stderr, "lock %s: took the lock after %ld.%03ld s\n", lockName, waited / 1000, waited % 1000);
            StorErrorPrintf(logType, __FILE__, __LINE__, "Took the inter-process lock %s after %ld.%03ld s", lockName,
                            waited / 1000, waited % 1000);
        }
        if (markerStillNamed())
            return true;
        // Replaced while this process waited: the lock is the new file's.
        flock(markerFd, LOCK_UN);
        if (!openMarker())
            return false;
    }
    say("lock not held: its file was replaced each time this process had locked it");
    return false;
}

bool UnixLocker::getLock()
{
    if (owner != getpid()) {
        // A child made by fork: its fork handler closed the parent's marker;
        // the child opens its own, and none of its threads holds the lock.
        closeMarker();
        sem_destroy(&threads);
        sem_init(&threads, 0, 1);
        held = false;
        owner = getpid();
    }
    while (sem_wait(&threads) == -1 && errno == EINTR) {
    }
    if ((markerFd >= 0 || openMarker()) && lockMarker()) {
        held = true;
        return true;
    }
    sem_post(&threads);
    return false;
}

void UnixLocker::releaseLock()
{
    if (!held || owner != getpid())
        return;
    held = false;
    flock(markerFd, LOCK_UN);
    sem_post(&threads);
}

UnixSemLocker::UnixSemLocker(long count)
{
    initialCount = static_cast<int>(count);
    sem_init(&semHandle, 0, static_cast<unsigned>(count < 0 ? 0 : count));
}

UnixSemLocker::~UnixSemLocker() { sem_destroy(&semHandle); }

bool UnixSemLocker::getLock()
{
    while (sem_wait(&semHandle) == -1 && errno == EINTR) {
    }
    return true;
}

void UnixSemLocker::releaseLock() { sem_post(&semHandle); }

bool UnixSemLocker::getLockWithTimeout(long milliseconds)
{
    if (milliseconds == 0)
        return false;
    for (long tries = 0;;) {
        if (sem_trywait(&semHandle) == 0)
            return true;
        MilliSleep(1);
        if (milliseconds > 0 && ++tries >= milliseconds)
            return false;
    }
}
