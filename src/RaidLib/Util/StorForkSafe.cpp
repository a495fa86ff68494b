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
// The forking thread's hold of a plain mutex carries over to its new id, its
// count with it (a second renewal of the same mutex finds it so). Any other
// mutex is initialised again with its attributes, which glibc keeps in its
// kind: a robust or priority mutex held by the forking thread is then taken
// again by it, as often as it held it, so that glibc records the hold where
// such a mutex needs it (the futex word that holds the owner's id, the
// thread's list of robust mutexes, which the child starts empty). Every
// mutex of ours is private to its process. No thread of the parent has the
// child's id.
void StorForkSafe::Renew(pthread_mutex_t& mutexIN)
{
    // The kind's parts, as glibc's pthreadP.h has them.
    const int TYPE_MASK = 3, ROBUST = 16, PRIO_INHERIT = 32, PRIO_PROTECT = 64;
    const int kind = mutexIN.__data.__kind;
    const pid_t self = gettid();
    const bool forkers =
        mutexIN.__data.__owner == self || (forkingThread != 0 && mutexIN.__data.__owner == forkingThread);
    if (forkers && (kind & (ROBUST | PRIO_INHERIT | PRIO_PROTECT)) == 0) {
        mutexIN.__data.__owner = self;
        return;
    }
    const unsigned holds = !forkers ? 0 : (kind & TYPE_MASK) == PTHREAD_MUTEX_RECURSIVE ? mutexIN.__data.__count : 1;
    int ceiling = 0;
    if (kind & PRIO_PROTECT)
        pthread_mutex_getprioceiling(&mutexIN, &ceiling);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, kind & TYPE_MASK);
    if (kind & ROBUST)
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (kind & (PRIO_INHERIT | PRIO_PROTECT))
        pthread_mutexattr_setprotocol(&attr, kind & PRIO_INHERIT ? PTHREAD_PRIO_INHERIT : PTHREAD_PRIO_PROTECT);
    if (kind & PRIO_PROTECT)
        pthread_mutexattr_setprioceiling(&attr, ceiling);
    pthread_mutex_init(&mutexIN, &attr);
    pthread_mutexattr_destroy(&attr);
    for (unsigned i = 0; i < holds; ++i)
        pthread_mutex_lock(&mutexIN);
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
