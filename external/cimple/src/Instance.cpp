// Generic operations on instances, driven by their meta records.
#include <cimple/Handler.h>
#include <cimple/Instance.h>
#include <cimple/Instance_Map.h>
#include <cimple/Ref.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

#include "Types.h"

namespace cimple {

namespace {

// An instance owns the ends of its references, so the old end is destroyed before the pointer is
// cleared. This also runs on a new instance from create(), which relies on construct() leaving
// references null. The `null` flag matters only for properties.
void clear_feature(const Meta_Feature* f, Instance* inst, bool null)
{
    if (is_reference(f)) {
        destroy(f->get_ref(inst));
        f->set_ref(inst, 0);
        return;
    }
    // with_type calls the lambda with a tag for the feature's type, so one generic body serves
    // every property type, arrays included.
    with_type(f->type, f->array, [&](auto tag) {
        typedef typename decltype(tag)::type T;
        Property<T>* p = field<T>(f, inst);
        p->value = T();
        p->null = null ? 1 : 0;
    });
}

bool property_equal(const Meta_Feature* f, const Instance* a, const Instance* b)
{
    return with_type(f->type, f->array, [&](auto tag) {
        typedef typename decltype(tag)::type T;
        const Property<T>* x = field<T>(f, a);
        const Property<T>* y = field<T>(f, b);
        // Two nulls are equal whatever values lie beneath their flags, and a null never equals a
        // non-null.
        if (x->null || y->null)
            return x->null == y->null;
        return static_cast<bool>(x->value == y->value);
    });
}

// A key value in the text of a model path.
void append_quoted(String& out, const char* s)
{
    out.append('"');
    for (; *s; s++) {
        // Quotes and backslashes are escaped so that the value can itself hold a quoted path: a
        // nested path's quotes gain a backslash at each level of reference.
        if (*s == '"' || *s == '\\')
            out.append('\\');
        out.append(*s);
    }
    out.append('"');
}

template <class T>
void append_value(String& out, const T& v)
{
    char buf[64];
    if constexpr (std::is_same<T, String>::value) {
        append_quoted(out, v.c_str());
        return;
    } else if constexpr (std::is_same<T, Datetime>::value) {
        String text;
        v.ascii(text);
        append_quoted(out, text.c_str());
        return;
    } else if constexpr (std::is_same<T, boolean>::value) {
        snprintf(buf, sizeof buf, "%s", v ? "true" : "false");
    } else if constexpr (std::is_same<T, real32>::value) {
        // Nine significant digits for real32, and seventeen for real64 below, are enough to read
        // the same number back.
        snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    } else if constexpr (std::is_same<T, real64>::value) {
        snprintf(buf, sizeof buf, "%.17g", v);
    } else if constexpr (std::is_signed<T>::value) {
        // Widening to 64 bits lets one format serve every signed width, and prints an 8-bit value
        // as a number rather than a character.
        snprintf(buf, sizeof buf, "%" PRId64, static_cast<sint64>(v));
    } else {
        snprintf(buf, sizeof buf, "%" PRIu64, static_cast<uint64>(v));
    }
    out.append(buf);
}

} // namespace

// `defaults` is passed on as the `null` flag of clear_properties: true makes every property null,
// false makes them non-null with an empty or zero value. The caller owns the result.
Instance* create(const Meta_Class* mc, bool defaults)
{
    if (!mc || !mc->construct)
        return 0;
    Instance* inst = mc->construct();
    if (!inst)
        return 0;
    // This must come before clear_properties, which finds the features through meta_class.
    inst->meta_class = mc;
    clear_properties(inst, defaults);
    return inst;
}

// Resets properties and destroys the referenced instances, but leaves the namespace alone.
void clear_properties(Instance* inst, bool null)
{
    if (!inst)
        return;
    const Meta_Class* mc = inst->meta_class;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (is_property(f) || is_reference(f))
            clear_feature(f, inst, null);
    }
}

// A deep copy: referenced instances are cloned recursively, so the copy shares no end with the
// original. The caller owns it.
Instance* clone(const Instance* inst)
{
    if (!inst)
        return 0;
    const Meta_Class* mc = inst->meta_class;
    // Owned until it is whole: a copy that throws half-way goes with its ends.
    Ref<Instance> copy(create(mc, true));
    if (!copy)
        return 0;
    copy->_name_space = inst->_name_space;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (is_reference(f)) {
            const Instance* end = f->get_ref(inst);
            Instance* end_copy = clone(end);
            // A null end clones to null, which is no failure; only a null copy of a real end is.
            if (end && !end_copy)
                return 0;
            f->set_ref(copy.ptr(), end_copy);
        } else if (is_property(f)) {
            // Assigning the whole Property copies the null flag along with the value.
            with_type(f->type, f->array, [&](auto tag) {
                typedef typename decltype(tag)::type T;
                *field<T>(f, copy.ptr()) = *field<T>(f, inst);
            });
        }
    }
    return copy.steal();
}

// Ends are destroyed first, since they are reached through `inst`, which is gone after destruct.
// The recursion needs references that form no cycle and no end shared by two owners.
void destroy(Instance* inst)
{
    if (!inst)
        return;
    const Meta_Class* mc = inst->meta_class;
    for (size_t i = 0; i < mc->num_features; i++)
        if (is_reference(mc->features[i]))
            destroy(mc->features[i]->get_ref(inst));
    mc->destruct(inst);
}

// Compares only the keys listed by `mc`, reading both instances through its features, so both must
// have them. Neither the namespace nor the instances' own classes are checked here.
bool keys_equal(const Meta_Class* mc, const Instance* a, const Instance* b)
{
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!is_key(f))
            continue;
        if (is_reference(f)) {
            const Instance* x = f->get_ref(a);
            const Instance* y = f->get_ref(b);
            // The pointer test lets two null ends count as equal, which key_eq alone would deny;
            // with one null end, key_eq returns false.
            if (x != y && !key_eq(x, y))
                return false;
        } else if (is_property(f) && !property_equal(f, a, b)) {
            return false;
        }
    }
    return true;
}

// Unlike identical(), two nulls are not equal here, and a differing namespace does not matter.
bool key_eq(const Instance* a, const Instance* b)
{
    if (!a || !b || a->meta_class != b->meta_class)
        return false;
    return keys_equal(a->meta_class, a, b);
}

// Compares the namespace and all properties and references, not just keys, and follows references
// to their full contents.
bool identical(const Instance* a, const Instance* b)
{
    if (!a || !b)
        return a == b;
    if (a->meta_class != b->meta_class || a->_name_space != b->_name_space)
        return false;
    const Meta_Class* mc = a->meta_class;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (is_reference(f)) {
            if (!identical(f->get_ref(a), f->get_ref(b)))
                return false;
        } else if (is_property(f) && !property_equal(f, a, b)) {
            return false;
        }
    }
    return true;
}

// Builds a text such as Disk.Id="a",Slot=3, with keys in the order of the class's features. The
// path is cleared even when the call fails.
int instance_to_model_path(const Instance* inst, String& path)
{
    path.clear();
    if (!inst)
        return -1;
    const Meta_Class* mc = inst->meta_class;
    path.append(mc->name);
    bool first = true;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!is_key(f) || !(is_property(f) || is_reference(f)))
            continue;
        path.append(first ? '.' : ',');
        first = false;
        path.append(f->name);
        path.append('=');
        if (is_reference(f)) {
            String nested;
            // A null reference leaves `nested` empty, so the key is written as a pair of quotes
            // and the result is still 0.
            instance_to_model_path(f->get_ref(inst), nested);
            append_quoted(path, nested.c_str());
        } else {
            with_type(f->type, f->array, [&](auto tag) {
                // The null flag is not consulted: a null key is written with whatever value is
                // stored, such as 0 for a cleared number.
                typedef typename decltype(tag)::type T;
                // Keys are never arrays (the class table refuses them).
                if constexpr (!Is_Array<T>::value)
                    append_value(path, field<T>(f, inst)->value);
            });
        }
    }
    return 0;
}

// ---- Instance_Map ---------------------------------------------------------------

namespace {

// The shifts make the result depend on order, so the same two values in swapped keys normally hash
// differently.
void mix(size_t& h, size_t v) { h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2); }

// A hash of one key value, equal for values that property_equal finds equal.
template <class T>
size_t value_hash(const T& v)
{
    if constexpr (std::is_same<T, String>::value) {
        return std::hash<std::string>()(v.str());
    } else if constexpr (std::is_same<T, Datetime>::value) {
        // Equal datetimes agree in these two; the UTC offset of an interval
        // does not count.
        return std::hash<uint64>()(v.usec()) ^ (v.is_interval() ? 1 : 0);
    } else if constexpr (std::is_floating_point<T>::value) {
        // 0.0 and -0.0 are equal; NaN equals nothing, so its hash is free.
        return v == 0 ? 0 : std::hash<T>()(v);
    } else if constexpr (Is_Array<T>::value) {
        // Keys are never arrays (the class table refuses them).
        return v.size();
    } else {
        return std::hash<T>()(v);
    }
}

// A hash of the key values of `inst` (null: a fixed value), equal for
// instances that key_eq finds equal. A key reference adds the referenced
// instance's class and the hash of its keys.
size_t key_hash(const Instance* inst)
{
    if (!inst)
        return 0x5bd1e995u;
    const Meta_Class* mc = inst->meta_class;
    // key_eq demands the same meta record, so its address can seed the hash.
    size_t h = std::hash<const void*>()(mc);
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!is_key(f))
            continue;
        if (is_reference(f)) {
            mix(h, key_hash(f->get_ref(inst)));
        } else if (is_property(f)) {
            with_type(f->type, f->array, [&](auto tag) {
                typedef typename decltype(tag)::type T;
                const Property<T>* p = field<T>(f, inst);
                // Null gets a fixed hash because property_equal ignores the value beneath a null
                // flag; hashing that value would let equal keys land apart.
                mix(h, p->null ? 0x27d4eb2fu : value_hash(p->value));
            });
        }
    }
    return h;
}

} // namespace

Instance_Map_Base::~Instance_Map_Base() { clear(); }

// Returns -1 for a null, an instance of another class or one whose keys are already present. The
// map takes ownership only on success; until the steal() at the end, `inst` still owns the
// instance and releases it on any other way out.
int Instance_Map_Base::insert(Ref<Instance> inst)
{
    if (!inst || inst->meta_class != _mc || find(inst.ptr()) >= 0)
        return -1;
    const size_t hash = key_hash(inst.ptr());
    // The entry first, then its index: a throw from either leaves both as
    // they were (an index entry never names a position past the end).
    _entries.push_back(inst.ptr());
    try {
        _index.emplace(hash, _entries.size() - 1);
    } catch (...) {
        _entries.pop_back();
        throw;
    }
    inst.steal();
    return 0;
}

long Instance_Map_Base::find(const Instance* model) const
{
    // Every entry is of the map's class; key_eq finds no other class equal.
    if (!model || model->meta_class != _mc)
        return -1;
    // The first entry with these keys; an insertion refuses a second one.
    long first = -1;
    // Different keys may share a hash, so each candidate is confirmed with key_eq.
    auto range = _index.equal_range(key_hash(model));
    for (auto it = range.first; it != range.second; ++it) {
        const long pos = static_cast<long>(it->second);
        if ((first < 0 || pos < first) && key_eq(_entries[it->second], model))
            first = pos;
    }
    return first;
}

// The map still owns the result. Its keys must not be changed while it is in the map, because the
// index keeps the hash computed at insertion and find() would then miss it.
Instance* Instance_Map_Base::lookup(const Instance* model) const
{
    long pos = find(model);
    return pos < 0 ? 0 : _entries[static_cast<size_t>(pos)];
}

// A position past the end does nothing: take() returns null and destroy() accepts it.
void Instance_Map_Base::remove(size_t pos) { destroy(take(pos)); }

namespace {

// One count for all maps in the process, atomic so that maps used on different threads can add to
// it.
std::atomic<unsigned long long> g_removal_steps(0);

} // namespace

unsigned long long Instance_Map_Base::removal_steps_for_test() { return g_removal_steps.load(); }

// Removes the entry and hands its ownership to the caller, or returns null for a position past the
// end. The order of the other entries is kept.
Instance* Instance_Map_Base::take(size_t pos)
{
    if (pos >= _entries.size())
        return 0;
    // Counts the entries from `pos` on plus the whole index: taking position 1 of 5 adds 4 + 5 =
    // 9.
    g_removal_steps += (_entries.size() - pos) + _index.size();
    Instance* inst = _entries[pos];
    _entries.erase(_entries.begin() + static_cast<long>(pos));
    // Later entries have moved down by one, so the index must follow: after taking position 1 of
    // four, 2 becomes 1 and 3 becomes 2. The walk covers the whole index, which makes take_marked
    // the cheaper way to remove many.
    for (auto it = _index.begin(); it != _index.end();) {
        if (it->second == pos) {
            it = _index.erase(it);
            continue;
        }
        if (it->second > pos)
            it->second--;
        ++it;
    }
    return inst;
}

// Removes all marked entries in one pass and appends them to `taken` in their old order, each
// owned by its Ref. Marks past the last entry are ignored, and entries past the end of `marked`
// are kept.
void Instance_Map_Base::take_marked(const std::vector<char>& marked, std::vector<Ref<Instance>>& taken)
{
    const size_t n = _entries.size();
    size_t count = 0;
    for (size_t pos = 0; pos < n && pos < marked.size(); pos++)
        count += marked[pos] ? 1 : 0;
    if (count == 0)
        return;
    // What may throw comes first: room for what is taken, and the new
    // position of every entry (GONE for one taken).
    taken.reserve(taken.size() + count);
    const size_t GONE = static_cast<size_t>(-1);
    std::vector<size_t> moved(n);
    size_t kept = 0;
    // Entries are compacted in place; `kept` never passes `pos`, so no unread entry is
    // overwritten. With A, B, C, D and marks 0, 1, 0, 1, `moved` becomes 0, GONE, 1, GONE and the
    // entries A, C.
    for (size_t pos = 0; pos < n; pos++) {
        if (pos < marked.size() && marked[pos]) {
            taken.emplace_back(_entries[pos]);
            moved[pos] = GONE;
        } else {
            moved[pos] = kept;
            _entries[kept++] = _entries[pos];
        }
    }
    _entries.resize(kept);
    g_removal_steps += n + _index.size();
    for (auto it = _index.begin(); it != _index.end();) {
        if (moved[it->second] == GONE) {
            it = _index.erase(it);
            continue;
        }
        // Only the stored position changes; the hash stays valid because the keys did not change.
        it->second = moved[it->second];
        ++it;
    }
}

// Empties the map without destroying the instances, unlike clear(), so something else must already
// own them.
void Instance_Map_Base::forget_all() noexcept
{
    _entries.clear();
    _index.clear();
}

void Instance_Map_Base::clear()
{
    for (Instance* inst : _entries)
        destroy(inst);
    _entries.clear();
    _index.clear();
}

// ---- handlers ---------------------------------------------------------------------

Instance_Handler_Base::~Instance_Handler_Base()
{
    // Release runs once, when the handler ends, so `data` stays usable for every deliver() before
    // that.
    if (_init.release)
        _init.release(_init.data);
}

// Takes over `inst` in every case: without a proc it is destroyed here, otherwise it passes to the
// proc and is not touched again. The proc's answer is returned as it is.
bool Instance_Handler_Base::deliver(Instance* inst)
{
    if (!inst)
        return false;
    if (!_init.proc) {
        destroy(inst);
        return false;
    }
    return _init.proc(inst, _init.data);
}

} // namespace cimple
