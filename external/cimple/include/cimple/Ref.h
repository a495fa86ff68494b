// Owns one instance and destroys it when it goes out of scope. A function
// that takes an instance over takes a Ref, so that the instance has its owner
// from the moment it is made, whatever throws on the way.
#ifndef CIMPLE_REF_H
#define CIMPLE_REF_H

#include <type_traits>

#include "Instance.h"

namespace cimple {

template <class T>
class Ref {
public:
    Ref() : _p(0) {}
    explicit Ref(T* p) : _p(p) {}
    ~Ref() { destroy(_p); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : _p(o._p) { o._p = 0; }
    // From the owner of an instance of a derived class.
    template <class U, class = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
    Ref(Ref<U>&& o) noexcept : _p(o.steal())
    {
    }
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o)
            reset(o.steal());
        return *this;
    }

    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    T* ptr() const { return _p; }
    explicit operator bool() const { return _p != 0; }

    // Gives up the instance without destroying it.
    T* steal() noexcept
    {
        T* p = _p;
        _p = 0;
        return p;
    }
    void reset(T* p = 0) noexcept
    {
        if (p != _p)
            destroy(_p);
        _p = p;
    }

private:
    T* _p;
};

} // namespace cimple

#endif
