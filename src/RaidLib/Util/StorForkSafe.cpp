#include "RaidLib/Util/StorForkSafe.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef __GLIBC__
#error "the renewal reads the holder of a mutex as glibc records it"
#endif

namespace {

// The thread that forks, by the id it has in the parent: set before the
// fork, under the list's lock, and read in the child, where the same thread
// runs under a new id.
pid_t forkingThread = 0;

} // namespace

// The list, oldest entry first, and its lock: plain data initialised
// statically, so that an entry made in any library's static initialisation
// finds them ready, and nothing is destroyed at exit.
struct StorForkSafeList {
    static pthread_mutex_t lock;
    static StorForkSafe* first;
    static StorForkSafe* last;

    static void Before()
    {
        pthread_mutex_lock(&lock);
        forkingThread = gettid();
        for (StorForkSafe* entry = first; entry; entry = entry->next)
            if (entry->before)
                entry->before();
    }

    static void InParent()
    {
        for (StorForkSafe* entry = last; entry; entry = entry->previous)
            if (entry->inParent)
                entry->inParent();
        pthread_mutex_unlock(&lock);
    }

    static void InChild()
    {
        for (StorForkSafe* entry = last; entry; entry = entry->previous) {
            if (entry->renew)
                entry->renew(entry->renewed);
            if (entry->inChild)
                entry->inChild();
        }
        // Taken by the forking thread, the child's only one.
        pthread_mutex_unlock(&lock);
    }
};

pthread_mutex_t StorForkSafeList::lock = PTHREAD_MUTEX_INITIALIZER;
StorForkSafe* StorForkSafeList::first = nullptr;
StorForkSafe* StorForkSafeList::last = nullptr;

namespace {

// The libraries' one registration.
const int forkSafeRegistered =
    pthread_atfork(StorForkSafeList::Before, StorForkSafeList::InParent, StorForkSafeList::InChild);

} // namespace

StorForkSafe::StorForkSafe(Renewal renewIN, void* lockIN) : renew(renewIN), renewed(lockIN) { add(); }

StorForkSafe::StorForkSafe(Handler beforeIN, Handler inParentIN, Handler inChildIN)
    : before(beforeIN), inParent(inParentIN), inChild(inChildIN)
{
    add();
}

void StorForkSafe::add()
{
    pthread_mutex_lock(&StorForkSafeList::lock);
    previous = StorForkSafeList::last;
    (previous ? previous->next : StorForkSafeList::first) = this;
    StorForkSafeList::last = this;
    listed = true;
    pthread_mutex_unlock(&StorForkSafeList::lock);
}

// glibc records in every mutex the id of the thread that holds it (its
// owner, zero when none does), and a recursive mutex how often it is held.
// The forking thread's hold carries over to its new id, its count with it
// (a second renewal of the same mutex finds it so); any other mutex is
// initialised again with its kind. No thread of the parent has the child's
// id.
void StorForkSafe::Renew(pthread_mutex_t& mutexIN)
{
    const pid_t self = gettid();
    if (mutexIN.__data.__owner == self || (forkingThread != 0 && mutexIN.__data.__owner == forkingThread)) {
        mutexIN.__data.__owner = self;
        return;
    }
    // The kind without glibc's flags above it (PTHREAD_MUTEX_KIND_MASK_NP).
    const int kind = mutexIN.__data.__kind & 3;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, kind);
    pthread_mutex_init(&mutexIN, &attr);
    pthread_mutexattr_destroy(&attr);
}

// With the default attributes, as every condition variable of ours has them
// (std::condition_variable's too).
void StorForkSafe::Renew(pthread_cond_t& conditionIN) { pthread_cond_init(&conditionIN, nullptr); }

void StorForkSafe::Remove()
{
    pthread_mutex_lock(&StorForkSafeList::lock);
    if (listed) {
        (previous ? previous->next : StorForkSafeList::first) = next;
        (next ? next->previous : StorForkSafeList::last) = previous;
        previous = next = nullptr;
        listed = false;
    }
    pthread_mutex_unlock(&StorForkSafeList::lock);
}
