#ifndef UNIXLOCKER_H
#define UNIXLOCKER_H

// Lockers behind one small interface: UnixLocker excludes holders in all
// processes (a System V semaphore found through a marker file in "/"),
// UnixSemLocker is a counting semaphore private to the process.

#include <semaphore.h>
#include <sys/types.h>

#include "RaidLib/Util/Addr.h"
#include "RaidLib/Util/StorExport.h"

class STOR_EXPORT Locker {
public:
    virtual ~Locker() = default;
    // Takes the lock, waiting as long as needed.
    virtual void getLock() = 0;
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

// An inter-process lock: every process of one user that builds a UnixLocker
// with the same adapter type and qualifier gets the same semaphore. The
// marker file "/StorLock<type><qualifier>" is the source of the semaphore's
// key; it and the semaphore set outlive the object. The semaphore is taken
// with undo, so the lock of a process that ends while holding it is given
// back.
//
// The set admits its owner alone (mode 0600). A set with the key that another
// user made or owns, or that gives group or others any access, is never
// used: the locker removes it and makes its own; when it cannot (a process
// that is not root), it reports that on standard error and locks nothing. A
// set that its maker never made ready (the maker died between making it and
// its first operation) is removed likewise after a second.
//
// A wait for the lock that lasts long (10 seconds) is reported once in the
// error log of the library type the lock belongs to (Pelm or Yub for their
// adapter types, else the calling thread's) and on standard error, and the
// wait goes on: giving up would let two holders in.
class STOR_EXPORT UnixLocker : public Locker {
public:
    UnixLocker(EnumAdapterType type, const char* qualifier);
    ~UnixLocker() override;
    UnixLocker(const UnixLocker&) = delete;
    UnixLocker& operator=(const UnixLocker&) = delete;

    void getLock() override;
    void releaseLock() override;

    // The semaphore set's id; -1 when the locker has none and locks nothing.
    int getSemID() const { return semID; }

    // Longest marker file name, without the terminator.
    static const unsigned MAX_MARKER_NAME = 255;
    // Builds the marker file name into a buffer of MAX_MARKER_NAME + 1
    // characters (a longer qualifier is cut).
    static void markerName(EnumAdapterType type, const char* qualifier, char* pNameOUT);

    // Test seams; each returns the value it replaces. The wait for the lock
    // after which it is reported (10000 ms), and the time a set that is not
    // ready yet is given before it counts as abandoned (1000 ms).
    static long setLongWait(long milliseconds);
    static long setNotReadyWait(long milliseconds);

private:
    // Finds or makes the set of the key; -1 when the locker gets none.
    int ownSet(key_t key);
    void report(const char* pFormatIN, ...) const __attribute__((format(printf, 2, 3)));

    int semID;
    EnumStorLibType logType = STORLIB_UNKNOWN;
    char lockName[MAX_MARKER_NAME + 1] = {};
};

// A counting semaphore private to the process.
class STOR_EXPORT UnixSemLocker : public SemLocker {
public:
    explicit UnixSemLocker(long count);
    ~UnixSemLocker() override;
    UnixSemLocker(const UnixSemLocker&) = delete;
    UnixSemLocker& operator=(const UnixSemLocker&) = delete;

    void getLock() override;
    void releaseLock() override;
    // 0 returns false at once; a positive count tries that many times, one
    // millisecond apart; a negative count waits without limit.
    bool getLockWithTimeout(long milliseconds) override;
};

// The platform's inter-process locker.
typedef UnixLocker OSLocker;

#endif
