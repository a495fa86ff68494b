#ifndef STORMADEATLOAD_H
#define STORMADEATLOAD_H

// A static object of a library, made as the library loads and never
// destroyed. Made at load, so that no fork finds it half made with the guard
// of its first use taken by another thread; never destroyed, so that nothing
// runs at exit. Its allocation may fail at load, where an exception would
// end the process (std::terminate): it is then made at its first use
// instead, where a failure reaches the caller as any other failed
// allocation does (std::bad_alloc), and the library works on without it
// until then. No guard: threads that make it at once each make one, the
// first kept serves and the others are deleted (an entry of the fork list
// among its members is a StorForkSafeMember).

#include <atomic>
#include <new>

template <class T> class StorMadeAtLoad {
public:
    // At load, in the initialiser of a static: makes it if it can, and
    // throws nothing.
    bool MakeAtLoad() noexcept
    {
        try {
            Get();
        } catch (const std::bad_alloc&) {
        }
        return true;
    }

    // The object, made now if it was not; throws std::bad_alloc when it
    // cannot be made.
    T& Get()
    {
        T* made = object.load(std::memory_order_acquire);
        if (made)
            return *made;
        T* fresh = new T;
        if (object.compare_exchange_strong(made, fresh, std::memory_order_acq_rel))
            return *fresh;
        delete fresh;
        return *made;
    }

private:
    std::atomic<T*> object{nullptr};
};

#endif
