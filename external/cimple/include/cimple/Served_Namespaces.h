// Where a deployment serves a module's class when the classes derived from
// its interop bases live in the interop namespace and the others in the
// module's own: an association is served where the classes it refers to
// are, and one that joins the two namespaces in both (a server looks an
// association's provider up in the namespace of the object a client starts
// from). `is_interop(mc)` tells whether a class derives from an interop base.
// The deployment files and the test tools that stand in for a server follow
// this one rule.
#ifndef CIMPLE_SERVED_NAMESPACES_H
#define CIMPLE_SERVED_NAMESPACES_H

#include "Meta.h"

namespace cimple {

// Whether an association has a reference to an interop class (`interop`) or
// to another class; false for a class that is no association.
template <class IsInterop>
bool refers_to(const Meta_Class* mc, bool interop, IsInterop is_interop)
{
    if (!(mc->flags & CIMPLE_FLAG_ASSOCIATION))
        return false;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if ((f->flags & CIMPLE_FLAG_REFERENCE) && is_interop(f->meta_class) == interop)
            return true;
    }
    return false;
}

template <class IsInterop>
bool served_in_interop(const Meta_Class* mc, IsInterop is_interop)
{
    return is_interop(mc) || refers_to(mc, true, is_interop);
}

template <class IsInterop>
bool served_in_own(const Meta_Class* mc, IsInterop is_interop)
{
    return !is_interop(mc) && (!refers_to(mc, true, is_interop) || refers_to(mc, false, is_interop));
}

} // namespace cimple

#endif
