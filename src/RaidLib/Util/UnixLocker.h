#ifndef UNIXLOCKER_H
#define UNIXLOCKER_H

// Lockers behind one small interface: UnixLocker excludes holders in all
// processes (a lock file in a folder only root can write), UnixSemLocker is
// a counting semaphore private to the process.

#include <semaphore.h>
#include <sys/types.h>

#include <mutex>

#include "RaidLib/Util/Addr.h"
#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorOS.h"

class STOR_EXPORT Locker {
public:
    virtual ~Locker() = default;
    // Takes the lock, waiting as long as needed; false when the caller does
    // not hold it (and must not go on as if it did).
    virtual bool getLock() = 0;
    virtual void releaseLock() = 0;
};

class STOR_EXPORT SemLocker : public Locker {
public:
    // True when the lock was taken within the given milliseconds.
    virtual bool getLockWithTimeout(long milliseconds) = 0;

protected:
    sem_t semHandle;
    int initialCount = 0;
};

// An inter-process lock: every process that builds a UnixLocker with the
// same adapter type and qualifier locks the same file, the marker
// "/StorLock<type><qualifier>", with an exclusive flock, and the threads of a
// process are kept apart as well. The marker outlives the object.
//
// No other user can take, hold or block the lock: the marker is made with
// mode 0600 in a folder that only root can write ("/", or the packages' run
// folder, TARNELL_RUN_PREFIX, made again when missing), so no one else can
// make it first, open it, or swap it; and the lock belongs to an open file,
// so that a process that ends, however it ends, gives it back, and none can
// remove it from under a holder. The open file is the holder's process's
// alone: a child made by fork closes its copies of the markers' descriptors
// as it starts (a fork handler), so that it neither shares its parent's
// hold nor keeps it after the parent ends. A marker that others could open
// (an earlier version made them 0644, and one may hold it open from then)
// is replaced by a new file before it is locked, and a holder checks, once
// it holds the lock, that the marker's name still names the file it
// locked.
//
// getLock answers whether the caller holds the lock. It does not when the
// marker cannot be had (a process that is not root, where root's marker
// exists or "/" cannot be written; a refused folder); that is said once per
// cause (StorSayOnce) and in the error log of the library type the
// lock belongs to, and the next getLock tries again. A wait for the lock
// that lasts long (10 seconds) is said once in the same places, and the
// wait goes on: only root's processes can hold it, and a holder that ends
// gives it back.
class STOR_EXPORT UnixLocker : public Locker {
public:
    UnixLocker(EnumAdapterType type, const char* qualifier);
    ~UnixLocker() override;
    UnixLocker(const UnixLocker&) = delete;
    UnixLocker& operator=(const UnixLocker&) = delete;

    bool getLock() override;
    void releaseLock() override;

    // True while the locker has its marker open (it can lock).
    bool hasMarker() const { return markerFd >= 0; }

    // Longest marker file name, without the terminator.
    static const unsigned MAX_MARKER_NAME = 255;
    // Builds the marker file name into a buffer of MAX_MARKER_NAME + 1
    // characters (a longer qualifier is cut), in the markers' folder ("/",
    // or the run folder where the build fixes one).
    static void markerName(EnumAdapterType type, const char* qualifier, char* pNameOUT);

    // Test seams; each returns the value it replaces. The wait for the lock
    // after which it is reported (10000 ms). The folder of the markers (null:
    // back to the markers' own), so that a test's locks are its own; lockers
    // made before keep theirs.
    static long setLongWait(long milliseconds);
    static void setFolderForTest(const char* folder);
    // The lock of that folder's name, for a test that holds it while
    // another thread forks.
    static std::mutex& folderLockForTest();
    // Called in a locker between opening its marker and locking it.
    typedef void (*OpenedHook)();
    static OpenedHook setOpenedHookForTest(OpenedHook hook);

private:
    // Opens the marker (making it when missing, replacing it when others
    // could open it); false when there is none to lock.
    bool openMarker();
    void closeMarker();
    // Closes the marker's descriptor, as a fork sees it.
    void closeMarkerFd();
    // The fork handler of a child: closes every locker's marker descriptor.
    static void closeMarkersInChild();
    // Around a fork: the list of lockers taken before it, given back after
    // it, and every marker's descriptor closed in the child.
    static StorForkSafe aroundForks;
    // Takes the file lock, waiting; false when it cannot.
    bool lockMarker();
    // The marker's name still names the file locked.
    bool markerStillNamed() const;
    void say(const char* pFormatIN, ...) const __attribute__((format(printf, 2, 3)));

    EnumStorLibType logType = STORLIB_UNKNOWN;
    char lockName[MAX_MARKER_NAME + 1] = {};
    const char* markerBase = lockName;
    StorFolder folder;
    int markerFd = -1;
    // The process the locker's state belongs to: a child made by fork
    // starts without its parent's marker, hold and waiting threads, and
    // opens a marker of its own.
    pid_t owner = 0;
    // The threads of this process, one at a time; a thread other than the
    // holder may release, as with a semaphore.
    sem_t threads;
    bool held = false;
    // The process's lockers, whose marker descriptors a child made by fork
    // closes.
    UnixLocker* previousLocker = nullptr;
    UnixLocker* nextLocker = nullptr;
};

// A counting semaphore private to the process.
class STOR_EXPORT UnixSemLocker : public SemLocker {
public:
    explicit UnixSemLocker(long count);
    ~UnixSemLocker() override;
    UnixSemLocker(const UnixSemLocker&) = delete;
    UnixSemLocker& operator=(const UnixSemLocker&) = delete;

    // Always true: it waits until it holds the semaphore.
    bool getLock() override;
    void releaseLock() override;
    // 0 returns false at once; a positive count tries that many times, one
    // millisecond apart; a negative count waits without limit.
    bool getLockWithTimeout(long milliseconds) override;
};

// The platform's inter-process locker.
typedef UnixLocker OSLocker;

#endif
