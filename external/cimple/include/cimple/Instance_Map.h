// Instances of one class kept in insertion order and found by their keys
// through a hash of the key values, so filling a map of n instances costs n
// lookups of about one comparison each, and removing many of them at once
// (take_marked, take_if) one pass over the entries and one over the index.
// The map owns its instances: a refused
// insertion and the map's own end destroy them. The keys of an instance the
// map holds must not change (its other properties may). An insertion whose
// allocation fails throws and leaves the map as it was.
#ifndef CIMPLE_INSTANCE_MAP_H
#define CIMPLE_INSTANCE_MAP_H

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Instance.h"
#include "Ref.h"

namespace cimple {

class CIMPLE_EXPORT Instance_Map_Base {
public:
    explicit Instance_Map_Base(const Meta_Class* mc) : _mc(mc) {}
    ~Instance_Map_Base();
    Instance_Map_Base(const Instance_Map_Base&) = delete;
    Instance_Map_Base& operator=(const Instance_Map_Base&) = delete;

    size_t size() const { return _entries.size(); }
    Instance* get(size_t pos) const { return pos < _entries.size() ? _entries[pos] : 0; }

    // Takes the instance over: 0 when it was added at the end; -1 when it is
    // null, of another class, or has the keys of an instance already held
    // (the map keeps the one it holds and destroys the new one). A throw
    // leaves the map as it was and destroys the new one.
    int insert(Ref<Instance> instance);
    // The position of the instance with the keys of `model`, or -1.
    long find(const Instance* model) const;
    // The instance with the keys of `model`, still owned by the map, or null.
    Instance* lookup(const Instance* model) const;
    // Removes the instance at `pos` and destroys it.
    void remove(size_t pos);
    // Removes the instance at `pos` and hands it to the caller; this walks
    // the whole index, so removing k of n instances one at a time costs
    // about k x n steps.
    Instance* take(size_t pos);
    // Removes the instances at the positions that `marked` flags (nonzero;
    // positions past its end are kept) and appends them to `taken` in their
    // order, with one pass over the entries and one over the index: about n
    // steps for any number of them. A throw (out of memory) leaves the map
    // and `taken` as they were.
    void take_marked(const std::vector<char>& marked, std::vector<Ref<Instance>>& taken);
    // Destroys every instance.
    void clear();

    // Test seam: the entries and index entries that the removals of every
    // map of the process (take, remove, take_marked) have gone over.
    static unsigned long long removal_steps_for_test();

protected:
    // Empties the map without destroying its instances, which another owner
    // holds already.
    void forget_all() noexcept;

private:
    const Meta_Class* _mc;
    std::vector<Instance*> _entries;
    // The positions of the entries by the hash of their keys.
    std::unordered_multimap<size_t, size_t> _index;
};

template <class T>
class Instance_Map : public Instance_Map_Base {
public:
    Instance_Map() : Instance_Map_Base(&T::static_meta_class) {}

    T* operator[](size_t pos) const { return static_cast<T*>(get(pos)); }
    int insert(Ref<T> instance) { return Instance_Map_Base::insert(std::move(instance)); }
    long find(const T* model) const { return Instance_Map_Base::find(model); }
    T* lookup(const T* model) const { return static_cast<T*>(Instance_Map_Base::lookup(model)); }
    T* take(size_t pos) { return static_cast<T*>(Instance_Map_Base::take(pos)); }
    // Removes every instance for which pred(const T*) is true, in one pass
    // (take_marked), and appends them to `taken`; a throw, of pred's too,
    // leaves both as they were.
    template <class Pred>
    void take_if(Pred pred, std::vector<Ref<Instance>>& taken)
    {
        std::vector<char> marked(size());
        for (size_t pos = 0; pos < marked.size(); pos++)
            marked[pos] = pred(static_cast<const T*>(get(pos))) ? 1 : 0;
        take_marked(marked, taken);
    }
    // Removes every instance and hands them to the caller, in order; a
    // throw leaves the map as it was.
    std::vector<Ref<T>> take_all()
    {
        std::vector<Ref<T>> out;
        out.reserve(size());
        for (size_t pos = 0; pos < size(); pos++)
            out.emplace_back((*this)[pos]);
        forget_all();
        return out;
    }
};

} // namespace cimple

#endif
