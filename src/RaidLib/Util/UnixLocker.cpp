#include "RaidLib/Util/UnixLocker.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorOS.h"

namespace {

const int PROJECT_ID = 54321;
// Sets made, found and removed before a locker gives up: only another
// user making the set again each time after it is removed uses them up.
const int MAX_SET_ATTEMPTS = 8;
// How often a set that is not ready yet is looked at again.
const long NOT_READY_POLL_MS = 10;

std::atomic<long> longWaitMs{10000};
std::atomic<long> notReadyWaitMs{1000};

// The argument of semctl, which the program has to declare itself.
union SemArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// One operation on semaphore 0, repeated while a signal interrupts it.
int semAdd(int semID, short delta, short flags)
{
    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = flags;
    int rc;
    while ((rc = semop(semID, &op, 1)) == -1 && errno == EINTR) {
    }
    return rc;
}

long millisecondsSince(const struct timespec& start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// What a set with the key is to this process.
enum class SetState { OURS, NOT_READY, FOREIGN, GONE };

SetState examine(int id)
{
    struct semid_ds ds;
    memset(&ds, 0, sizeof ds);
    SemArg arg;
    arg.buf = &ds;
    if (semctl(id, 0, IPC_STAT, arg) == -1)
        // EACCES: a set of another user that gives us no access.
        return errno == EINVAL || errno == EIDRM ? SetState::GONE : SetState::FOREIGN;
    // The creator keeps the owner's rights (and may change the owner), so
    // both must be this process's user.
    const uid_t me = geteuid();
    if (ds.sem_perm.uid != me || ds.sem_perm.cuid != me || (ds.sem_perm.mode & 077) != 0)
        return SetState::FOREIGN;
    // Its maker's first operation makes a new set ready.
    return ds.sem_otime == 0 ? SetState::NOT_READY : SetState::OURS;
}

// The library type whose error log hears of a long wait: the Pelm and Yub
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

long UnixLocker::setLongWait(long milliseconds) { return longWaitMs.exchange(milliseconds); }

long UnixLocker::setNotReadyWait(long milliseconds) { return notReadyWaitMs.exchange(milliseconds); }

void UnixLocker::report(const char* pFormatIN, ...) const
{
    char text[MAX_MARKER_NAME + 200];
    va_list args;
    va_start(args, pFormatIN);
    vsnprintf(text, sizeof text, pFormatIN, args);
    va_end(args);
    fprintf(stderr, "lock %s: %s\n", lockName, text);
}

void UnixLocker::markerName(EnumAdapterType type, const char* qualifier, char* pNameOUT)
{
    snprintf(pNameOUT, MAX_MARKER_NAME + 1, "/StorLock%d%s", static_cast<int>(type), qualifier ? qualifier : "");
}

UnixLocker::UnixLocker(EnumAdapterType type, const char* qualifier) : semID(-1)
{
    char name[MAX_MARKER_NAME + 1];
    markerName(type, qualifier, name);

    FILE* marker = StorOpenFile(name, "w+");
    if (marker)
        fclose(marker);
    else
        perror("File open failed");

    key_t key = ftok(name, PROJECT_ID);
    if (key == -1) {
        perror("key for lock unavailable");
        return;
    }

    snprintf(lockName, sizeof lockName, "%s", name);
    logType = logTypeOf(type);
    semID = ownSet(key);
}

// Any id from 0 up is a set; only -1 is a failure.
int UnixLocker::ownSet(key_t key)
{
    for (int attempt = 0; attempt < MAX_SET_ATTEMPTS; ++attempt) {
        int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
        if (id >= 0) {
            // A new set counts 0 and was never operated on: its first
            // operation, without undo, frees the lock and makes the set
            // ready for the others (its sem_otime), in one step.
            if (semAdd(id, 1, 0) == 0)
                return id;
            if (errno == EINVAL || errno == EIDRM)
                continue; // removed meanwhile as abandoned
            perror("set value for semaphore failed");
            return -1;
        }
        if (errno != EEXIST) {
            perror("semaphore set unavailable");
            return -1;
        }
        id = semget(key, 1, 0);
        if (id < 0) {
            if (errno == ENOENT)
                continue;
            perror("semaphore set unavailable");
            return -1;
        }
        SetState state = examine(id);
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (state == SetState::NOT_READY && millisecondsSince(start) < notReadyWaitMs.load()) {
            MilliSleep(NOT_READY_POLL_MS);
            state = examine(id);
        }
        if (state == SetState::OURS)
            return id;
        if (state == SetState::GONE)
            continue;
        const char* what = state == SetState::FOREIGN ? "was not this user's alone" : "its maker never made ready";
        // By id: a set made with the key meanwhile has another id.
        if (semctl(id, 0, IPC_RMID) == 0) {
            report("removed semaphore set %d, which %s", id, what);
        } else if (errno != EINVAL && errno != EIDRM) {
            report("semaphore set %d, which %s, cannot be removed (%s); no lock", id, what, strerror(errno));
            return -1;
        }
    }
    report("no semaphore set of its own after %d attempts; no lock", MAX_SET_ATTEMPTS);
    return -1;
}

UnixLocker::~UnixLocker() = default;

void UnixLocker::getLock()
{
    if (semID < 0)
        return;
    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = -1;
    // Undo: a process that ends while holding the lock gives it back.
    op.sem_flg = SEM_UNDO;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long longWait = longWaitMs.load();
    bool reported = false;
    for (;;) {
        int rc;
        if (reported) {
            rc = semop(semID, &op, 1);
        } else {
            long left = longWait - millisecondsSince(start);
            if (left < 1)
                left = 1;
            struct timespec slice;
            slice.tv_sec = left / 1000;
            slice.tv_nsec = (left % 1000) * 1000000;
            rc = semtimedop(semID, &op, 1, &slice);
        }
        if (rc == 0)
            break;
        // Any failure but a signal or the end of the slice leaves the lock
        // untaken, as the set is gone.
        if (errno != EINTR && errno != EAGAIN)
            return;
        const long waited = millisecondsSince(start);
        if (!reported && waited >= longWait) {
            reported = true;
            report("waited %ld.%03ld s for the lock (semaphore set %d) and waits on", waited / 1000, waited % 1000,
                   semID);
            StorErrorPrintf(logType, __FILE__, __LINE__,
                            "Waited %ld.%03ld s for the inter-process lock %s (semaphore set %d); waiting on",
                            waited / 1000, waited % 1000, lockName, semID);
        }
    }
    if (reported) {
        const long waited = millisecondsSince(start);
        report("took the lock after %ld.%03ld s", waited / 1000, waited % 1000);
        StorErrorPrintf(logType, __FILE__, __LINE__, "Took the inter-process lock %s after %ld.%03ld s", lockName,
                        waited / 1000, waited % 1000);
    }
}

void UnixLocker::releaseLock()
{
    if (semID >= 0)
        semAdd(semID, 1, SEM_UNDO);
}

UnixSemLocker::UnixSemLocker(long count)
{
    initialCount = static_cast<int>(count);
    sem_init(&semHandle, 0, static_cast<unsigned>(count < 0 ? 0 : count));
}

UnixSemLocker::~UnixSemLocker() { sem_destroy(&semHandle); }

void UnixSemLocker::getLock()
{
    while (sem_wait(&semHandle) == -1 && errno == EINTR) {
    }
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
