#ifndef STORTHREADLOCKER_H
#define STORTHREADLOCKER_H

// A process-private recursive thread mutex and the guard that holds it for
// a scope. A locker that another thread may hold at a fork is renewed in the
// child by an entry of its own where the locker is made (StorForkSafe,
// through native_handle).

#include <pthread.h>

#include "RaidLib/Util/StorExport.h"

// A process-private recursive mutex: the holding thread may lock it again
// and must unlock it as often.
class STOR_EXPORT osThreadLocker {
public:
    osThreadLocker();
    ~osThreadLocker();
    osThreadLocker(const osThreadLocker&) = delete;
    osThreadLocker& operator=(const osThreadLocker&) = delete;

    void Lock();
    // True when the mutex was taken without waiting.
    bool TryLock();
    void UnLock();
    void Unlock() { UnLock(); }
    // The mutex itself, as the standard mutexes give theirs (for the
    // renewal in a forked child, StorForkSafe).
    pthread_mutex_t* native_handle() { return &mutex; }

private:
    pthread_mutex_t mutex;
};

// Locks a thread locker for the lifetime of the grabber; a null locker is
// remembered and nothing is locked.
class STOR_EXPORT osThreadLockerGrabber {
public:
    explicit osThreadLockerGrabber(osThreadLocker* pThreadLockerIN);
    explicit osThreadLockerGrabber(osThreadLocker& threadLockerIN);
    ~osThreadLockerGrabber();
    osThreadLockerGrabber(const osThreadLockerGrabber&) = delete;
    osThreadLockerGrabber& operator=(const osThreadLockerGrabber&) = delete;

private:
    osThreadLocker* pThreadLocker;
};

#endif
