// A joinable thread; trivially destructible, so a static one registers no
// exit handler.
#ifndef CIMPLE_THREAD_H
#define CIMPLE_THREAD_H

#include <pthread.h>

#include "config.h"

namespace cimple {

typedef void* (*Thread_Proc)(void* arg);

// Starts proc(arg) on a new thread as pthread_create does (the same answer:
// 0 or an error number), with every signal blocked in it from its first
// instruction but those that a fault raises in the faulting thread itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS). A signal sent to the
// process (a server's stop, its timers, the end of its children) then runs
// the host's handler on one of the host's own threads, never on ours, which
// it could interrupt inside an allocation or a lock that the handler then
// waits for, for ever. Every thread of the framework and of the modules
// over it starts here; the calling thread's own mask is as it was.
CIMPLE_EXPORT int create_thread(pthread_t* thread, const pthread_attr_t* attr, Thread_Proc proc, void* arg);

class CIMPLE_EXPORT Thread {
public:
    Thread() = default;
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts proc(arg) on a new thread; 0, or -1 when no thread could be made
    // or `thread` still holds one that was not joined. The new thread may be
    // joined as soon as it runs, before this call has returned (what it sets
    // off may join it at once).
    static int create_joinable(Thread& thread, Thread_Proc proc, void* arg);
    // Waits for the thread and takes its result; 0, or -1 when `thread` holds
    // no started, unjoined thread (so a second join is harmless), or when the
    // thread itself calls it. A join that comes while another is under way
    // waits until that one has joined the thread, and answers -1.
    static int join(Thread& thread, void*& value);

    // The framework's threads of this process so far, for tests: those
    // create_joinable started and those join joined. A thread that its
    // owner is done with but never joined shows as started() - joined()
    // above what it was before.
    static unsigned long started();
    static unsigned long joined();

    // Test seam: create_joinable calls the hook on the calling thread once
    // the new thread runs, before it returns, so that a test can hold the
    // creator there while the new thread and what it sets off go on. Null
    // removes it; answers the one before.
    typedef void (*Start_Hook)();
    static Start_Hook set_start_hook_for_test(Start_Hook hook);

private:
    enum State { IDLE, RUNNING, JOINING };
    // Under the framework's one lock of every thread's state (Threads.cpp),
    // which a forked child makes anew.
    pthread_t _thread = pthread_t();
    State _state = IDLE;
};

} // namespace cimple

#endif
