// The core library's mutexes in a forked child: each one that another
// thread held at the fork is the child's to take (StorForkSafe.h).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "RaidLib/JavaInterface/StorDataProc.h"
#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/UnixLocker.h"
#include "RaidModel/Implementation/Tarnell/DllInterface/DllP.h"
#include "RaidModel/Implementation/Tarnell/TarnellAdapter.h"
#include "RaidModel/Implementation/Tarnell/TarnellEvents.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "RaidModel/ModelTestUtil.h"
#include "storagedll/storjdll.h"
#include "support/ForkWhileHeld.h"
#include "support/Sanitizers.h"

namespace {

// A library type of the test's own, whose state the test makes and deletes.
const EnumStorLibType FORKED_TYPE = STORLIB_SARVO;

class ForkSafe : public ::testing::Test {
protected:
    void SetUp() override { doStorDebugInitialization(FORKED_TYPE); }
    void TearDown() override
    {
        doStorDebugCleanup(FORKED_TYPE);
        TarnellUtils::closeLog();
    }

    ipctest::OwnLockFolder lockFolder;
};

// The bridge's library factory of its row: it does what the row gives it,
// under the bridge's mutex, and makes no library.
const std::function<void()>* whileMaking = nullptr;
StorLibPlugin* pausingFactory()
{
    (*whileMaking)();
    return nullptr;
}

// A system whose reference lock the test takes.
struct HeldSystem : modeltest::TestSystem {
    osThreadLocker& referenceLock() { return refLocker; }
};

} // namespace

// A thread of the process holds a mutex of the core, inside a call that
// holds it or by itself, while another forks; the child's own call that
// takes that mutex returns. The lockers' list is the exception: the fork
// takes it itself (so that the child finds every marker's descriptor listed)
// and gives it back in the child; the thread there holds a locker's lock,
// which the child's own locker does not wait for.
TEST_F(ForkSafe, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    using Hold = std::function<void(const std::function<void()>&)>;
    using testsupport::holding;
    struct Row {
        const char* name;
        Hold hold;
        std::function<void()> call;
    };
    const std::string held = ipctest::uniqueQualifier(), own = ipctest::uniqueQualifier();
    HeldSystem system;
    const Row rows[] = {
        {"a type's scope (StorDebug)",
         [](const std::function<void()>& whileHeld) {
             StorDebugTracer scope(FORKED_TYPE, STOR_DEBUG_TRACE, "Held::call()");
             whileHeld();
         },
         [] { StorDebugTracer scope(FORKED_TYPE, STOR_DEBUG_TRACE, "Child::call()"); }},
        {"the table of types (StorDebug)",
         [](const std::function<void()>& whileHeld) {
             osThreadLockerGrabber table(pStorLibGlobalThreadLocker);
             whileHeld();
         },
         [] {
             doStorDebugInitialization(STORLIB_MAVRIN);
             doStorDebugCleanup(STORLIB_MAVRIN);
         }},
        {"the family log",
         [](const std::function<void()>& whileHeld) { testsupport::pauseAtOpening(TarnellUtils::openLog, whileHeld); },
         [] { TarnellUtils::logMessage(INFORMATION_INFO, "the child's own"); }},
        {"the lockers",
         [&](const std::function<void()>& whileHeld) {
             UnixLocker locker(UNKNOWN_ADAPTER, held.c_str());
             if (!locker.getLock())
                 return;
             whileHeld();
             locker.releaseLock();
         },
         [&] {
             UnixLocker locker(UNKNOWN_ADAPTER, own.c_str());
             if (locker.getLock())
                 locker.releaseLock();
         }},
        {"the markers' folder", holding(UnixLocker::folderLockForTest()),
         [&] {
             char name[UnixLocker::MAX_MARKER_NAME + 1];
             UnixLocker::markerName(UNKNOWN_ADAPTER, own.c_str(), name);
         }},
        {"what was said once", holding(StorSaidLockForTest()), [] { StorForgetSaidForTest(); }},
        {"the bridge's library",
         [](const std::function<void()>& whileHeld) {
             whileMaking = &whileHeld;
             const StorDataProcLibraryFactory previous = setStorDataProcLibraryFactoryForTest(pausingFactory);
             const char* const appName = pStorLibAppName;
             GetTarnellCore("forked");
             pStorLibAppName = appName;
             setStorDataProcLibraryFactoryForTest(previous);
         },
         [] { setStorDataProcLibraryFactoryForTest(nullptr); }},
        {"the legacy bridge's converter", holding(legacyConverterLockForTest()), [] { currentLegacyConverter(); }},
        {"the C API's access point", holding(DllP::creationLockForTest()),
         [] { DllP::setLibraryNameForTest(nullptr); }},
        {"the event poll", holding(TarnellEvents::pollLock()), [] { TarnellLib lib; }},
        {"the adapter ids", holding(TarnellAdapter::adapterIDLockForTest()),
         [] { TarnellAdapter::getUniqueID(-1); }},
        {"the blocked drives", holding(TarnellAdapter::blockedDrivesLockForTest()),
         [] { TarnellAdapter::resetBlockedDrivesForTest(); }},
        {"a system's references",
         [&](const std::function<void()>& whileHeld) {
             osThreadLockerGrabber references(system.referenceLock());
             whileHeld();
         },
         [&] { system.DeleteAdapters(STORLIB_TARNELL); }},
        {"a system's address index", holding(system.addressIndexLockForTest()), [&] { system.findObject(Addr()); }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(0, testsupport::forkWhileHeld(row.hold, row.call)) << row.name;
}

// The forking thread's own scopes go on in the child, which runs on that
// thread alone: a mutex it held at the fork is still held there, by it and
// as often as it was, and each scope's end lets go of what that scope took,
// nothing else. A mutex with an entry of its own (the event poll's, a plain
// one) and one that a handler renews (the table of types', recursive: held
// twice).
TEST_F(ForkSafe, WhatTheForkingThreadHeldIsStillItsOwnInTheChild)
{
    // Whether this thread, the child's only one, holds the mutex as often as
    // the scope took it: a recursive one it can let go as often (and takes
    // again), a plain one it cannot take. (No probe lets go of a mutex it
    // does not hold.)
    const auto heldHere = [](pthread_mutex_t* mutex, bool recursive, int levels) {
        if (!recursive)
            return pthread_mutex_trylock(mutex) == EBUSY;
        int let = 0;
        while (let < levels && pthread_mutex_unlock(mutex) == 0)
            let++;
        for (int i = 0; i < let; i++)
            pthread_mutex_lock(mutex);
        return let == levels;
    };
    // Whether it is free for this thread to take and let go.
    const auto freeHere = [](pthread_mutex_t* mutex) {
        return pthread_mutex_trylock(mutex) == 0 && pthread_mutex_unlock(mutex) == 0;
    };
    osThreadLocker& table = *pStorLibGlobalThreadLocker;
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> scope;
        pthread_mutex_t* mutex;
        bool recursive;
        int levels;
    } rows[] = {
        {"the event poll's", testsupport::holding(TarnellEvents::pollLock()), TarnellEvents::pollLock().native_handle(),
         false, 1},
        {"the table of types'",
         [&](const std::function<void()>& inScope) {
             osThreadLockerGrabber outer(table), inner(table);
             inScope();
         },
         table.native_handle(), true, 2},
    };
    for (const auto& row : rows) {
        pid_t child = -1;
        bool inScope = false;
        row.scope([&] {
            child = fork();
            if (child == 0)
                inScope = heldHere(row.mutex, row.recursive, row.levels);
        });
        if (child == 0) {
            // A guard against a hang.
            alarm(60);
            _exit(inScope && freeHere(row.mutex) ? 0 : 1);
        }
        EXPECT_EQ(0, ipctest::waitForChild(child)) << row.name;
    }
}

// A child forked while another thread is inside a scope of a type that
// holds the inter-process lock (the Pelm type) does not inherit that scope:
// the child's own first scope is outermost and takes the lock, once the
// parent's scope has let it go. (The child closed its copy of the parent's
// hold as it started: a scope taken for a nested one would run without it.)
TEST_F(ForkSafe, AChildsFirstScopeTakesTheInterProcessLock)
{
    doStorDebugInitialization(STORLIB_PELM);
    const std::string marker = ipctest::markerPath(PELM, nullptr);
    int go[2];
    ASSERT_EQ(0, pipe(go));
    std::mutex mutex;
    std::condition_variable changed;
    bool inScope = false, forked = false;
    std::thread parentScope([&] {
        StorDebugTracer scope(STORLIB_PELM, STOR_DEBUG_TRACE, "Parent::call()");
        std::unique_lock<std::mutex> lock(mutex);
        inScope = true;
        changed.notify_all();
        changed.wait(lock, [&] { return forked; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return inScope; });
    }
    const pid_t child = ipctest::startForked([&] {
        char mark;
        if (read(go[0], &mark, 1) != 1)
            return 2;
        StorDebugTracer scope(STORLIB_PELM, STOR_DEBUG_TRACE, "Child::call()");
        const int probe = open(marker.c_str(), O_RDONLY | O_CLOEXEC);
        return probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        forked = true;
        changed.notify_all();
    }
    parentScope.join();
    EXPECT_EQ(1, write(go[1], "g", 1));
    EXPECT_EQ(0, ipctest::waitForChild(child));
    close(go[0]);
    close(go[1]);
    doStorDebugCleanup(STORLIB_PELM);
}

namespace {

// A mutex with the attributes of a row, and the lock() and unlock() of a
// hold (testsupport::holding).
struct KindOfMutex {
    pthread_mutex_t mutex;
    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }
};

// The attributes that glibc keeps in a mutex's kind: its type, robust,
// priority-inheriting and priority-protecting (its pthreadP.h).
int attributesOf(const pthread_mutex_t& mutex) { return mutex.__data.__kind & (3 | 16 | 32 | 64); }

// Whether the kernel hands a robust mutex whose holder ended to its next
// taker, owner-dead: an emulator may keep no list of a thread's robust
// mutexes (qemu-i386). The probe is left held where it does not.
bool ownerDeathSeen()
{
    static pthread_mutex_t probe;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&probe, &attr);
    pthread_mutexattr_destroy(&attr);
    std::thread([] { pthread_mutex_lock(&probe); }).join();
    const bool seen = pthread_mutex_trylock(&probe) == EOWNERDEAD;
    if (seen) {
        pthread_mutex_consistent(&probe);
        pthread_mutex_unlock(&probe);
        pthread_mutex_destroy(&probe);
    }
    return seen;
}

#if defined(TARNELL_UNDER_TSAN)
// ThreadSanitizer starts no thread in the child of a process with threads,
// and keeps the parent's hold of a mutex across the fork: the renewal that
// initialises a robust or priority mutex again and takes it is a double
// lock to it.
const bool UNDER_TSAN = true;
#else
const bool UNDER_TSAN = false;
#endif

// In the child: the mutex has its attributes; the forking thread lets go of
// its holds, as many as it had, and takes it again; another thread of the
// child takes it (where a child can start one: not under qemu-i386, which
// fails a thread started in the child of a process with threads, nor
// under ThreadSanitizer); a robust mutex left
// held by a thread of the child that ended is the next taker's, owner-dead
// (where the kernel does that: `robust` is false elsewhere). 0 when all of
// that holds.
int checkInChild(pthread_mutex_t& mutex, int attributes, bool robust, int holds)
{
    if (attributesOf(mutex) != attributes)
        return 1;
    for (int i = 0; i < holds; ++i) {
        if (pthread_mutex_unlock(&mutex) != 0)
            return 2;
    }
    if (pthread_mutex_lock(&mutex) != 0 || pthread_mutex_unlock(&mutex) != 0)
        return 3;
    if (testsupport::underLaneEmulator() || UNDER_TSAN)
        return 0;
    bool takenThere = false;
    std::thread([&] {
        takenThere = pthread_mutex_lock(&mutex) == 0;
        if (!robust)
            pthread_mutex_unlock(&mutex);
    }).join();
    if (!takenThere)
        return 4;
    if (robust) {
        if (pthread_mutex_lock(&mutex) != EOWNERDEAD || pthread_mutex_consistent(&mutex) != 0 ||
            pthread_mutex_unlock(&mutex) != 0)
            return 5;
    }
    return 0;
}

} // namespace

// A mutex of each kind a caller may make, held at the fork by the forking
// thread (twice when recursive), by another thread or by none: the child
// finds it as checkInChild says, with its attributes kept.
TEST(ForkSafeKinds, EveryKindOfMutexIsRenewedWithItsAttributes)
{
    const struct {
        const char* name;
        int type;
        bool robust;
        int protocol;
    } kinds[] = {
        {"plain", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_NONE},
        {"recursive", PTHREAD_MUTEX_RECURSIVE, false, PTHREAD_PRIO_NONE},
        {"error-checking", PTHREAD_MUTEX_ERRORCHECK, false, PTHREAD_PRIO_NONE},
        {"robust", PTHREAD_MUTEX_NORMAL, true, PTHREAD_PRIO_NONE},
        {"robust recursive", PTHREAD_MUTEX_RECURSIVE, true, PTHREAD_PRIO_NONE},
        {"priority-inheriting", PTHREAD_MUTEX_NORMAL, false, PTHREAD_PRIO_INHERIT},
        {"priority-inheriting recursive robust", PTHREAD_MUTEX_RECURSIVE, true, PTHREAD_PRIO_INHERIT},
    };
    enum Holder { FORKING_THREAD, ANOTHER_THREAD, NONE };
    const bool ownerDeath = ownerDeathSeen();
    for (const auto& kind : kinds) {
        for (const Holder holder : {FORKING_THREAD, ANOTHER_THREAD, NONE}) {
            if (UNDER_TSAN && holder == FORKING_THREAD && (kind.robust || kind.protocol != PTHREAD_PRIO_NONE))
                continue;
            const std::string row = std::string(kind.name) + " held by " +
                                    (holder == FORKING_THREAD   ? "the forking thread"
                                     : holder == ANOTHER_THREAD ? "another thread"
                                                                : "none");
            KindOfMutex made;
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_settype(&attr, kind.type);
            pthread_mutexattr_setrobust(&attr, kind.robust ? PTHREAD_MUTEX_ROBUST : PTHREAD_MUTEX_STALLED);
            pthread_mutexattr_setprotocol(&attr, kind.protocol);
            ASSERT_EQ(0, pthread_mutex_init(&made.mutex, &attr)) << row;
            pthread_mutexattr_destroy(&attr);
            // A priority-inheriting mutex needs the kernel's priority
            // futexes, which an emulator may not have.
            if (pthread_mutex_lock(&made.mutex) != 0) {
                pthread_mutex_destroy(&made.mutex);
                std::printf("not supported here: %s\n", row.c_str());
                continue;
            }
            pthread_mutex_unlock(&made.mutex);
            const int attributes = attributesOf(made.mutex);
            StorForkSafeMember entry(made.mutex);
            const int holds = holder != FORKING_THREAD ? 0 : kind.type == PTHREAD_MUTEX_RECURSIVE ? 2 : 1;
            const auto inChild = [&] {
                if (const int fault = checkInChild(made.mutex, attributes, kind.robust && ownerDeath, holds))
                    _exit(fault);
            };
            if (holder == ANOTHER_THREAD) {
                EXPECT_EQ(0, testsupport::forkWhileHeld(testsupport::holding(made), inChild)) << row;
            } else {
                for (int i = 0; i < holds; ++i)
                    made.lock();
                const testsupport::ChildEnd child = testsupport::runChild(
                    [&](int) {
                        inChild();
                        _exit(0);
                    },
                    std::chrono::minutes(1), std::chrono::minutes(1));
                EXPECT_EQ(0, child.status) << row;
                for (int i = 0; i < holds; ++i)
                    made.unlock();
            }
            entry.Remove();
            pthread_mutex_destroy(&made.mutex);
        }
    }
}
