// The inter-process lock: a lock file of root's alone, locked with flock.
// Each test keeps its markers in its own directory (OwnLockFolder), so that
// it shares no lock and no file with the machine, and ends, failing, when a
// lock is not given back (HangGuard, waitForChild's limit).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "RaidLib/Util/IpcTestSupport.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/UnixLocker.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

using namespace ipctest;

namespace {

const EnumAdapterType TYPE = UNKNOWN_ADAPTER;
// A guard against a hang only, for a loaded machine: the children take a few
// hundred milliseconds.
const std::chrono::seconds LIMIT(60);

class UnixLockerTest : public ::testing::Test {
protected:
    HangGuard guard;
    OwnLockFolder folder;
    std::string q = uniqueQualifier();
    std::string marker = markerPath(TYPE, q.c_str());
};

// Another open of the marker tries its lock without waiting: true when no
// one holds it.
bool lockIsFree(const std::string& marker)
{
    const int probe = open(marker.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    const bool free = flock(probe, LOCK_EX | LOCK_NB) == 0;
    close(probe);
    return free;
}

// Two processes take one lock: the first holds it a while and marks its
// release in a pipe; the second may get the lock only after that mark.
// Returns 0 when they excluded each other; run inside a forked child. With
// the first's own locker handed to the child, the child's copy is tried.
int processesExclude(const std::string& qualifier, bool inheritedLocker)
{
    UnixLocker first(TYPE, qualifier.c_str());
    int released[2];
    if (pipe(released) != 0)
        return 12;
    if (!first.getLock())
        return 10;
    pid_t second = startForked([&] {
        UnixLocker own(TYPE, qualifier.c_str());
        Locker& same = inheritedLocker ? static_cast<Locker&>(first) : own;
        if (!same.getLock())
            return 15;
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

#define SKIP_UNLESS_ROOT()                                                                                      \
    if (geteuid() != 0)                                                                                         \
    GTEST_SKIP() << "needs root: the test acts as the user nobody"

} // namespace

TEST_F(UnixLockerTest, SameMarkerExcludesOtherMarkerDoesNot)
{
    UnixLocker first(TYPE, q.c_str());
    UnixLocker second(TYPE, q.c_str());
    UnixLocker other(TYPE, (q + "x").c_str());
    ASSERT_TRUE(first.hasMarker());
    struct stat st;
    ASSERT_EQ(lstat(marker.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The first lock is taken at once; another holder, a thread of the same
    // process, waits for its release.
    ASSERT_TRUE(first.getLock());
    EXPECT_FALSE(lockIsFree(marker));
    std::atomic<bool> secondHolds{false};
    std::thread waiter([&] {
        if (second.getLock()) {
            secondHolds = true;
            second.releaseLock();
        }
    });
    MilliSleep(50);
    EXPECT_FALSE(secondHolds);
    // Another marker is another lock.
    ASSERT_TRUE(other.getLock());
    other.releaseLock();
    first.releaseLock();
    waiter.join();
    EXPECT_TRUE(secondHolds);
    EXPECT_TRUE(lockIsFree(marker));
}

TEST_F(UnixLockerTest, NullAndEmptyQualifierShareTheMarker)
{
    EXPECT_EQ(markerPath(TYPE, nullptr), markerPath(TYPE, ""));
    UnixLocker unnamed(TYPE, nullptr);
    UnixLocker empty(TYPE, "");
    ASSERT_TRUE(unnamed.getLock());
    EXPECT_FALSE(lockIsFree(markerPath(TYPE, "")));
    unnamed.releaseLock();
    ASSERT_TRUE(empty.getLock());
    empty.releaseLock();
    EXPECT_EQ(testsupport::inCurrentDirectory("StorLock0"), markerPath(TYPE, nullptr));
}

TEST_F(UnixLockerTest, DeletingLeavesTheMarkerAndGivesTheLockBack)
{
    {
        UnixLocker locker(TYPE, q.c_str());
        ASSERT_TRUE(locker.getLock());
    }
    EXPECT_TRUE(testsupport::fileExists(marker));
    EXPECT_TRUE(lockIsFree(marker));
    UnixLocker again(TYPE, q.c_str());
    EXPECT_TRUE(again.getLock());
    again.releaseLock();
}

TEST_F(UnixLockerTest, ForkedProcessesExcludeEachOther)
{
    EXPECT_EQ(runForked([&] { return processesExclude(q, false); }), 0);
}

// A child made by fork while its parent holds the lock shares the parent's
// open file: it must still wait for the parent, with the locker it
// inherited too.
TEST_F(UnixLockerTest, AForkedChildDoesNotShareItsParentsHold)
{
    EXPECT_EQ(runForked([&] { return processesExclude(q, true); }), 0);
}

// A holder's child made by fork, before the lock was taken or while it is
// held, that lives on after the holder ended: the lock ends with the holder.
TEST_F(UnixLockerTest, AHoldersChildDoesNotKeepTheLockAfterTheHolderEnds)
{
    for (const bool forkWhileHolding : {false, true}) {
        SCOPED_TRACE(forkWhileHolding ? "forked while holding" : "forked before taking the lock");
        int childLives[2];
        ASSERT_EQ(pipe(childLives), 0);
        const int holder = runForked([&] {
            UnixLocker locker(TYPE, q.c_str());
            int started[2];
            if (pipe(started) != 0)
                return 3;
            const auto forkChild = [&] {
                // The child says it has started (its fork handlers have
                // run), then waits until the test closes its end of the
                // pipe.
                const pid_t child = fork();
                if (child == 0) {
                    close(childLives[1]);
                    char none = 0;
                    if (write(started[1], "s", 1) != 1)
                        _exit(1);
                    _exit(read(childLives[0], &none, 1) == 0 ? 0 : 1);
                }
                char mark = 0;
                return child > 0 && read(started[0], &mark, 1) == 1;
            };
            if (!forkWhileHolding && !forkChild())
                return 1;
            if (!locker.getLock())
                return 2;
            if (forkWhileHolding && !forkChild())
                return 1;
            return 0; // ends holding the lock
        });
        close(childLives[0]);
        EXPECT_EQ(holder, 0);
        EXPECT_TRUE(lockIsFree(marker));
        close(childLives[1]);
    }
}

TEST_F(UnixLockerTest, LockOfAnEndedProcessIsGivenBack)
{
    UnixLocker locker(TYPE, q.c_str());
    EXPECT_EQ(runForked([&] {
                  UnixLocker held(TYPE, q.c_str());
                  return held.getLock() && !lockIsFree(marker) ? 0 : 1; // ends holding it
              }),
              0);
    ASSERT_TRUE(lockIsFree(marker));
    EXPECT_TRUE(locker.getLock());
    locker.releaseLock();
}

// A marker that cannot be made: the caller learns that it holds nothing, at
// every try, and the cause is said once.
TEST_F(UnixLockerTest, WithoutAMarkerTheCallerLearnsItHoldsNothing)
{
    const std::string none = q + "/no/such/folder";
    ::testing::internal::CaptureStderr();
    UnixLocker locker(TYPE, none.c_str());
    EXPECT_FALSE(locker.getLock());
    EXPECT_FALSE(locker.getLock());
    locker.releaseLock();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::linesNaming(err, markerPath(TYPE, none.c_str())), 1) << err;
    EXPECT_NE(err.find("lock not held: its folder cannot be opened"), std::string::npos) << err;
}

// Another user can neither open root's marker (and so neither hold nor wait
// on its lock) nor make one where root's goes; its own locker tells it that
// it holds nothing.
TEST_F(UnixLockerTest, AnotherUserCanNeitherOpenNorMakeTheLock)
{
    SKIP_UNLESS_ROOT();
    UnixLocker root(TYPE, q.c_str());
    ASSERT_TRUE(root.getLock());
    const std::string fresh = markerPath(TYPE, (q + "-new").c_str());
    const int byNobody = runForkedAsNobody([&] {
        if (open(marker.c_str(), O_RDONLY) != -1 || errno != EACCES)
            return 41;
        UnixLocker taken(TYPE, q.c_str());
        UnixLocker made(TYPE, (q + "-new").c_str());
        if (taken.getLock() || made.getLock())
            return 42;
        return testsupport::fileExists(fresh) ? 43 : 0;
    });
    EXPECT_EQ(byNobody, 0);
    root.releaseLock();
}

// The System V semaphore sets of the IPC namespace used up by another user:
// two root processes still never hold the lock at once.
TEST_F(UnixLockerTest, SetsUsedUpByAnotherUserLetNoTwoHolders)
{
    SKIP_UNLESS_ROOT();
    Holders& holders = Holders::shared();
    const int result = runInFreshIpcNamespace([&] {
        const int usedUp = runForkedAsNobody([] {
            int made = 0;
            while (semget(IPC_PRIVATE, 1, IPC_CREAT | 0600) >= 0)
                ++made;
            return errno == ENOSPC && made > 0 ? 0 : 1;
        });
        if (usedUp != 0)
            return 60;
        std::vector<pid_t> children;
        for (int p = 0; p < 2; ++p)
            children.push_back(startForked([&] {
                UnixLocker locker(TYPE, q.c_str());
                for (int i = 0; i < 5; ++i)
                    holders.holdAWhile(locker);
                return 0;
            }));
        int failed = 0;
        for (pid_t child : children)
            failed += waitForChild(child) != 0;
        return failed;
    });
    if (result == NO_NAMESPACE)
        GTEST_SKIP() << "no IPC namespace of its own for the test (unshare needs privileges here)";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(holders.most.load(), 1);
    EXPECT_EQ(holders.turns.load(), 10);
}

// A lock file that other users could open (an earlier version made it 0644),
// held open and locked by nobody: root's process neither waits for nobody
// (but a moment, once, as for a locker of its own replacing the file) nor
// shares the lock with nobody, whose locker, asked again once root holds the
// lock, tells it that it holds nothing.
TEST_F(UnixLockerTest, ALockFileOthersCouldOpenIsNeitherWaitedForNorShared)
{
    SKIP_UNLESS_ROOT();
    ASSERT_TRUE(testsupport::writeFile(marker, ""));
    ASSERT_EQ(chmod(marker.c_str(), 0644), 0);
    Holders& holders = Holders::shared();
    int toNobody[2];
    int fromNobody[2];
    ASSERT_EQ(pipe(toNobody), 0);
    ASSERT_EQ(pipe(fromNobody), 0);
    const pid_t nobody = startForked([&] {
        close(toNobody[1]);
        close(fromNobody[0]);
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            return NOT_NOBODY;
        // Held open from before, and locked: nobody's own hold.
        const int held = open(marker.c_str(), O_RDONLY);
        if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0)
            return 51;
        UnixLocker locker(TYPE, q.c_str());
        const bool first = locker.getLock();
        if (first)
            ++holders.inside;
        char go = 0;
        if (write(fromNobody[1], "h", 1) != 1 || read(toNobody[0], &go, 1) != 1)
            return 52;
        if (first) {
            --holders.inside;
            locker.releaseLock();
        }
        // Root holds the lock now: nobody is told it does not.
        holders.holdAWhile(locker);
        return write(fromNobody[1], "d", 1) == 1 ? 0 : 53;
    });
    // Each side's ends only, so that a side that ends ends the other's
    // wait.
    close(toNobody[0]);
    close(fromNobody[1]);
    char mark = 0;
    ASSERT_EQ(read(fromNobody[0], &mark, 1), 1);
    const testsupport::BoundedRun root = testsupport::runBounded(
        [&] {
            UnixLocker locker(TYPE, q.c_str());
            if (!locker.getLock())
                return false;
            const int now = ++holders.inside;
            for (int seen = holders.most.load(); now > seen && !holders.most.compare_exchange_weak(seen, now);) {
            }
            char next = 0;
            const bool told = write(toNobody[1], "g", 1) == 1 && read(fromNobody[0], &next, 1) == 1;
            --holders.inside;
            locker.releaseLock();
            return told;
        },
        1, LIMIT);
    close(toNobody[1]);
    EXPECT_EQ(root.status, 0) << root.errors;
    EXPECT_EQ(waitForChild(nobody), 0);
    EXPECT_EQ(holders.most.load(), 1);
    struct stat st;
    ASSERT_EQ(lstat(marker.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A locker delayed between opening its lock file and locking it, while the
// file is renewed and another process takes the new one: the slow one waits
// for that holder instead of joining it.
TEST_F(UnixLockerTest, ASlowLockerWaitsForTheHolderOfARenewedFile)
{
    Holders& holders = Holders::shared();
    int toSlow[2];
    int fromSlow[2];
    ASSERT_EQ(pipe(toSlow), 0);
    ASSERT_EQ(pipe(fromSlow), 0);
    static int slowIn = -1;
    static int slowOut = -1;
    slowIn = toSlow[0];
    slowOut = fromSlow[1];
    const pid_t slow = startForked([&] {
        close(toSlow[1]);
        close(fromSlow[0]);
        UnixLocker::setOpenedHookForTest([] {
            char go = 0;
            if (write(slowOut, "o", 1) != 1 || read(slowIn, &go, 1) != 1)
                _exit(71);
            UnixLocker::setOpenedHookForTest(nullptr);
        });
        UnixLocker locker(TYPE, q.c_str());
        return holders.holdAWhile(locker) ? 0 : 72;
    });
    close(fromSlow[1]);
    char mark = 0;
    ASSERT_EQ(read(fromSlow[0], &mark, 1), 1);
    // Renewed as a lock file that others could open is: a new file renamed
    // over it.
    ASSERT_TRUE(testsupport::writeFile("renewed", ""));
    ASSERT_EQ(chmod("renewed", 0600), 0);
    ASSERT_EQ(rename("renewed", marker.c_str()), 0);
    const pid_t fast = startForked([&] {
        UnixLocker locker(TYPE, q.c_str());
        if (!locker.getLock())
            return 73;
        const int now = ++holders.inside;
        for (int seen = holders.most.load(); now > seen && !holders.most.compare_exchange_weak(seen, now);) {
        }
        // The slow one goes on while this one holds the lock.
        const bool told = write(toSlow[1], "g", 1) == 1;
        MilliSleep(100);
        --holders.inside;
        locker.releaseLock();
        return told ? 0 : 74;
    });
    EXPECT_EQ(waitForChild(fast), 0);
    close(toSlow[1]);
    EXPECT_EQ(waitForChild(slow), 0);
    EXPECT_EQ(holders.most.load(), 1);
}

// Root processes starting together on a lock file an earlier version left
// open to others, which each of them may renew: one holder at a time.
TEST_F(UnixLockerTest, ProcessesStartingTogetherHoldOneAtATime)
{
    ASSERT_TRUE(testsupport::writeFile(marker, ""));
    ASSERT_EQ(chmod(marker.c_str(), 0644), 0);
    Holders& holders = Holders::shared();
    std::vector<std::function<std::string()>> bodies;
    for (int p = 0; p < 6; ++p)
        bodies.push_back([&]() -> std::string {
            UnixLocker locker(TYPE, q.c_str());
            for (int i = 0; i < 3; ++i)
                if (!holders.holdAWhile(locker, 5))
                    return "not held";
            return "";
        });
    for (const std::string& failure : testsupport::runChildrenAtOnce(bodies, LIMIT))
        EXPECT_EQ(failure, "");
    EXPECT_EQ(holders.most.load(), 1);
    EXPECT_EQ(holders.turns.load(), 18);
}

// The test programs take an IPC namespace of their own as they start
// (TestMain.cpp): the System V objects their tests make (the sets used up
// above) are the program's alone.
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

TEST(UnixSemLocker, TimedAcquireTriesOncePerMillisecond)
{
    HangGuard guard;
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
    EXPECT_TRUE(sem.getLock());
    sem.releaseLock();
}

TEST(UnixSemLocker, CountAdmitsThatManyHolders)
{
    HangGuard guard;
    UnixSemLocker sem(2);
    sem.getLock();
    EXPECT_TRUE(sem.getLockWithTimeout(1));
    EXPECT_FALSE(sem.getLockWithTimeout(1));
    sem.releaseLock();
    EXPECT_TRUE(sem.getLockWithTimeout(1));
    sem.releaseLock();
    sem.releaseLock();
}
