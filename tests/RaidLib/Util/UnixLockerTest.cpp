#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "RaidLib/Util/IpcTestSupport.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/UnixLocker.h"
#include "support/TestUtil.h"

using namespace ipctest;

namespace {

const EnumAdapterType TYPE = UNKNOWN_ADAPTER;

// Two processes take one lock: the first holds it a while and marks its
// release in a pipe; the second may get the lock only after that mark.
// Returns 0 when they excluded each other; run inside a forked child.
int processesExclude(const std::string& qualifier, bool expectSetZero)
{
    UnixLocker first(TYPE, qualifier.c_str());
    if (first.getSemID() < 0)
        return 10;
    if (expectSetZero && first.getSemID() != 0)
        return 11;
    int released[2];
    if (pipe(released) != 0)
        return 12;
    first.getLock();

    pid_t second = startForked([&] {
        UnixLocker same(TYPE, qualifier.c_str());
        same.getLock();
        fcntl(released[0], F_SETFL, O_NONBLOCK);
        char mark = 0;
        bool afterRelease = read(released[0], &mark, 1) == 1 && mark == 'r';
        same.releaseLock();
        return afterRelease ? 0 : 13;
    });
    MilliSleep(100);
    bool marked = write(released[1], "r", 1) == 1;
    first.releaseLock();
    int result = waitForChild(second);
    return marked ? result : 14;
}

union SemArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

bool statOf(int id, struct semid_ds& ds)
{
    memset(&ds, 0, sizeof ds);
    SemArg arg;
    arg.buf = &ds;
    return semctl(id, 0, IPC_STAT, arg) == 0;
}

// Made by root, owned by root, open to root alone.
bool rootsAlone(int id)
{
    struct semid_ds ds;
    return statOf(id, ds) && ds.sem_perm.uid == 0 && ds.sem_perm.cuid == 0 && (ds.sem_perm.mode & 0777) == 0600;
}

int keyOf(const std::string& marker) { return ftok(marker.c_str(), 54321); }

// What another user (or an earlier process) left with a marker's key.
struct Planted {
    const char* what;
    bool byNobody;
    int mode;
    int value;
    // The set's owner changed to root by its maker, who keeps a maker's rights.
    bool givenToRoot;
};

// Makes the set as the case says, with one operation done on it, so that it
// looks ready for use; 0 when done.
int plant(const std::string& marker, const Planted& p)
{
    int id = semget(keyOf(marker), 1, IPC_CREAT | IPC_EXCL | p.mode);
    if (id < 0)
        return 20;
    SemArg arg;
    arg.val = p.value + 1;
    struct sembuf take = {0, -1, IPC_NOWAIT};
    if (semctl(id, 0, SETVAL, arg) != 0 || semop(id, &take, 1) != 0)
        return 21;
    struct semid_ds ds;
    if (p.givenToRoot) {
        if (!statOf(id, ds))
            return 22;
        ds.sem_perm.uid = 0;
        arg.buf = &ds;
        if (semctl(id, 0, IPC_SET, arg) != 0)
            return 23;
    }
    return 0;
}

// Runs fn in a fresh IPC namespace, so that nothing of the machine's is
// touched; a child still running after 20 s (a lock that hangs) is ended by
// its alarm and fails the test.
int inOwnNamespace(const std::function<int()>& fn)
{
    return runInFreshIpcNamespace([&] {
        alarm(20);
        return fn();
    });
}

#define SKIP_UNLESS_ROOT()                                                                                      \
    if (geteuid() != 0)                                                                                         \
    GTEST_SKIP() << "needs root: the test acts as the user nobody in an IPC namespace of its own"

#define SKIP_WITHOUT_NAMESPACE(result)                                                                          \
    if ((result) == NO_NAMESPACE)                                                                               \
    GTEST_SKIP() << "no IPC namespace of its own for the test (unshare needs privileges here)"

} // namespace

TEST(UnixLocker, SameMarkerExcludesOtherMarkerDoesNot)
{
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    MarkerCleanup otherCleanup(markerPath(TYPE, (q + "x").c_str()));

    UnixLocker first(TYPE, q.c_str());
    UnixLocker second(TYPE, q.c_str());
    UnixLocker other(TYPE, (q + "x").c_str());
    ASSERT_GE(first.getSemID(), 0);
    EXPECT_EQ(second.getSemID(), first.getSemID());
    EXPECT_TRUE(testsupport::fileExists(cleanup.path()));

    // The first lock on a new set is taken at once; another holder waits for
    // its release.
    first.getLock();
    EXPECT_EQ(semaphoreValue(first.getSemID()), 0);
    std::atomic<bool> secondHolds{false};
    std::thread waiter([&] {
        second.getLock();
        secondHolds = true;
        second.releaseLock();
    });
    MilliSleep(50);
    EXPECT_FALSE(secondHolds);
    // Another marker is another lock.
    ASSERT_NE(other.getSemID(), first.getSemID());
    EXPECT_EQ(semaphoreValue(other.getSemID()), 1);
    other.getLock();
    other.releaseLock();
    first.releaseLock();
    waiter.join();
    EXPECT_TRUE(secondHolds);
    EXPECT_EQ(semaphoreValue(first.getSemID()), 1);
}

TEST(UnixLocker, NullAndEmptyQualifierShareTheMarker)
{
    // A type of this process's own keeps the marker name unique.
    EnumAdapterType ownType = static_cast<EnumAdapterType>(-static_cast<int>(getpid()));
    MarkerCleanup cleanup(markerPath(ownType, nullptr));
    EXPECT_EQ(markerPath(ownType, ""), cleanup.path());

    UnixLocker unnamed(ownType, nullptr);
    UnixLocker empty(ownType, "");
    ASSERT_GE(unnamed.getSemID(), 0);
    EXPECT_EQ(empty.getSemID(), unnamed.getSemID());
    EXPECT_EQ(cleanup.path(), "/StorLock-" + std::to_string(getpid()));
}

TEST(UnixLocker, DeletingLeavesMarkerAndSemaphore)
{
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    int id;
    {
        UnixLocker locker(TYPE, q.c_str());
        id = locker.getSemID();
        ASSERT_GE(id, 0);
    }
    EXPECT_TRUE(testsupport::fileExists(cleanup.path()));
    EXPECT_EQ(semaphoreOf(cleanup.path()), id);

    // A later locker reopens the set with the value it holds.
    UnixLocker again(TYPE, q.c_str());
    EXPECT_EQ(again.getSemID(), id);
    EXPECT_EQ(semaphoreValue(id), 1);
}

TEST(UnixLocker, ForkedProcessesExcludeEachOther)
{
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    EXPECT_EQ(runForked([&] { return processesExclude(q, false); }), 0);
}

TEST(UnixLocker, SetWithIdZeroLocks)
{
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    int result = runInFreshIpcNamespace([&] { return processesExclude(q, true); });
    if (result == NO_NAMESPACE)
        GTEST_SKIP() << "no IPC namespace of its own for the test (unshare needs privileges here)";
    EXPECT_EQ(result, 0);
}

TEST(UnixLocker, LockOfAnEndedProcessIsGivenBack)
{
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    UnixLocker locker(TYPE, q.c_str());
    ASSERT_GE(locker.getSemID(), 0);

    EXPECT_EQ(runForked([&] {
                  UnixLocker held(TYPE, q.c_str());
                  held.getLock();
                  return semaphoreValue(held.getSemID()); // ends holding it
              }),
              0);
    ASSERT_EQ(semaphoreValue(locker.getSemID()), 1);
    locker.getLock();
    locker.releaseLock();
}

TEST(UnixLocker, WithoutAKeyLocksNothingAndSaysWhy)
{
    // Neither creatable nor present: no key, no semaphore.
    std::string q = uniqueQualifier() + "/no/such/dir";
    ::testing::internal::CaptureStderr();
    UnixLocker locker(TYPE, q.c_str());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(locker.getSemID(), -1);
    EXPECT_NE(err.find("File open failed: "), std::string::npos) << err;
    EXPECT_NE(err.find("key for lock unavailable: "), std::string::npos) << err;
    locker.getLock();
    locker.getLock();
    locker.releaseLock();
}

// The test programs take an IPC namespace of their own as they start
// (TestMain.cpp): the lock sets their tests make are the program's alone, and
// no process outside it (a CIM server on the machine) can hold them.
TEST(UnixLocker, TestProgramHasLocksOfItsOwn)
{
    auto ipcNamespace = [](pid_t pid) {
        char link[64] = {};
        readlink(("/proc/" + std::to_string(pid) + "/ns/ipc").c_str(), link, sizeof link - 1);
        return std::string(link);
    };
    const std::string own = ipcNamespace(getpid());
    ASSERT_FALSE(own.empty());
    if (own == ipcNamespace(getppid()) && runInFreshIpcNamespace([] { return 0; }) == NO_NAMESPACE)
        GTEST_SKIP() << "no IPC namespace of its own for the program (unshare needs privileges here)";
    EXPECT_NE(own, ipcNamespace(getppid()));
}

// A set with the key that is not root's alone, made first or left behind, is
// removed and replaced by root's own, which still excludes; it never hangs
// root's lock nor lets two holders in.
TEST(UnixLocker, SetThatIsNotTheUsersAloneIsReplaced)
{
    SKIP_UNLESS_ROOT();
    const Planted cases[] = {
        {"nobody's set, made first and held (value 0)", true, 0777, 0, false},
        {"nobody's set that excludes nothing (value 5)", true, 0777, 5, false},
        {"nobody's set, open to its owner alone and given to root", true, 0600, 0, true},
        {"root's set that any user may take (as once made)", false, 0666, 1, false},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        std::string q = uniqueQualifier();
        MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
        ASSERT_TRUE(testsupport::writeFile(cleanup.path(), ""));
        int result = inOwnNamespace([&] {
            int planting = c.byNobody ? runForkedAsNobody([&] { return plant(cleanup.path(), c); })
                                      : plant(cleanup.path(), c);
            if (planting != 0)
                return planting;
            const int planted = semaphoreOf(cleanup.path());
            ::testing::internal::CaptureStderr();
            UnixLocker locker(TYPE, q.c_str());
            std::string err = ::testing::internal::GetCapturedStderr();
            if (locker.getSemID() < 0 || locker.getSemID() == planted)
                return 30;
            struct semid_ds ds;
            if (statOf(planted, ds))
                return 31; // still there
            if (!rootsAlone(locker.getSemID()) || semaphoreValue(locker.getSemID()) != 1)
                return 32;
            if (err.find("removed semaphore set " + std::to_string(planted)) == std::string::npos)
                return 33;
            return processesExclude(q, false);
        });
        SKIP_WITHOUT_NAMESPACE(result);
        EXPECT_EQ(result, 0);
    }
}

// Root's set admits root alone: nobody cannot take the lock, set its value,
// remove the set or make one in its place.
TEST(UnixLocker, OtherUserCannotTakeSetOrRemoveTheLock)
{
    SKIP_UNLESS_ROOT();
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    int result = inOwnNamespace([&] {
        UnixLocker locker(TYPE, q.c_str());
        const int id = locker.getSemID();
        if (id < 0 || !rootsAlone(id))
            return 40;
        int byNobody = runForkedAsNobody([&] {
            struct sembuf take = {0, -1, IPC_NOWAIT};
            if (semop(id, &take, 1) != -1 || errno != EACCES)
                return 41;
            SemArg arg;
            arg.val = 5;
            if (semctl(id, 0, SETVAL, arg) != -1 || errno != EACCES)
                return 42;
            if (semctl(id, 0, IPC_RMID) != -1 || errno != EPERM)
                return 43;
            if (semget(keyOf(cleanup.path()), 1, IPC_CREAT | IPC_EXCL | 0777) != -1 || errno != EEXIST)
                return 44;
            return 0;
        });
        if (byNobody != 0)
            return byNobody;
        UnixLocker again(TYPE, q.c_str());
        return again.getSemID() == id && semaphoreValue(id) == 1 ? 0 : 45;
    });
    SKIP_WITHOUT_NAMESPACE(result);
    EXPECT_EQ(result, 0);
}

// A set that exists but was never made ready: its maker may be about to (two
// processes making the lock at once), so it is waited for; a maker that died
// before leaves it not ready for ever, and it is then replaced.
TEST(UnixLocker, SetNotReadyIsWaitedForThenReplaced)
{
    SKIP_UNLESS_ROOT();
    std::string q = uniqueQualifier();
    MarkerCleanup cleanup(markerPath(TYPE, q.c_str()));
    ASSERT_TRUE(testsupport::writeFile(cleanup.path(), ""));
    int result = inOwnNamespace([&] {
        // A maker that makes it ready 50 ms later.
        UnixLocker::setNotReadyWait(10000);
        const int made = semget(keyOf(cleanup.path()), 1, IPC_CREAT | IPC_EXCL | 0600);
        pid_t maker = startForked([&] {
            MilliSleep(50);
            struct sembuf ready = {0, 1, 0};
            return semop(made, &ready, 1) == 0 ? 0 : 1;
        });
        UnixLocker waited(TYPE, q.c_str());
        if (waitForChild(maker) != 0 || waited.getSemID() != made || semaphoreValue(made) != 1)
            return 50;
        if (semctl(made, 0, IPC_RMID) != 0)
            return 51;

        // A maker that never does.
        UnixLocker::setNotReadyWait(50);
        const int abandoned = semget(keyOf(cleanup.path()), 1, IPC_CREAT | IPC_EXCL | 0600);
        ::testing::internal::CaptureStderr();
        UnixLocker replaced(TYPE, q.c_str());
        ::testing::internal::GetCapturedStderr();
        if (replaced.getSemID() < 0 || replaced.getSemID() == abandoned || semaphoreValue(replaced.getSemID()) != 1)
            return 52;
        return processesExclude(q, false);
    });
    SKIP_WITHOUT_NAMESPACE(result);
    EXPECT_EQ(result, 0);
}

TEST(UnixSemLocker, TimedAcquireTriesOncePerMillisecond)
{
    UnixSemLocker sem(1);
    EXPECT_FALSE(sem.getLockWithTimeout(0)); // even when free
    EXPECT_TRUE(sem.getLockWithTimeout(1));

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sem.getLockWithTimeout(1));
    EXPECT_FALSE(sem.getLockWithTimeout(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(21));

    std::thread releaser([&] {
        MilliSleep(30);
        sem.releaseLock();
    });
    EXPECT_TRUE(sem.getLockWithTimeout(-1)); // no limit
    releaser.join();
    sem.releaseLock();
    sem.getLock();
    sem.releaseLock();
}

TEST(UnixSemLocker, CountAdmitsThatManyHolders)
{
    UnixSemLocker sem(2);
    sem.getLock();
    EXPECT_TRUE(sem.getLockWithTimeout(1));
    EXPECT_FALSE(sem.getLockWithTimeout(1));
    sem.releaseLock();
    EXPECT_TRUE(sem.getLockWithTimeout(1));
    sem.releaseLock();
    sem.releaseLock();
}
