#include "RaidLib/Util/StorForkSafe.h"

#include <pthread.h>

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

StorForkSafe::StorForkSafe(Renew renewIN, void* lockIN) : renew(renewIN), renewed(lockIN) { add(); }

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
