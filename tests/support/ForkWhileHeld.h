#ifndef TESTSUPPORT_FORKWHILEHELD_H
#define TESTSUPPORT_FORKWHILEHELD_H

// A fork while another thread holds a lock of the libraries, and the
// child's own call that takes it: the libraries make such a lock anew in the
// child (StorForkSafe.h), whose call then returns instead of waiting for a
// thread it does not have.

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "RaidLib/Util/StorLogFile.h"
#include "support/TestUtil.h"

namespace testsupport {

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
        child = runChild(
            [&](int) {
                call();
                _exit(0);
            },
            std::chrono::minutes(1), std::chrono::minutes(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        childEnded = true;
        changed.notify_all();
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
