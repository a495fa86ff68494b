#ifndef TESTS_IPCTESTSUPPORT_H
#define TESTS_IPCTESTSUPPORT_H

// Helpers for the tests of the inter-process lockers and the record queue:
// unique marker names, a folder of the test's own for the markers, removal of
// what a test leaves in "/" and in the System V semaphore table, a count of
// the holders of a lock shared by processes, and forked children,
// optionally in an IPC namespace of their own.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <string>
#include <climits>
#include <cstdlib>
#include <new>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RaidLib/Util/UnixLocker.h"
#include "support/TestUtil.h"

namespace ipctest {

// A qualifier no other test process uses.
inline std::string uniqueQualifier()
{
    static std::atomic<int> counter{0};
    return "-tarnelltest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

inline std::string markerPath(EnumAdapterType type, const char* qualifier)
{
    char name[UnixLocker::MAX_MARKER_NAME + 1];
    UnixLocker::markerName(type, qualifier, name);
    return name;
}

// While it lives, the markers of the inter-process locks made go to the
// test's own directory, or to a folder made in it (UnixLocker::
// setFolderForTest), mode 0755 so that another user can reach them there
// but make nothing: no test shares a lock or its file with the machine.
class OwnLockFolder {
public:
    explicit OwnLockFolder(const char* subfolder = nullptr)
    {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here))
            return;
        std::string folder = here;
        if (subfolder) {
            folder += std::string("/") + subfolder;
            mkdir(folder.c_str(), 0755);
        }
        if (chmod(folder.c_str(), 0755) == 0)
            UnixLocker::setFolderForTest(folder.c_str());
    }
    ~OwnLockFolder() { UnixLocker::setFolderForTest(nullptr); }
    OwnLockFolder(const OwnLockFolder&) = delete;
    OwnLockFolder& operator=(const OwnLockFolder&) = delete;
};

// For a whole test program: the lock files of every inter-process lock go to
// a folder of the program's own, made under /tmp (mode 0700) and removed at
// its end, so that the program shares no lock with the machine. A test that
// ends its process with exit() (the child of a test that starts its own
// program again) skips TearDown: the folder then goes at exit, removed by
// the process that made it only, never by a forked child that exits.
class PrivateLockFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        char folder[] = "/tmp/tarnell-locks-XXXXXX";
        if (mkdtemp(folder)) {
            made() = folder;
            owner() = getpid();
            UnixLocker::setFolderForTest(folder);
            static const int removedAtExit = atexit(removeMade);
            (void)removedAtExit;
        }
    }
    void TearDown() override
    {
        UnixLocker::setFolderForTest(nullptr);
        removeMade();
    }
    // The folder this process made and has not removed yet ("" when none).
    static const std::string& folder() { return made(); }

private:
    static void removeMade()
    {
        if (made().empty() || getpid() != owner())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(made(), ignored);
        made().clear();
    }
    static std::string& made()
    {
        static std::string& path = *new std::string;
        return path;
    }
    static pid_t& owner()
    {
        static pid_t pid = 0;
        return pid;
    }
};

// How many processes hold a lock at once, counted by every process that
// believes it holds it (its getLock said so), in memory the forked children
// share with the test.
struct Holders {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> turns{0};

    // Made in memory that children forked afterwards share; never freed.
    static Holders& shared()
    {
        void* memory = mmap(nullptr, sizeof(Holders), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return *new (memory) Holders;
    }

    // Takes the lock; when the locker says it holds it, stays inside for a
    // while (so that a second holder would be seen) and gives it back. The
    // locker's answer.
    bool holdAWhile(Locker& locker, long milliseconds = 20)
    {
        if (!locker.getLock())
            return false;
        const int now = ++inside;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ++turns;
        const struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
        nanosleep(&pause, nullptr);
        --inside;
        locker.releaseLock();
        return true;
    }
};

// Exit code of a child that could not get an IPC namespace of its own.
const int NO_NAMESPACE = 77;

// Starts fn in a forked child, which exits with fn's result.
inline pid_t startForked(const std::function<int()>& fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    return pid;
}

// How long a test waits for a child before it takes it for hung: a guard
// against a hang only (a child takes well under a second), scaled
// (testsupport::hangLimit).
const std::chrono::seconds CHILD_LIMIT(120);

// The exit code of a child; -1 when it did not end normally, or did not end
// within the limit (its stacks are then printed and it is killed): a child
// that waits for a lock that is never given back fails the test instead of
// hanging it.
inline int waitForChild(pid_t pid, std::chrono::milliseconds limit = CHILD_LIMIT)
{
    if (pid < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + testsupport::hangLimit(limit);
    int status = 0;
    long pause = 1;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended == -1 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            testsupport::printStacksOfTree(pid);
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
            return -1;
        }
        const struct timespec wait = {0, pause * 1000000};
        nanosleep(&wait, nullptr);
        pause = pause < 16 ? pause * 2 : pause;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the test program, saying so, when a test of a lock has not ended
// within the limit: a lock that is never given back within the test's own
// process (a thread waiting on it) fails the program instead of holding up
// the test command, showing the stacks of its threads and of its children
// (testsupport::endHungProcess). Armed while the object lives (alarm), for
// the seconds given, scaled (testsupport::hangLimit); its children are
// bounded by waitForChild.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 2 * CHILD_LIMIT.count())
    {
        signal(SIGALRM, onHang);
        alarm(static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::seconds>(testsupport::hangLimit(std::chrono::seconds(seconds)))
                .count()));
    }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    static void onHang(int)
    {
        testsupport::endHungProcess("a lock test did not end in time: a lock was not given back\n");
    }
};

// Runs fn in a forked child and returns its result.
inline int runForked(const std::function<int()>& fn) { return waitForChild(startForked(fn)); }

// As runForked, in a fresh IPC namespace: its first semaphore set has id 0,
// and every set in it disappears with its last process. NO_NAMESPACE when
// the system does not give the child one.
inline int runInFreshIpcNamespace(const std::function<int()>& fn)
{
    return runForked([&] { return unshare(CLONE_NEWIPC) == 0 ? fn() : NO_NAMESPACE; });
}

// As runInFreshIpcNamespace, with the current directory (the test's own) as
// the child's root directory too: a marker whose name the test cannot choose
// ("/StorLock512") is then a file of the test's directory, so that the child
// shares neither the lock's set nor its marker with any other process on
// the machine. The child reaches other files
// by relative paths only. NO_NAMESPACE when the system does not allow it.
inline int runWithLocksOfItsOwn(const std::function<int()>& fn)
{
    return runForked([&] { return unshare(CLONE_NEWIPC) == 0 && chroot(".") == 0 ? fn() : NO_NAMESPACE; });
}

// The user and group nobody: another user on the host.
const uid_t NOBODY = 65534;
// Exit code of a child that could not become nobody.
const int NOT_NOBODY = 78;

// As runForked, in a child that has become the user nobody (root only).
inline int runForkedAsNobody(const std::function<int()>& fn)
{
    return runForked([&] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            return NOT_NOBODY;
        return fn();
    });
}

} // namespace ipctest

#endif
