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
// renewed in the child, or handlers around the fork. The entries of every
// library (the core's parts, and the monitor libraries and the provider
// module, which link the core) are in one list with one pthread_atfork
// registration, the core's. An entry is a static of its part, listed when
// it is made and never destroyed, so that nothing runs at exit; no library
// of ours is ever unloaded (-z nodelete), so none leaves code in the list
// that a fork could walk into. The mutex of an object (a system, a builder) has its entry
// in the object, after the mutex (StorForkSafeMember), which takes it out
// as the object goes, or as its construction fails. The list's own lock is
// taken before the fork, ahead of every entry's handler, and given back
// after it.
//
// What runs in the child runs on its only thread, before anything else
// there: it takes no lock that another thread of the parent may have held,
// and allocates nothing (a mutex is made anew where it lies).
//
// The child's thread is the one that forked, and its scopes go on there: a
// mutex it held at the fork (a host that forks inside a call of ours, from a
// callback or an up-call) stays held by it, as often as it was, so that each
// scope lets go of what it took and of nothing else; only what other
// threads held is made anew (Renew). The test ForkLocks (tests/support/
// check-fork-locks.py) finds every mutex, condition variable and
// lock-taking static of src/ and external/ that neither has an entry nor a
// line in its table saying why it needs none.

#include <pthread.h>

#include "RaidLib/Util/StorExport.h"

class STOR_EXPORT StorForkSafe {
public:
    typedef void (*Handler)();

    // The object, a mutex (std::mutex, std::recursive_mutex, osThreadLocker,
    // cimple::Mutex, pthread_mutex_t) or a condition variable
    // (std::condition_variable, pthread_cond_t), is renewed in the child
    // where it lies (Renew).
    template <class Lock> explicit StorForkSafe(Lock& lockIN) : StorForkSafe(renewAs<Lock>, &lockIN) {}
    // `before` runs in the forking thread before the fork, the entries' in
    // the order they were listed; `inParent` or `inChild` after it, in the
    // reverse order. Each may be null.
    StorForkSafe(Handler beforeIN, Handler inParentIN, Handler inChildIN);
    StorForkSafe(const StorForkSafe&) = delete;
    StorForkSafe& operator=(const StorForkSafe&) = delete;

    // Out of the list (the object it lies in goes).
    void Remove();

    // In the child, as an entry of the object does; for the handlers that
    // renew the locks of a list of their own. A mutex that the forking
    // thread held at the fork stays its own, held as often as it was; any
    // other is made anew, unheld, with its attributes (its type, robust or
    // not, its priority protocol and ceiling). A condition variable is made
    // anew, without waiters.
    template <class Lock> static void Renew(Lock& lockIN) { Renew(*lockIN.native_handle()); }
    static void Renew(pthread_mutex_t& mutexIN);
    static void Renew(pthread_cond_t& conditionIN);

private:
    friend struct StorForkSafeList;
    typedef void (*Renewal)(void* lock);
    template <class Lock> static void renewAs(void* lockIN) { Renew(*static_cast<Lock*>(lockIN)); }
    StorForkSafe(Renewal renewIN, void* lockIN);
    void add();

    Renewal renew = nullptr;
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
