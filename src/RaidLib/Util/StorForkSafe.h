#ifndef STORFORKSAFE_H
#define STORFORKSAFE_H

// What the libraries do around fork(), in one place. They are loaded into
// processes that fork (a CIM server forks its provider processes, a Java
// console may fork) while threads of theirs are inside calls; in the child
// only the forking thread runs, and a mutex that another thread held at the
// fork would stay held for ever there: the child's first call that takes it
// would wait for ever. So each mutex that a call may hold across work
// another thread could be doing at a fork (a log line that waits for
// another process's rollover, a family's library call) is made anew,
// unheld, in the child. What the child must find whole (a list) is kept
// under a lock that the fork itself takes before it, held only for a moment
// and never across a wait, and given back after it.
//
// An entry says what one part does: a mutex (or a condition variable)
// made anew in the child, or handlers around the fork. The entries of every
// library (the core's parts, and the monitor libraries and the provider
// module, which link the core) are in one list with one pthread_atfork
// registration, the core's. An entry is a static of its part, listed when
// it is made and never destroyed, so that nothing runs at exit; a library
// that can be unloaded while the core stays (a monitor library; the
// provider module is never unloaded) takes its entries out as it is
// unloaded (Remove, from a destructor function), or the next fork would
// walk into it. The mutex of an object (a system, a builder) has its entry
// in the object, after the mutex (StorForkSafeMember), which takes it out
// as the object goes, or as its construction fails. The list's own lock is
// taken before the fork, ahead of every entry's handler, and given back
// after it.
//
// What runs in the child runs on its only thread, before anything else
// there: it takes no lock that another thread of the parent may have held,
// and allocates nothing (a mutex is made anew where it lies).

#include <new>

#include "RaidLib/Util/StorExport.h"

class STOR_EXPORT StorForkSafe {
public:
    typedef void (*Handler)();

    // The object, a mutex (std::mutex, osThreadLocker, cimple::Mutex) or a
    // condition variable, is made anew in the child where it lies: unheld,
    // without waiters.
    template <class Lock> explicit StorForkSafe(Lock& lockIN) : StorForkSafe(renewAs<Lock>, &lockIN) {}
    // `before` runs in the forking thread before the fork, the entries' in
    // the order they were listed; `inParent` or `inChild` after it, in the
    // reverse order. Each may be null.
    StorForkSafe(Handler beforeIN, Handler inParentIN, Handler inChildIN);
    StorForkSafe(const StorForkSafe&) = delete;
    StorForkSafe& operator=(const StorForkSafe&) = delete;

    // Out of the list (the library it lies in is being unloaded).
    void Remove();

private:
    friend struct StorForkSafeList;
    typedef void (*Renew)(void* lock);
    template <class Lock> static void renewAs(void* lockIN) { new (lockIN) Lock(); }
    StorForkSafe(Renew renewIN, void* lockIN);
    void add();

    Renew renew = nullptr;
    void* renewed = nullptr;
    Handler before = nullptr;
    Handler inParent = nullptr;
    Handler inChild = nullptr;
    bool listed = false;
    StorForkSafe* previous = nullptr;
    StorForkSafe* next = nullptr;
};

// An entry that is a member of an object, declared after the mutex it
// renews: out of the list as the object goes, before the mutex does.
class StorForkSafeMember : public StorForkSafe {
public:
    using StorForkSafe::StorForkSafe;
    ~StorForkSafeMember() { Remove(); }
};

#endif
