#ifndef TESTSUPPORT_FORKWHILEHELD_H
#define TESTSUPPORT_FORKWHILEHELD_H

// A fork while another thread holds a lock of the libraries, and the
// child's own call that takes it: the libraries make such a lock anew in the
// child (StorForkSafe.h), whose call then returns instead of waiting for a
// thread it does not have.

#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "RaidLib/Util/StorLogFile.h"
#include "support/TestUtil.h"

namespace testsupport {

// A forked child that runs `call` and ends with status 0 once it returns
// (a guard of a minute against a hang: it is killed then).
inline ChildEnd childCalling(const std::function<void()>& call)
{
    return runChild(
        [&](int) {
            call();
            _exit(0);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
}

// Runs `hold` on a thread of its own: it takes the lock, or enters a call
// that holds it, and calls the function it is given while it holds it,
// which returns once a child forked meanwhile has ended; it then lets the
// lock go. The child runs `call`, which takes the lock, and ends with status
// 0 once it returns. Answers the child's status: -1 when it had not ended
// within a minute (a guard against the hang: it was killed then), -3 when
// `hold` returned without holding the lock (nothing was forked).
inline int forkWhileHeld(const std::function<void(const std::function<void()>& whileHeld)>& hold,
                         const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, holdEnded = false, childEnded = false;
    std::thread holder([&] {
        hold([&] {
            std::unique_lock<std::mutex> lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return childEnded; });
        });
        std::lock_guard<std::mutex> lock(mutex);
        holdEnded = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held || holdEnded; });
    }
    ChildEnd child;
    child.status = -3;
    if (held)
        child = childCalling(call);
    {
        std::lock_guard<std::mutex> lock(mutex);
        childEnded = true;
        changed.notify_all();
    }
    holder.join();
    return child.status;
}

// The fork as the forking thread makes it, for forkWhileHeldForAMoment: a
// handler of this program's, registered after the libraries' one, runs
// first before the fork and last after it in the parent.
struct ForkSeen {
    std::atomic<bool> watching{false};
    std::atomic<bool> began{false};
    std::atomic<bool> done{false};
    std::atomic<pid_t> forking{0};
};

inline ForkSeen& forkSeen()
{
    static ForkSeen& seen = *[] {
        ForkSeen* made = new ForkSeen;
        pthread_atfork(
            [] {
                if (forkSeen().watching.load()) {
                    forkSeen().forking = gettid();
                    forkSeen().began = true;
                }
            },
            [] {
                if (forkSeen().watching.load())
                    forkSeen().done = true;
            },
            nullptr);
        return made;
    }();
    return seen;
}

// Whether the thread sleeps in the kernel ('S' in /proc/self/task/<tid>/stat):
// waits for a lock, say. Read with system calls alone, which take no lock of
// the sanitizers' that the forking thread may hold.
inline bool threadSleeps(pid_t tid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0)
        return false;
    stat[n] = '\0';
    // After the name, which is in parentheses and may hold any character.
    const char* name = strrchr(stat, ')');
    return name && name[1] == ' ' && name[2] == 'S';
}

// A fork while another thread holds a lock that the fork itself takes (the
// libraries hold such a lock only for a moment, never across a wait, and
// their fork handling takes it before the fork, so that the child finds
// what it guards whole): `hold` calls the function it is given while it
// holds the lock, which returns once the fork waits for it (the forking
// thread sleeps after the fork began) or the fork is done; the child then
// runs `call`, which takes the lock, and ends with status 0 once it
// returns. Answers the child's status as forkWhileHeld does.
inline int forkWhileHeldForAMoment(const std::function<void(const std::function<void()>& whileHeld)>& hold,
                                   const std::function<void()>& call)
{
    ForkSeen& fork = forkSeen();
    fork.began = fork.done = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, holdEnded = false;
    std::thread holder([&] {
        hold([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                held = true;
                changed.notify_all();
            }
            // A guard of a minute against a fork that never comes.
            const auto giveUp = std::chrono::steady_clock::now() + hangLimit(std::chrono::minutes(1));
            while (!fork.done && !(fork.began && threadSleeps(fork.forking)) &&
                   std::chrono::steady_clock::now() < giveUp) {
                const timespec moment = {0, 1000000};
                nanosleep(&moment, nullptr);
            }
        });
        std::lock_guard<std::mutex> lock(mutex);
        holdEnded = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held || holdEnded; });
    }
    ChildEnd child;
    child.status = -3;
    if (held) {
        fork.watching = true;
        child = childCalling(call);
        fork.watching = false;
    }
    holder.join();
    return child.status;
}

// A hold that takes the lock itself (anything with lock() and unlock()).
template <class Lock> std::function<void(const std::function<void()>&)> holding(Lock& lock)
{
    return [&lock](const std::function<void()>& whileHeld) {
        std::lock_guard<Lock> hold(lock);
        whileHeld();
    };
}

// The thread whose next log opening pauses, and what it does there.
inline std::atomic<pid_t> pausingThread{0};
inline const std::function<void()>* atPause = nullptr;

inline void pauseHere(StorLogFile::RolloverStep step, const char*)
{
    if (step == StorLogFile::OPENING && pausingThread.load() == gettid()) {
        pausingThread = 0;
        (*atPause)();
    }
}

// Runs `write` on this thread, and `atOpening` there when a log writer of
// this thread opens its file (StorLogFile's OPENING step) for the first
// time within it, holding whatever the writer's caller holds then.
inline void pauseAtOpening(const std::function<void()>& write, const std::function<void()>& atOpening)
{
    atPause = &atOpening;
    pausingThread = gettid();
    StorLogFile::SetRolloverHook(pauseHere);
    write();
    StorLogFile::SetRolloverHook(nullptr);
    pausingThread = 0;
}

} // namespace testsupport

#endif
