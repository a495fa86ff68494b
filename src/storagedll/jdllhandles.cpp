/*
 * Keeps interface objects in a linked list under integer indexes. add takes an object over at the
 * head of the list; hold counts a holder on a live entry and returns a lease, whose destructor
 * gives the hold back through release. remove only marks an entry that is still held, and the last
 * release then unlinks and deletes it. One mutex guards the list, the holder counts and the marks.
 */
#include "storagedll/jdllhandles.h"

#include <climits>
#include <new>

#include "storagedll/storintf.h"

namespace legacyjdll {

InterfaceTable::InterfaceTable() : head(nullptr), nextIndex(1) {}

// Takes no mutex and ignores holder counts, so no lease may outlive the table.
InterfaceTable::~InterfaceTable()
{
    while (head) {
        Entry* e = head;
        head = e->next;
        delete e->intf;
        delete e;
    }
}

InterfaceTable::Entry* InterfaceTable::find(jint index)
{
    if (index == 0)
        return nullptr;
    for (Entry* e = head; e; e = e->next) {
        // A removed entry stays linked while leases last, but it is not found here, so it gains no
        // new holder and cannot be removed twice.
        if (e->index == index)
            return e->removed ? nullptr : e;
    }
    return nullptr;
}

void InterfaceTable::unlink(Entry* entry)
{
    for (Entry** link = &head; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            return;
        }
    }
}

jint InterfaceTable::add(StoreDLLIntf* intf)
{
    if (!intf)
        return 0;
    Entry* entry = new (std::nothrow) Entry{0, intf, 0, false, nullptr};
    if (!entry)
        return 0;
    std::lock_guard<std::mutex> hold(mutex);
    // nextIndex has 64 bits and so passes INT_MAX without overflow: 2147483647 is still handed
    // out, and the next add returns 0 with the object left to the caller.
    if (nextIndex > INT_MAX) {
        delete entry;
        return 0;
    }
    entry->index = jint(nextIndex++);
    entry->next = head;
    head = entry;
    return entry->index;
}

StoreDLLIntf* InterfaceTable::peek(jint index)
{
    std::lock_guard<std::mutex> hold(mutex);
    Entry* e = find(index);
    return e ? e->intf : nullptr;
}

InterfaceLease InterfaceTable::hold(jint index)
{
    std::lock_guard<std::mutex> guard(mutex);
    Entry* e = find(index);
    if (!e)
        return InterfaceLease();
    ++e->holders;
    return InterfaceLease(this, e);
}

void InterfaceTable::remove(jint index)
{
    Entry* gone = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex);
        Entry* e = find(index);
        if (!e)
            return;
        e->removed = true;
        if (e->holders == 0) {
            unlink(e);
            gone = e;
        }
    }
    // The object closes its library: not under the mutex.
    if (gone) {
        delete gone->intf;
        delete gone;
    }
}

void InterfaceTable::release(Entry* entry)
{
    bool gone = false;
    {
        std::lock_guard<std::mutex> hold(mutex);
        // The count and the mark are checked under the same mutex that remove takes, so only one
        // of the two deletes the entry.
        if (--entry->holders == 0 && entry->removed) {
            unlink(entry);
            gone = true;
        }
    }
    if (gone) {
        delete entry->intf;
        delete entry;
    }
}

size_t InterfaceTable::size()
{
    std::lock_guard<std::mutex> hold(mutex);
    size_t n = 0;
    for (Entry* e = head; e; e = e->next)
        n += e->removed ? 0 : 1;
    return n;
}

void InterfaceTable::setNextIndexForTest(int64_t next)
{
    std::lock_guard<std::mutex> hold(mutex);
    nextIndex = next;
}

InterfaceLease& InterfaceLease::operator=(InterfaceLease&& other) noexcept
{
    if (this != &other) {
        // Ends the lease held so far; without this the old entry's count would never return to 0.
        if (entry)
            table->release(entry);
        table = other.table;
        entry = other.entry;
        other.table = nullptr;
        other.entry = nullptr;
    }
    return *this;
}

InterfaceLease::~InterfaceLease()
{
    if (entry)
        table->release(entry);
}

StoreDLLIntf* InterfaceLease::get() const { return entry ? entry->intf : nullptr; }

InterfaceTable& interfaceTable()
{
    // Built in static storage (no call can fail for want of memory) and never
    // destroyed: the library registers no exit handler.
    alignas(InterfaceTable) static unsigned char storage[sizeof(InterfaceTable)];
    // A static local is initialized once, even when several threads make the first call together.
    static InterfaceTable& table = *new (storage) InterfaceTable;
    return table;
}

} // namespace legacyjdll
