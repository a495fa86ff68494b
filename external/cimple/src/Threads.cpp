// Mutex and Thread over POSIX threads.
#include <cimple/Mutex.h>
#include <cimple/Thread.h>

#include <signal.h>

#include <atomic>

#include "Pthread_Lock.h"
#include "RaidLib/Util/StorForkSafe.h"

namespace cimple {

Mutex::Mutex(bool recursive)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
    pthread_mutex_init(&_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&_mutex); }

void Mutex::lock() { pthread_mutex_lock(&_mutex); }

void Mutex::unlock() { pthread_mutex_unlock(&_mutex); }

int create_thread(pthread_t* thread, const pthread_attr_t* attr, Thread_Proc proc, void* arg)
{
    static const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    sigset_t blocked, before;
    sigfillset(&blocked);
    for (int fault : faults)
        sigdelset(&blocked, fault);
    // The new thread takes the creator's mask: blocked in the creator for
    // as long as it takes to make it.
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    const int failed = pthread_create(thread, attr, proc, arg);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return failed;
}

namespace {

std::atomic<unsigned long> threads_started{0}, threads_joined{0};
std::atomic<Thread::Start_Hook> start_hook{nullptr};

// Guards the state and id of every Thread (held for a moment, and while a
// thread is made); signalled when a join ends. One for all, plain data, so
// that a Thread stays trivially destructible and a forked child renews them
// through the libraries' fork list: another thread may hold the lock at the
// fork, or wait on the condition.
pthread_mutex_t threads_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t join_ended = PTHREAD_COND_INITIALIZER;
StorForkSafe threads_lock_renewed(threads_lock);
StorForkSafe join_ended_renewed(join_ended);

} // namespace

int Thread::create_joinable(Thread& thread, Thread_Proc proc, void* arg)
{
    {
        // Made and marked running under the lock: a join that comes at once,
        // from what the new thread sets off, waits only for this block and
        // then finds the thread.
        Pthread_Lock hold(threads_lock);
        if (thread._state != IDLE || !proc)
            return -1;
        if (create_thread(&thread._thread, 0, proc, arg) != 0)
            return -1;
        thread._state = RUNNING;
        threads_started++;
    }
    if (const Start_Hook hook = start_hook.load())
        hook();
    return 0;
}

int Thread::join(Thread& thread, void*& value)
{
    pthread_t id;
    {
        Pthread_Lock hold(threads_lock);
        // A thread joining itself would wait for ever.
        if (thread._state != IDLE && pthread_equal(thread._thread, pthread_self()))
            return -1;
        if (thread._state == JOINING) {
            while (thread._state == JOINING)
                pthread_cond_wait(&join_ended, &threads_lock);
            return -1;
        }
        if (thread._state != RUNNING)
            return -1;
        thread._state = JOINING;
        id = thread._thread;
    }
    const bool joined = pthread_join(id, &value) == 0;
    if (joined)
        threads_joined++;
    Pthread_Lock hold(threads_lock);
    thread._state = IDLE;
    pthread_cond_broadcast(&join_ended);
    return joined ? 0 : -1;
}

unsigned long Thread::started() { return threads_started.load(); }

unsigned long Thread::joined() { return threads_joined.load(); }

Thread::Start_Hook Thread::set_start_hook_for_test(Start_Hook hook) { return start_hook.exchange(hook); }

} // namespace cimple
