// Internal: the broker's encapsulated CMPI objects and where they live.
//
// Every object belongs to the arena of the call that made it: the arena of a
// request (an MI call the broker makes) or of an attached thread, freed when
// the request returns or the thread detaches. Clones belong to whoever asked
// for them until released. An object made where no arena is current is kept
// until the broker ends, and the broker notes the misuse.
//
// A released object is gone for the provider: under AddressSanitizer it is
// freed at once, so that any later use is a use-after-free the sanitizer
// reports; in other builds what it holds goes at once and the object itself,
// marked released, is kept until its arena (or the broker) ends, and a later
// use is noted as a violation and refused as an invalid handle. In those
// builds an arena makes its objects in blocks of memory that go back to a
// pool when it ends and serve the arenas after it: the objects a request
// makes, released ones included, are not given back to the system at its end
// and taken again by the next one.
//
// An object handed to a result (an instance or path returned, what
// returnData hands over) is the result's until it is written out: every
// change to it goes through one check (changeable), which notes the change as
// a violation and refuses it.
#ifndef CIM_BROKER_OBJECTS_H
#define CIM_BROKER_OBJECTS_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../support/Sanitizers.h"
#include "Broker.h"

// Set where a released object is freed at once (see above).
#if defined(TARNELL_UNDER_ASAN)
#define CIM_BROKER_FREES_RELEASED 1
#endif

namespace cimbroker {

struct Arena;

// The classes of the loaded modules, as a CIM server's repository holds
// them: a feature's type has CMPI_ARRAY for an array, CMPI_string for text,
// CMPI_ref for a reference.
struct FeatureDef {
    std::string name;
    CMPIType type = CMPI_null;
    bool key = false;
    bool out = false;
};

struct MethodDef {
    std::string name;
    CMPIType type = CMPI_null;
    std::vector<FeatureDef> params;
};

// Features found by name without regard to case at a constant cost: an
// open-addressed table of their positions (plus one; 0 is an empty slot),
// hashed on the name with ASCII letters folded.
class FeatureIndex {
public:
    void build(const std::vector<FeatureDef>& features);
    // The feature of that name (`length` its strlen), or null.
    const FeatureDef* find(const std::vector<FeatureDef>& features, const char* name, size_t length) const;

private:
    std::vector<uint32_t> _slots;
};

struct ClassDef {
    std::string name;
    // The superclass's name; empty for a class without one.
    std::string superclass;
    std::vector<FeatureDef> props;
    std::vector<MethodDef> methods;
    // Of `props`, built with them.
    FeatureIndex propIndex;
};

std::string lower(std::string s);

// Finds a feature or method by name without regard to case; null when absent.
const FeatureDef* findFeature(const std::vector<FeatureDef>& features, const char* name);
const FeatureDef* findProperty(const ClassDef& c, const char* name);
const MethodDef* findMethod(const ClassDef& c, const char* name);

// Adds the classes a module was built with, from its cimple_module record,
// to `classes` (by lower-case name); none for a module without one.
void readClassTable(void* module, std::map<std::string, ClassDef>& classes);

const CMPIStatus OK = {CMPI_RC_OK, nullptr};

inline CMPIStatus status(CMPIrc rc) { return CMPIStatus{rc, nullptr}; }

// Sets a status out-parameter, which callers may leave null.
inline void setRc(CMPIStatus* st, CMPIrc rc)
{
    if (st) {
        st->rc = rc;
        st->msg = nullptr;
    }
}

struct ResultObj;

// Where an object handed to a result is listed in it (ResultObj::held) until
// the result is written out. A copy of the object was not handed over:
// copying does not copy this.
struct Returned {
    ResultObj* result = nullptr;
    size_t at = 0;
    Returned() = default;
    Returned(const Returned&) {}
    Returned& operator=(const Returned&) { return *this; }
};

// Links an object into its arena's list; copying does not copy them.
struct ArenaLinks {
    Obj* older = nullptr;
    Obj* newer = nullptr;
    ArenaLinks() = default;
    ArenaLinks(const ArenaLinks&) {}
    ArenaLinks& operator=(const ArenaLinks&) { return *this; }
};

struct Obj {
    // Leaves the result holding it.
    virtual ~Obj();
    Broker* broker = nullptr;
    Arena* arena = nullptr;
    ArenaLinks links;
    // Made when the broker first keeps this object by pointer and gone
    // with it: a kept pointer reads the object only while this lives.
    std::shared_ptr<Obj*> life;
    Returned returned;
    // Passed into an MI call: the broker's, not the provider's to release.
    bool brokerOwned = false;
    // Released by the provider (kept only in builds without AddressSanitizer).
    bool released = false;
    // Made in one of its arena's blocks (freed with them, not by delete).
    bool inBlock = false;
    virtual const char* typeName() const = 0;
    // Lets go of what it holds: the provider released it.
    virtual void forget() {}
};

// Lets go of what `x` holds, its memory included.
template <class T>
void drop(T& x)
{
    T gone(std::move(x));
    x = T();
}

// Notes the use of an object the provider released.
void noteUseAfterRelease(const Obj* o);

// A value held by the object's pointer, of type `type`.
Value keptValue(Obj* o, CMPIType type);
// Reads what `v` keeps by pointer, its array's elements included. False, with
// the violation noted and the value left null, when a kept object is gone:
// the provider released it before `where` read it.
bool readKept(Broker* b, Value& v, const char* where);

template <class Enc, class FT>
struct EncObj : Obj {
    Enc enc;
    explicit EncObj(const FT* ft)
    {
        enc.hdl = static_cast<Obj*>(this);
        enc.ft = ft;
    }
};

extern const CMPIStringFT stringFT;
extern const CMPIArrayFT arrayFT;
extern const CMPIDateTimeFT dateTimeFT;
extern const CMPIObjectPathFT pathFT;
extern const CMPIInstanceFT instanceFT;
extern const CMPIArgsFT argsFT;
extern const CMPIEnumerationFT enumerationFT;
extern const CMPIContextFT contextFT;
extern const CMPIResultFT resultFT;
extern const CMPISelectExpFT selectExpFT;

struct StringObj final : EncObj<CMPIString, CMPIStringFT> {
    std::string s;
    StringObj() : EncObj(&stringFT) {}
    const char* typeName() const override { return "CMPIString"; }
    void forget() override { drop(s); }
};

struct ArrayObj final : EncObj<CMPIArray, CMPIArrayFT> {
    // As made: CMPI_chars for an array that takes char pointers. Its items
    // hold text as CMPI_string.
    CMPIType elementType = CMPI_null;
    std::vector<Value> items;
    ArrayObj() : EncObj(&arrayFT) {}
    const char* typeName() const override { return "CMPIArray"; }
    void forget() override { drop(items); }
};

struct DateTimeObj final : EncObj<CMPIDateTime, CMPIDateTimeFT> {
    std::string text;
    DateTimeObj() : EncObj(&dateTimeFT) {}
    const char* typeName() const override { return "CMPIDateTime"; }
    void forget() override { drop(text); }
};

// The class a path or instance names, looked up once while its path names
// that class (null: a class the broker does not know): a provider adds keys
// and sets properties one by one.
struct ClassOf {
    std::string name;
    const ClassDef* def = nullptr;
};

struct PathObj final : EncObj<CMPIObjectPath, CMPIObjectPathFT> {
    Path path;
    std::string host;
    ClassOf keysClass;
    PathObj() : EncObj(&pathFT) {}
    const char* typeName() const override { return "CMPIObjectPath"; }
    void forget() override
    {
        drop(path);
        drop(host);
        drop(keysClass);
    }
};

struct InstObj final : EncObj<CMPIInstance, CMPIInstanceFT> {
    Inst inst;
    ClassOf propertiesClass;
    // Where each property of the class `slotsOf` is in inst.props (plus one;
    // 0: not set), made for a list of `indexed` properties: properties set
    // one by one are each found at a constant cost. Made again when the class
    // or the list changed otherwise.
    const ClassDef* slotsOf = nullptr;
    std::vector<uint32_t> slots;
    size_t indexed = 0;
    InstObj() : EncObj(&instanceFT) {}
    // A returned instance not taken in yet goes into its result now.
    ~InstObj() override;
    const char* typeName() const override { return "CMPIInstance"; }
    void forget() override;
};

struct ArgsObj final : EncObj<CMPIArgs, CMPIArgsFT> {
    Named args;
    // The output arguments of this method (when the broker knows its class).
    const MethodDef* method = nullptr;
    ArgsObj() : EncObj(&argsFT) {}
    const char* typeName() const override { return "CMPIArgs"; }
    void forget() override { drop(args); }
};

struct EnumObj final : EncObj<CMPIEnumeration, CMPIEnumerationFT> {
    std::vector<Value> items;
    size_t pos = 0;
    // Added to the state of each item handed out.
    CMPIValueState itemState = CMPI_goodValue;
    EnumObj() : EncObj(&enumerationFT) {}
    const char* typeName() const override { return "CMPIEnumeration"; }
    void forget() override { drop(items); }
};

struct ContextObj final : EncObj<CMPIContext, CMPIContextFT> {
    Named entries;
    ContextObj() : EncObj(&contextFT) {}
    const char* typeName() const override { return "CMPIContext"; }
    void forget() override { drop(entries); }
};

struct ResultObj final : EncObj<CMPIResult, CMPIResultFT> {
    // The place in `instances` of no instance.
    static const size_t NONE = static_cast<size_t>(-1);
    std::vector<Inst> instances;
    // Every object handed to this result, until it is written out (null: gone
    // since), and for an instance the place in `instances` it is still to be
    // taken into (see resultReturnInstance), or NONE.
    struct Held {
        Obj* obj;
        size_t instance;
    };
    std::vector<Held> held;
    std::vector<Path> paths;
    std::vector<Value> data;
    bool done = false;
    // The return value of this method (when the broker knows its class).
    const MethodDef* method = nullptr;
    ResultObj() : EncObj(&resultFT) {}
    ~ResultObj() override;
    const char* typeName() const override { return "CMPIResult"; }
};

// The result as a server writes it out once the MI function has returned:
// what returnData handed over by pointer is read, every instance returned is
// taken in (moved from an object of the request, which goes now; copied from
// one that outlives it), and what it held is the provider's again.
void writeOut(Broker* b, ResultObj& r);

struct SelectExpObj final : EncObj<CMPISelectExp, CMPISelectExpFT> {
    std::string query;
    SelectExpObj() : EncObj(&selectExpFT) {}
    const char* typeName() const override { return "CMPISelectExp"; }
    void forget() override { drop(query); }
};

struct Arena {
    Arena* prev = nullptr;
    const CMPIContext* ctx = nullptr;
    bool attached = false;
    std::mutex m;
    // Its objects, oldest first, linked through their ArenaLinks.
    Obj* oldest = nullptr;
    Obj* newest = nullptr;
    // The blocks its objects are made in, and the room left in the last.
    std::vector<void*> blocks;
    char* room = nullptr;
    size_t roomLeft = 0;
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    // Frees its objects, oldest first, and gives its blocks back.
    ~Arena();
};

// The innermost arena of this thread, or null.
Arena* currentArena();
void pushArena(Arena* a);
void popArena(Arena* a);

// Makes an object of `size` bytes where it belongs (see above): `construct`
// builds it in the memory given.
Obj* place(Broker* b, size_t size, Obj* (*construct)(void* at));
template <class T>
T* make(Broker* b)
{
    return static_cast<T*>(place(b, sizeof(T), [](void* at) -> Obj* { return new (at) T(); }));
}
// Takes an object out of its arena's list (it stays the arena's object).
void leaveArena(Obj* o);
// Takes an object out of the result that holds it.
void leaveResult(Obj* o);
// Frees an object, taking it out of its arena.
void destroyObj(Obj* o);

// The object behind an encapsulated pointer, when it is one of ours of type T.
template <class T, class Enc>
T* objOf(const Enc* enc)
{
    if (!enc || !enc->hdl)
        return nullptr;
    Obj* o = static_cast<Obj*>(enc->hdl);
    if (o->released) {
        noteUseAfterRelease(o);
        return nullptr;
    }
    // Each object is of one of the final types above: its type is T, or it is
    // not a T.
    if constexpr (std::is_same<T, Obj>::value)
        return o;
    else
        return typeid(*o) == typeid(T) ? static_cast<T*>(o) : nullptr;
}

// Values to and from CMPI; objects made for a value go into the current arena.
// Text comes back as CMPI_string; CMPI_chars is read as the char pointer
// itself, which is what the CMPIValue pointer holds for it.
CMPIData toData(Broker* b, const Value& v);
Value fromValue(const CMPIValue* v, CMPIType type);
// A value a provider hands in, as the broker keeps it; false (`out` left as
// it was) when it is of another type than the class table gives the feature
// `f` (when known), or an array whose elements are not of its given type.
bool takeValue(const CMPIValue* v, CMPIType type, const FeatureDef* f, Value& out);

// A request: an arena with a fresh context, current on this thread until the
// scope ends.
class RequestScope {
public:
    explicit RequestScope(Broker* b);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
    const CMPIContext* ctx() const { return _arena.ctx; }

private:
    Arena _arena;
};

// The CIM datetime text of microseconds since the epoch (UTC) or of an interval.
std::string datetimeText(unsigned long long usec, bool interval);
// True when the text has the form of a CIM datetime.
bool validDatetime(const std::string& text);

// What a broker keeps besides its CMPI record.
struct Broker::Internals {
    struct Fixture {
        std::vector<Inst> instances;
        CMPIrc rc = CMPI_RC_OK;
    };

    std::mutex modulesMutex;
    std::vector<void*> modules;
    // Factory calls and cleanups of one class's provider, one at a time, as
    // sfcb makes them: those of different providers run at once. The lock
    // of each class is made on its first use and kept (under misMutex).
    std::map<std::string, std::unique_ptr<std::recursive_mutex>> loadMutexes;
    // The factory calls and cleanups under way, which an unload of a module
    // waits for; while it runs, new ones wait for it.
    std::mutex loadsMutex;
    std::condition_variable loadsCv;
    int loadsUnderWay = 0;
    bool unloading = false;
    std::mutex misMutex;
    std::map<std::pair<std::string, int>, void*> mis;
    // The module each MI came from.
    std::map<std::pair<std::string, int>, void*> miModules;
    // The MIs in the order they were loaded.
    std::vector<std::pair<std::string, int>> order;
    std::atomic<bool> everyKind{false};
    std::mutex deliveriesMutex;
    std::condition_variable deliveriesCv;
    std::vector<Delivery> deliveries;
    std::mutex fixtureMutex;
    std::map<std::pair<std::string, std::string>, Fixture> fixture;
    // The Broker::Server played.
    std::atomic<int> server{0};
    size_t upcalls = 0;
    std::mutex violationsMutex;
    std::vector<std::string> violations;
    std::mutex logMutex;
    std::vector<std::string> logMessages;
    std::atomic<int> resultRefusal{CMPI_RC_OK};
    // The process's up-calls, one at a time, as sfcb's provider process
    // makes them.
    std::mutex upcallMutex;
    // sfcb's start (Broker::startLikeSfcb): whether it is played, the
    // activateFilter and enableIndications calls under way, when the last
    // returned, and for how long after it deliveries block.
    mutable std::mutex startMutex;
    std::condition_variable startCv;
    bool startPlayed = false;
    int startCalls = 0;
    std::chrono::steady_clock::time_point lastStartCall;
    std::chrono::milliseconds startWindow{0};
    std::chrono::milliseconds startHang{0};
    bool ending = false;
    // sfcb's stop loop (Broker::beginStop, under startMutex): whether it
    // runs, whether it has ended, and the deliveries it blocks now.
    bool stopping = false;
    bool stopped = false;
    size_t blockedByStop = 0;
    // Threads given a context that have not detached it, nor failed to
    // attach it (under orphansMutex); the attachThread calls still to fail.
    size_t threadsGivenContexts = 0;
    std::condition_variable threadsCv;
    std::atomic<int> attachFailures{0};
    std::atomic<int> threadsAttached{0};
    // Never shrinks: a class found stays where it is.
    mutable std::mutex classesMutex;
    std::map<std::string, ClassDef> classes;
    // Objects made outside any arena, and contexts prepared for threads that
    // have not detached yet: freed when the broker ends.
    std::mutex orphansMutex;
    std::vector<Obj*> orphans;
    std::set<Obj*> prepared;

    void keepOrphan(Obj* o)
    {
        std::lock_guard<std::mutex> g(orphansMutex);
        orphans.push_back(o);
    }
    // The class of that name, or null; `known` tells whether any module
    // brought a class table (without one nothing is checked).
    const ClassDef* findClass(const std::string& name, bool* known = nullptr) const;
    // The names of the class and of every class the modules brought that
    // derives from it, in the repository's order.
    std::vector<std::string> classAndSubclasses(const std::string& name) const;
    // The lock of the factory calls and cleanups of the class (lower case).
    std::recursive_mutex& loadMutex(const std::string& cls)
    {
        std::lock_guard<std::mutex> g(misMutex);
        std::unique_ptr<std::recursive_mutex>& m = loadMutexes[cls];
        if (!m)
            m.reset(new std::recursive_mutex);
        return *m;
    }
    ~Internals();
};

extern const CMPIBrokerFT brokerFT;
extern const CMPIBrokerEncFT brokerEncFT;
extern const CMPIBrokerExtFT brokerExtFT;
extern const CMPIBrokerMemFT brokerMemFT;

} // namespace cimbroker

#endif
