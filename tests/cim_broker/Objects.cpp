// The broker's encapsulated CMPI objects, its object-making table and its
// operating-system services.
#include "Objects.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <strings.h>
#include <time.h>

#include <tuple>
#include <utility>

namespace cimbroker {

namespace {

// Top of this thread's stack of arenas, linked through Arena::prev. place() puts new objects in
// it; null means the thread is not attached, which place() notes as a violation.
thread_local Arena* t_arena = nullptr;

// Defined further down, next to fromValue; declared here because storeChecked calls them before
// that.
bool fits(const CMPIValue* v, CMPIType t, const FeatureDef* f);
void readValue(const CMPIValue* v, CMPIType t, Value& out);

// `extra` is or-ed to the null state. A failed lookup passes CMPI_notFound, and by that bit
// callers tell a missing value from one that is there but null.
CMPIData nullData(CMPIType type = CMPI_null, CMPIValueState extra = 0)
{
    CMPIData d;
    d.type = type;
    d.state = static_cast<CMPIValueState>(CMPI_nullValue | extra);
    // Clears the whole 64 bits of the union, so that its pointer members read as null too.
    d.value.uint64 = 0;
    return d;
}

// A named value: found without regard to case; `index` for the position.
// Names of another length are passed over without comparing them.
Value* findNamed(Named& values, const char* name)
{
    // A null name counts as not found; strlen below could not take it.
    if (!name)
        return nullptr;
    const size_t length = strlen(name);
    for (auto& v : values)
        if (v.first.size() == length && strcasecmp(v.first.c_str(), name) == 0)
            return &v.second;
    return nullptr;
}

// The named value, made (null) when there is none of that name yet.
Value& namedSlot(Named& values, const char* name)
{
    // The entry keeps the spelling it was made with: setting "NAME" after "Name" replaces the
    // value and leaves the name "Name".
    if (Value* old = findNamed(values, name))
        return *old;
    // Builds the name and an empty Value in place, with no temporary Value to move. The reference
    // returned lasts only until the next value is added, as the list may then move.
    values.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    return values.back().second;
}

void setNamed(Named& values, const char* name, Value v) { namedSlot(values, name) = std::move(v); }

// The class that `cls` names, kept in `c` while `cls` names it. One the
// broker does not know is looked up each time: a module loaded later may
// bring it.
const ClassDef* lookUp(Broker* b, ClassOf& c, const std::string& cls)
{
    // The test on `def` is what makes an unknown class be looked up again although the name
    // matches. Names are compared with regard to case here, unlike in findClass; another spelling
    // just costs one more lookup.
    if (!c.def || c.name != cls) {
        c.def = b->internals().findClass(cls);
        c.name = cls;
    }
    return c.def;
}

// Indexes the instance's properties by the features of its class `c` (see
// InstObj), unless they are indexed so already.
void indexProperties(InstObj* o, const ClassDef& c)
{
    // The index counts as current while the class and the number of properties are those it was
    // built for. Code that replaces properties and keeps their number must therefore reset slotsOf
    // itself, as forget() does.
    const Named& props = o->inst.props;
    if (o->slotsOf == &c && o->indexed == props.size())
        return;
    // One slot for each property of the class: 0 when the instance has not set it, else its
    // position in the instance plus one. If the class's third property was the first one set,
    // slots[2] is 1.
    o->slots.assign(c.props.size(), 0);
    // Of two properties of one name, the first is found, as a search of the
    // list finds it.
    for (size_t i = 0; i < props.size(); i++)
        if (const FeatureDef* f = findProperty(c, props[i].first.c_str()))
            if (!o->slots[f - c.props.data()])
                o->slots[f - c.props.data()] = static_cast<uint32_t>(i + 1);
    o->slotsOf = &c;
    // Counts the whole list, also properties the class does not know and the loop passed over,
    // because the check at the top compares with the whole list's size.
    o->indexed = props.size();
}

// The instance's value of the property `f` of its class `c`, or null when
// not set.
Value* propertyValue(InstObj* o, const ClassDef& c, const FeatureDef& f)
{
    // Brings the slots up to date before they are read. `f` must be an element of c.props itself,
    // not a copy, since its distance from the start of that list is the slot's number.
    indexProperties(o, c);
    const uint32_t at = o->slots[&f - c.props.data()];
    return at ? &o->inst.props[at - 1].second : nullptr;
}

// The instance's value of the property `f` of its class `c`, made (null,
// named `name`) when not set yet.
Value& propertySlot(InstObj* o, const ClassDef& c, const FeatureDef& f, const char* name)
{
    // This call has also refreshed the index, so the code below may add to it instead of building
    // it again.
    if (Value* v = propertyValue(o, c, f))
        return *v;
    Named& props = o->inst.props;
    props.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    // The new property is the last, so its position plus one is the new size: for a third property
    // the slot becomes 3 and is read back as props[2].
    o->slots[&f - c.props.data()] = static_cast<uint32_t>(props.size());
    // Without this the next access would find the count changed and index all properties again,
    // for every property set.
    o->indexed = props.size();
    return props.back().second;
}

// Puts an instance that was returned and is not taken in yet into its place
// in the result: moved when its object goes (or is released), else copied
// (it is returned again, or outlives the request). The result still holds
// the object.
void takeReturned(InstObj* i, bool move)
{
    // Does nothing for an instance no result holds, so the destructor, forget() and
    // resultReturnInstance can all call it without checking first.
    ResultObj* r = i->returned.result;
    if (!r)
        return;
    ResultObj::Held& held = r->held[i->returned.at];
    // NONE means that no place waits for this object: it was handed over in another way, or its
    // place has been filled already.
    if (held.instance == ResultObj::NONE)
        return;
    // The place was added empty by resultReturnInstance. It is found by its number, as a pointer
    // to it would break when the list of instances grows.
    Inst& place = r->instances[held.instance];
    // A move leaves the object without its content, so it is only for an object whose content
    // nobody reads afterwards.
    if (move)
        place = std::move(i->inst);
    else
        place = i->inst;
    // Marks the place as filled. Otherwise a later call, such as the one from the destructor,
    // would write over it with what the object holds by then.
    held.instance = ResultObj::NONE;
}

// Lists an object handed to the result (see ResultObj::held), unless it is
// listed there already; its entry.
ResultObj::Held& hold(ResultObj* r, Obj* o)
{
    if (o->returned.result != r) {
        // Listed by the result of another request still: that one takes an
        // instance in as it is now, and lets go of it.
        if (o->returned.result) {
            // Only instances can have a place waiting. Paths were copied when they were returned,
            // and kept strings, datetimes and arrays are read through Value::kept.
            if (InstObj* i = dynamic_cast<InstObj*>(o))
                takeReturned(i, false);
            // Clears the old result's entry for this object. Left in place, that entry would make
            // the old result's destructor cut the object's link to the new result.
            leaveResult(o);
        }
        // Listed with no place yet; resultReturnInstance fills in the number of the place after
        // this call.
        r->held.push_back({o, ResultObj::NONE});
        o->returned.result = r;
        // The object remembers its entry by number. Entries are therefore emptied and not erased
        // while the list is in use (see leaveResult), or the numbers of later ones would be wrong.
        o->returned.at = r->held.size() - 1;
    }
    // The reference lasts only until another object is listed, since the list may then move.
    return r->held[o->returned.at];
}

// The one check every change of an object goes through: the object behind
// `enc` that the provider's `call` changes, or null with `st` the status to
// answer. An object handed to a result is the result's until it is written
// out: its change is noted as a violation and refused.
template <class T, class Enc>
T* changeable(const Enc* enc, const char* call, CMPIStatus& st)
{
    T* o = objOf<T>(enc);
    if (!o) {
        st = status(CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    // Only changes are refused: the getters use objOf directly, so a provider may still read what
    // it has returned.
    if (o->returned.result) {
        o->broker->noteViolation(std::string("a provider changed a ") + o->typeName() + " (" + call +
                                 ") it had handed to a result");
        st = status(CMPI_RC_ERR_FAILED);
        return nullptr;
    }
    // Callers declare their status without a value and return it as it stands, so each way out of
    // this function has to set it.
    st = OK;
    return o;
}

// Like the other objects made with make(), the string goes into the thread's current arena and
// ends with it, unless it is released earlier.
StringObj* newStringObj(Broker* b, const std::string& s)
{
    StringObj* o = make<StringObj>(b);
    o->s = s;
    return o;
}

// The CMPIString is a member of the StringObj, so the pointer is good for as long as that object
// lives.
CMPIString* newString(Broker* b, const std::string& s) { return &newStringObj(b, s)->enc; }

// The release entry of all the object tables. Depending on the build, the object is destroyed at
// once, or it is emptied and marked while its memory stays, so that a late use can still be
// recognised and noted.
template <class T, class Enc>
CMPIStatus releaseObj(Enc* enc)
{
    T* o = objOf<T>(enc);
    if (!o)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    // Covers objects the broker lends to a provider, such as the context that RequestScope makes.
    if (o->brokerOwned) {
        o->broker->noteViolation(std::string("a provider released the broker's ") + o->typeName());
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    }
    // A pointer the broker kept to it finds it gone.
    o->life.reset();
#ifdef CIM_BROKER_FREES_RELEASED
    // Takes the object off its arena's list before freeing it; the arena's end would otherwise
    // free it a second time.
    destroyObj(o);
#else
    o->released = true;
    // Has to come before leaveResult: an instance moves its content into its waiting place here,
    // and finds that place through the link that leaveResult cuts.
    o->forget();
    leaveResult(o);
    if (!o->arena)
        o->broker->internals().keepOrphan(o);
    else if (o->inBlock)
        // It holds nothing now: its memory goes with its arena's blocks, and
        // the arena's end passes it over.
        leaveArena(o);
#endif
    return OK;
}

// A clone belongs to the caller, in no arena.
template <class T, class Enc>
Enc* cloneObj(const Enc* enc, CMPIStatus* st)
{
    T* o = objOf<T>(enc);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    // The copy starts with the original's handle and bookkeeping; the assignments that follow make
    // it an object of its own.
    T* c = new T(*o);
    // Objects are found through their handle. Left as copied, calls on the clone would act on the
    // original.
    c->enc.hdl = static_cast<Obj*>(c);
    c->arena = nullptr;
    // The clone has memory of its own from new, so it must be deleted and not merely destructed,
    // as freeObj does with objects in a block.
    c->inBlock = false;
    // The clone of a broker's object belongs to the provider, which must be able to release it.
    c->brokerOwned = false;
    // A shared `life` points to the original, so a kept pointer to the clone would read the
    // original's content. keptValue makes a new one when it is needed.
    c->life.reset();
    setRc(st, CMPI_RC_OK);
    return &c->enc;
}

// Serves keys, properties, arguments and context entries alike. Positions follow the order in
// which the names were first set; setting a name again does not move it.
CMPIData namedAt(Broker* b, const Named& values, CMPICount i, CMPIString** name, CMPIStatus* st)
{
    if (i >= values.size()) {
        setRc(st, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData(CMPI_null, CMPI_notFound);
    }
    // The name is optional and is written only when there is a value at that position; after a
    // failure the caller's pointer is as it was.
    if (name)
        *name = newString(b, values[i].first);
    setRc(st, CMPI_RC_OK);
    return toData(b, values[i].second);
}

// Strings, arrays and other encapsulated values are handed out as new objects on each call, so
// changing or releasing one does not touch the stored value.
CMPIData namedGet(Broker* b, Named& values, const char* name, CMPIStatus* st)
{
    const Value* v = findNamed(values, name);
    if (!v) {
        setRc(st, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData(CMPI_null, CMPI_notFound);
    }
    setRc(st, CMPI_RC_OK);
    return toData(b, *v);
}

// ---- string ----

char* stringGetCharPtr(const CMPIString* s, CMPIStatus* st)
{
    StringObj* o = objOf<StringObj>(s);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    // Points into the object's own text, without a copy: it is good until the string is released
    // or its arena ends. The cast is there because CMPI declares the function with a plain char
    // pointer.
    return o ? const_cast<char*>(o->s.c_str()) : nullptr;
}

// ---- array ----

CMPICount arrayGetSize(const CMPIArray* a, CMPIStatus* st)
{
    ArrayObj* o = objOf<ArrayObj>(a);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? static_cast<CMPICount>(o->items.size()) : 0;
}

// Text types as the broker holds and hands them back.
CMPIType held(CMPIType t)
{
    // Turns CMPI_chars into CMPI_string and an array of CMPI_chars into an array of CMPI_string by
    // keeping the array bit; other types pass unchanged.
    return (t & ~CMPI_ARRAY) == CMPI_chars ? static_cast<CMPIType>((t & CMPI_ARRAY) | CMPI_string) : t;
}

CMPIType arrayGetSimpleType(const CMPIArray* a, CMPIStatus* st)
{
    // Answers the type the elements are read as: CMPI_string for an array made with CMPI_chars.
    // arraySetElementAt compares with the type as it was given.
    ArrayObj* o = objOf<ArrayObj>(a);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? held(o->elementType) : CMPI_null;
}

CMPIData arrayGetElementAt(const CMPIArray* a, CMPICount i, CMPIStatus* st)
{
    // Positions start at 0: in an array of three elements, 3 is already refused. The status tells
    // this apart from a bad handle.
    ArrayObj* o = objOf<ArrayObj>(a);
    if (!o || i >= o->items.size()) {
        setRc(st, o ? CMPI_RC_ERR_NO_SUCH_PROPERTY : CMPI_RC_ERR_INVALID_HANDLE);
        return nullData(CMPI_null, CMPI_notFound);
    }
    setRc(st, CMPI_RC_OK);
    return toData(o->broker, o->items[i]);
}

// The object of ours that a value hands over by its pointer: a string,
// datetime or array; null for any other value.
Obj* pointedObject(const CMPIValue* v, CMPIType t)
{
    if (!v)
        return nullptr;
    // Tested first, because the type of an array of strings carries the array bit and so equals
    // neither of the types tested below.
    if (t & CMPI_ARRAY)
        return objOf<ArrayObj>(v->array);
    if (t == CMPI_string)
        return objOf<StringObj>(v->string);
    if (t == CMPI_dateTime)
        return objOf<DateTimeObj>(v->dateTime);
    // References and instances are not kept by pointer: readValue copies them. CMPI_chars ends
    // here too, as its pointer is the text itself and no object.
    return nullptr;
}

CMPIStatus arraySetElementAt(CMPIArray* a, CMPICount i, const CMPIValue* v, CMPIType t)
{
    CMPIStatus st;
    ArrayObj* o = changeable<ArrayObj>(a, "setElementAt", st);
    if (!o)
        return st;
    // An array keeps the size it was made with; setting an element past its end does not make it
    // grow.
    if (i >= o->items.size())
        return status(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    // Elements have the type the array was made with, as a strict server
    // wants: no char pointer into a CMPI_string array.
    if (t != o->elementType)
        return status(CMPI_RC_ERR_TYPE_MISMATCH);
    // A string or datetime is kept by its pointer, as real servers keep it,
    // and read when the array is stored.
    if (Obj* element = pointedObject(v, t)) {
        // The element follows the provider's object until it is read: a change made before then
        // shows, and a release before then is noted by readKept.
        o->items[i] = keptValue(element, t);
        return OK;
    }
    // There is no feature to check against; the element's type was compared with the array's
    // above.
    if (!takeValue(v, t, nullptr, o->items[i]))
        return status(CMPI_RC_ERR_TYPE_MISMATCH);
    return OK;
}

// ---- datetime ----

bool parseDatetime(const std::string& t, unsigned long long& usec, bool& interval)
{
    // Guarantees 25 characters with digits at all positions but 14 and 21, so the number
    // conversions below cannot throw.
    if (!validDatetime(t))
        return false;
    auto num = [&](size_t pos, size_t n) { return std::stoull(t.substr(pos, n)); };
    // Position 21 holds a colon in an interval and the sign of the UTC offset in a point in time.
    interval = t[21] == ':';
    unsigned long long micro = num(15, 6);
    if (interval) {
        // Days, hours, minutes and seconds are folded into seconds. "00000001020304.000005:000"
        // gives ((1 * 24 + 2) * 60 + 3) * 60 + 4 = 93784 seconds, so 93784000005 microseconds.
        usec = (((num(0, 8) * 24 + num(8, 2)) * 60 + num(10, 2)) * 60 + num(12, 2)) * 1000000ULL + micro;
        return true;
    }
    struct tm tm = {};
    // struct tm counts years from 1900 and months from 0: 2024 becomes 124, and March becomes 2.
    tm.tm_year = static_cast<int>(num(0, 4)) - 1900;
    tm.tm_mon = static_cast<int>(num(4, 2)) - 1;
    tm.tm_mday = static_cast<int>(num(6, 2));
    tm.tm_hour = static_cast<int>(num(8, 2));
    tm.tm_min = static_cast<int>(num(10, 2));
    tm.tm_sec = static_cast<int>(num(12, 2));
    // Takes the fields as UTC whatever the process's time zone. It also carries fields that are
    // out of range, which validDatetime lets through: month 13 becomes January of the next year.
    long long secs = static_cast<long long>(timegm(&tm));
    // The offset is in minutes ahead of UTC, so it is taken off: 12:00 with +060 is 11:00 UTC, and
    // with -060 it is 13:00 UTC.
    long long offset = static_cast<long long>(num(22, 3)) * 60 * (t[21] == '-' ? -1 : 1);
    secs -= offset;
    // The result is unsigned, so a time before 1970 becomes 0, its microseconds included.
    usec = secs < 0 ? 0 : static_cast<unsigned long long>(secs) * 1000000ULL + micro;
    return true;
}

CMPIUint64 dtGetBinaryFormat(const CMPIDateTime* d, CMPIStatus* st)
{
    DateTimeObj* o = objOf<DateTimeObj>(d);
    unsigned long long usec = 0;
    bool interval;
    // The 0 answered on failure is also the value of the start of 1970, so a caller has to look at
    // the status to tell them apart.
    if (!o || !parseDatetime(o->text, usec, interval)) {
        setRc(st, o ? CMPI_RC_ERR_INVALID_PARAMETER : CMPI_RC_ERR_INVALID_HANDLE);
        return 0;
    }
    setRc(st, CMPI_RC_OK);
    return usec;
}

CMPIString* dtGetStringFormat(const CMPIDateTime* d, CMPIStatus* st)
{
    DateTimeObj* o = objOf<DateTimeObj>(d);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->text) : nullptr;
}

CMPIBoolean dtIsInterval(const CMPIDateTime* d, CMPIStatus* st)
{
    DateTimeObj* o = objOf<DateTimeObj>(d);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    // The size is tested first, so that position 21 is read only in a text that has it.
    return o && o->text.size() == 25 && o->text[21] == ':';
}

// ---- object path ----

CMPIStatus pathSetNameSpace(CMPIObjectPath* op, const char* ns)
{
    CMPIStatus st;
    // The setters share one pattern: changeable() sets `st` to OK or to the refusal, and the
    // object is touched only when it gave one.
    PathObj* o = changeable<PathObj>(op, "setNameSpace", st);
    if (o)
        o->path.ns = ns ? ns : "";
    return st;
}

CMPIString* pathGetNameSpace(const CMPIObjectPath* op, CMPIStatus* st)
{
    // A getter needs no changeable(): a path handed to a result may still be read. The string
    // answered is a copy, so changing the path later does not alter it.
    PathObj* o = objOf<PathObj>(op);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->path.ns) : nullptr;
}

CMPIStatus pathSetHostname(CMPIObjectPath* op, const char* host)
{
    CMPIStatus st;
    PathObj* o = changeable<PathObj>(op, "setHostname", st);
    if (o)
        o->host = host ? host : "";
    return st;
}

CMPIString* pathGetHostname(const CMPIObjectPath* op, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->host) : nullptr;
}

CMPIStatus pathSetClassName(CMPIObjectPath* op, const char* cls)
{
    CMPIStatus st;
    PathObj* o = changeable<PathObj>(op, "setClassName", st);
    if (o)
        o->path.cls = cls ? cls : "";
    return st;
}

CMPIString* pathGetClassName(const CMPIObjectPath* op, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->path.cls) : nullptr;
}

// Checks a value a provider hands in against the feature `f` it is for
// (null: not known), and stores it as the value that `place()` gives (a
// named value, made when new): refused, nothing stored, when it is of
// another type. A scalar is read straight into its place; an array's kept
// elements are read first (`call` names the call in a violation), so that an
// array that cannot be read leaves the value as it was.
template <class Place>
CMPIStatus storeChecked(Broker* b, const char* call, const CMPIValue* v, CMPIType t, const FeatureDef* f, Place place)
{
    if (!(t & CMPI_ARRAY)) {
        // Checked before place() is called, because place() may add the entry: a refused value
        // would otherwise leave a new null property behind.
        if (!fits(v, t, f))
            return status(CMPI_RC_ERR_TYPE_MISMATCH);
        readValue(v, t, place());
        return OK;
    }
    Value value;
    if (!takeValue(v, t, f, value))
        return status(CMPI_RC_ERR_TYPE_MISMATCH);
    // An array's elements may still be kept by pointer. They are read now, so that the stored
    // value no longer depends on objects the provider may release.
    if (!readKept(b, value, call))
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    // Reached only when type and elements are good, so the old value stands until it is replaced
    // as a whole.
    place() = std::move(value);
    return OK;
}

// Sets a named value a provider hands in, checked (when `checked`: a class
// or method the broker knows) against its feature `f`: refused when there is
// no such feature (or `wantKey` and it is not a key) or the value is of
// another type (see storeChecked).
CMPIStatus setChecked(Broker* b, const char* call, Named& values, const char* name, const CMPIValue* v, CMPIType t,
                      bool checked, const FeatureDef* f, bool wantKey = false)
{
    // Tested before the feature, since a null name finds no feature and would be answered as an
    // unknown property instead of a bad parameter.
    if (!name)
        return status(CMPI_RC_ERR_INVALID_PARAMETER);
    // When nothing is known of the class or method, `checked` is false and `f` is null: the value
    // is then stored under whatever name it comes with.
    if (checked && (!f || (wantKey && !f->key)))
        return status(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    // The lambda puts off making the entry until storeChecked has accepted the value.
    return storeChecked(b, call, v, t, f, [&]() -> Value& { return namedSlot(values, name); });
}

CMPIStatus pathAddKey(CMPIObjectPath* op, const char* name, const CMPIValue* v, CMPIType t)
{
    CMPIStatus st;
    PathObj* o = changeable<PathObj>(op, "addKey", st);
    if (!o)
        return st;
    // Goes by the class name the path has now, so after setClassName new keys are checked against
    // the new class. Keys set earlier are not checked again.
    const ClassDef* c = lookUp(o->broker, o->keysClass, o->path.cls);
    return setChecked(o->broker, "addKey", o->path.keys, name, v, t, c != nullptr, c ? findProperty(*c, name) : nullptr,
                      true);
}

CMPIData pathGetKey(const CMPIObjectPath* op, const char* name, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    CMPIData d = namedGet(o->broker, o->path.keys, name, st);
    // Marks a key that was found, also when its value is null; a missing key keeps just the null
    // and not-found bits.
    if (!(d.state & CMPI_notFound))
        d.state = static_cast<CMPIValueState>(d.state | CMPI_keyValue);
    return d;
}

CMPIData pathGetKeyAt(const CMPIObjectPath* op, CMPICount i, CMPIString** name, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedAt(o->broker, o->path.keys, i, name, st);
}

CMPICount pathGetKeyCount(const CMPIObjectPath* op, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? static_cast<CMPICount>(o->path.keys.size()) : 0;
}

CMPIStatus pathSetNameSpaceFrom(CMPIObjectPath* op, const CMPIObjectPath* src)
{
    CMPIStatus st;
    PathObj* o = changeable<PathObj>(op, "setNameSpaceFromObjectPath", st);
    if (!o)
        return st;
    // The source is only read, so it may be a path already handed to a result; the target may not.
    PathObj* s = objOf<PathObj>(src);
    if (!s)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    o->path.ns = s->path.ns;
    return OK;
}

CMPIStatus pathSetHostAndNameSpaceFrom(CMPIObjectPath* op, const CMPIObjectPath* src)
{
    CMPIStatus st;
    PathObj* o = changeable<PathObj>(op, "setHostAndNameSpaceFromObjectPath", st);
    if (!o)
        return st;
    PathObj* s = objOf<PathObj>(src);
    if (!s)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    o->path.ns = s->path.ns;
    o->host = s->host;
    return OK;
}

CMPIData pathGetPropertyQualifier(const CMPIObjectPath*, const char*, const char*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullData();
}

CMPIString* pathToString(const CMPIObjectPath* op, CMPIStatus* st)
{
    PathObj* o = objOf<PathObj>(op);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->path.text()) : nullptr;
}

// ---- instance ----

CMPIData instGetProperty(const CMPIInstance* ci, const char* name, CMPIStatus* st)
{
    InstObj* o = objOf<InstObj>(ci);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    // Searches the list by name and not through the class's index, so it also finds properties set
    // while the class was unknown.
    return namedGet(o->broker, o->inst.props, name, st);
}

CMPIData instGetPropertyAt(const CMPIInstance* ci, CMPICount i, CMPIString** name, CMPIStatus* st)
{
    InstObj* o = objOf<InstObj>(ci);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedAt(o->broker, o->inst.props, i, name, st);
}

CMPICount instGetPropertyCount(const CMPIInstance* ci, CMPIStatus* st)
{
    InstObj* o = objOf<InstObj>(ci);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? static_cast<CMPICount>(o->inst.props.size()) : 0;
}

// setProperty and setPropertyWithOrigin (`call`).
CMPIStatus setProperty(const char* call, const CMPIInstance* ci, const char* name, const CMPIValue* v, CMPIType t)
{
    CMPIStatus st;
    InstObj* o = changeable<InstObj>(ci, call, st);
    if (!o)
        return st;
    if (!name)
        return status(CMPI_RC_ERR_INVALID_PARAMETER);
    // Uses the class the instance's path names at this moment, which setObjectPath may have
    // changed since the last property was set.
    const ClassDef* c = lookUp(o->broker, o->propertiesClass, o->inst.path.cls);
    // For a class the broker does not know there is no index to use: the value is stored by name
    // and its type is not compared with a declared one.
    if (!c)
        return setChecked(o->broker, call, o->inst.props, name, v, t, false, nullptr);
    const FeatureDef* f = findProperty(*c, name);
    if (!f)
        return status(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    // The lambda refers to this call's locals, which is fine because storeChecked runs it before
    // returning. propertySlot finds the place through the index, without comparing all the names
    // set so far.
    return storeChecked(o->broker, call, v, t, f, [&]() -> Value& { return propertySlot(o, *c, *f, name); });
}

CMPIStatus instSetProperty(const CMPIInstance* ci, const char* name, const CMPIValue* v, CMPIType t)
{
    return setProperty("setProperty", ci, name, v, t);
}

CMPIObjectPath* instGetObjectPath(const CMPIInstance* ci, CMPIStatus* st)
{
    InstObj* o = objOf<InstObj>(ci);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    // The caller gets a path of its own: changing its keys does not change the instance, which
    // needs setObjectPath for that.
    PathObj* p = make<PathObj>(o->broker);
    p->path = o->inst.path;
    setRc(st, CMPI_RC_OK);
    return &p->enc;
}

CMPIStatus instSetPropertyFilter(CMPIInstance*, const char**, const char**) { return status(CMPI_RC_ERR_NOT_SUPPORTED); }

CMPIStatus instSetObjectPath(CMPIInstance* ci, const CMPIObjectPath* op)
{
    CMPIStatus st;
    InstObj* o = changeable<InstObj>(ci, "setObjectPath", st);
    if (!o)
        return st;
    PathObj* p = objOf<PathObj>(op);
    if (!p)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    // The new path may name another class. The next setProperty notices that through lookUp; the
    // properties already set stay as they are.
    o->inst.path = p->path;
    return OK;
}

CMPIStatus instSetPropertyWithOrigin(const CMPIInstance* ci, const char* name, const CMPIValue* v, CMPIType t,
                                     const char*)
{
    // The origin is not stored. The call differs from setProperty only in the name that a
    // violation would report.
    return setProperty("setPropertyWithOrigin", ci, name, v, t);
}

// ---- args ----

CMPIStatus argsAddArg(const CMPIArgs* as, const char* name, const CMPIValue* v, CMPIType t)
{
    CMPIStatus st;
    ArgsObj* o = changeable<ArgsObj>(as, "addArg", st);
    if (!o)
        return st;
    // Output arguments of a method the broker knows: its output parameters.
    const FeatureDef* p = o->method ? findFeature(o->method->params, name) : nullptr;
    // A null name is let through here, so that setChecked answers it as a bad parameter. An
    // input-only parameter is refused like an unknown one.
    if (o->method && name && (!p || !p->out))
        return status(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return setChecked(o->broker, "addArg", o->args, name, v, t, o->method != nullptr, p);
}

CMPIData argsGetArg(const CMPIArgs* as, const char* name, CMPIStatus* st)
{
    ArgsObj* o = objOf<ArgsObj>(as);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedGet(o->broker, o->args, name, st);
}

CMPIData argsGetArgAt(const CMPIArgs* as, CMPICount i, CMPIString** name, CMPIStatus* st)
{
    ArgsObj* o = objOf<ArgsObj>(as);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedAt(o->broker, o->args, i, name, st);
}

CMPICount argsGetArgCount(const CMPIArgs* as, CMPIStatus* st)
{
    ArgsObj* o = objOf<ArgsObj>(as);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? static_cast<CMPICount>(o->args.size()) : 0;
}

// ---- enumeration ----

CMPIData enumGetNext(const CMPIEnumeration* en, CMPIStatus* st)
{
    EnumObj* o = objOf<EnumObj>(en);
    // At the end the position stays where it is, so further calls get the same answer.
    if (!o || o->pos >= o->items.size()) {
        setRc(st, o ? CMPI_RC_ERR_NO_SUCH_PROPERTY : CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    setRc(st, CMPI_RC_OK);
    CMPIData d = toData(o->broker, o->items[o->pos++]);
    // Adds the state bits set for the whole enumeration to the item's own.
    d.state = static_cast<CMPIValueState>(d.state | o->itemState);
    return d;
}

CMPIBoolean enumHasNext(const CMPIEnumeration* en, CMPIStatus* st)
{
    EnumObj* o = objOf<EnumObj>(en);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o && o->pos < o->items.size();
}

CMPIArray* enumToArray(const CMPIEnumeration* en, CMPIStatus* st)
{
    EnumObj* o = objOf<EnumObj>(en);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    // Takes all the items, also those already read with getNext, and leaves the enumeration's
    // position alone.
    ArrayObj* a = make<ArrayObj>(o->broker);
    // The element type comes from the first item. An empty enumeration has none to go by and
    // answers an array of instances.
    a->elementType = o->items.empty() ? CMPI_instance : o->items[0].type;
    a->items = o->items;
    setRc(st, CMPI_RC_OK);
    return &a->enc;
}

// ---- context ----

CMPIData ctxGetEntry(const CMPIContext* ctx, const char* name, CMPIStatus* st)
{
    ContextObj* o = objOf<ContextObj>(ctx);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedGet(o->broker, o->entries, name, st);
}

CMPIData ctxGetEntryAt(const CMPIContext* ctx, CMPICount i, CMPIString** name, CMPIStatus* st)
{
    ContextObj* o = objOf<ContextObj>(ctx);
    if (!o) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
    }
    return namedAt(o->broker, o->entries, i, name, st);
}

CMPICount ctxGetEntryCount(const CMPIContext* ctx, CMPIStatus* st)
{
    ContextObj* o = objOf<ContextObj>(ctx);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? static_cast<CMPICount>(o->entries.size()) : 0;
}

CMPIStatus ctxAddEntry(const CMPIContext* ctx, const char* name, const CMPIValue* v, CMPIType t)
{
    CMPIStatus st;
    ContextObj* o = changeable<ContextObj>(ctx, "addEntry", st);
    if (!o)
        return st;
    if (!name)
        return status(CMPI_RC_ERR_INVALID_PARAMETER);
    // Context entries have no declared type, so the value is taken as it comes, without a check.
    Value value = fromValue(v, t);
    // Reads an array's kept elements now: the entry must not depend on strings the provider may
    // release after the call.
    if (!readKept(o->broker, value, "addEntry"))
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    setNamed(o->entries, name, std::move(value));
    return OK;
}

// ---- result ----

CMPIResult* resultClone(const CMPIResult*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}

ResultObj* openResult(const CMPIResult* r)
{
    ResultObj* o = objOf<ResultObj>(r);
    // A return after returnDone is noted but still accepted, so the call goes on as usual.
    if (o && o->done)
        o->broker->noteViolation("a result was returned after returnDone");
    return o;
}

CMPIStatus resultReturnData(const CMPIResult* r, const CMPIValue* v, CMPIType t)
{
    ResultObj* o = openResult(r);
    if (!o)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    // takeValue checks against a feature, so the method's return type is put into one made for
    // this call. Without a method the value is not checked against a declared type.
    FeatureDef ret;
    if (o->method)
        ret.type = o->method->type;
    Value value;
    if (!takeValue(v, t, o->method ? &ret : nullptr, value))
        return status(CMPI_RC_ERR_TYPE_MISMATCH);
    // A string, datetime or array is kept by its pointer, as a real server
    // keeps it, and read when the MI function has returned.
    Obj* handed = pointedObject(v, t);
    // Replaces the copy that takeValue has just read by a value that points to the provider's
    // object; writeOut reads the content from it.
    if (handed)
        value = keptValue(handed, held(t));
    else if (v && t == CMPI_ref)
        handed = objOf<PathObj>(v->ref);
    else if (v && t == CMPI_instance)
        handed = objOf<InstObj>(v->inst);
    o->data.push_back(std::move(value));
    // Also done for references and instances, whose content is already copied into the value:
    // listed here, the object refuses later changes.
    if (handed)
        hold(o, handed);
    return OK;
}

// The code the broker's internals currently hold for refusing returned instances and paths;
// CMPI_RC_OK means that they are accepted.
CMPIrc refusal(const ResultObj* o) { return static_cast<CMPIrc>(o->broker->internals().resultRefusal.load()); }

// The instance is the result's as it is now, as a server converts it at the
// call, and the provider may no longer change it (see changeable). It waits
// in its place in the result and is taken in without a copy when the request
// ends or its object is released or freed, unless the provider returns it
// again first: that place then gets a copy.
CMPIStatus resultReturnInstance(const CMPIResult* r, const CMPIInstance* ci)
{
    ResultObj* o = openResult(r);
    InstObj* i = objOf<InstObj>(ci);
    if (!o || !i)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    // Comes before hold(), so a refused instance is not listed and the provider may go on changing
    // it.
    if (refusal(o) != CMPI_RC_OK)
        return status(refusal(o));
    // The entry is either new, with no place waiting, or the one from an earlier return of the
    // same instance to this result.
    ResultObj::Held& held = hold(o, i);
    // Returned before and waiting still: that place gets its copy now.
    takeReturned(i, false);
    // Adds an empty place, to be filled later. Returning one instance twice gives two places: the
    // first was filled with a copy by the call above, the second waits for the object's end.
    o->instances.emplace_back();
    held.instance = o->instances.size() - 1;
    return OK;
}

CMPIStatus resultReturnObjectPath(const CMPIResult* r, const CMPIObjectPath* op)
{
    ResultObj* o = openResult(r);
    PathObj* p = objOf<PathObj>(op);
    if (!o || !p)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    if (refusal(o) != CMPI_RC_OK)
        return status(refusal(o));
    // The path is copied at once. Listing the object afterwards serves only to refuse later
    // changes to it.
    o->paths.push_back(p->path);
    hold(o, p);
    return OK;
}

CMPIStatus resultReturnDone(const CMPIResult* r)
{
    ResultObj* o = objOf<ResultObj>(r);
    if (!o)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    o->done = true;
    return OK;
}

// ---- select expression (indication filters) ----

CMPIString* seGetString(const CMPISelectExp* se, CMPIStatus* st)
{
    SelectExpObj* o = objOf<SelectExpObj>(se);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(o->broker, o->query) : nullptr;
}

CMPIBoolean seEvaluate(const CMPISelectExp*, const CMPIInstance*, CMPIStatus* st)
{
    // Answers true for whatever filter and instance it is given, without looking at either.
    setRc(st, CMPI_RC_OK);
    return 1;
}

CMPISelectCond* seGetCond(const CMPISelectExp*, CMPIStatus* st)
{
    // Serves two entries of selectExpFT, which both ask for a condition.
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}

CMPIBoolean seEvaluateUsingAccessor(const CMPISelectExp*, CMPIAccessor*, void*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return 0;
}

// ---- object making (the broker's Enc table) ----

CMPIInstance* encNewInstance(const CMPIBroker* mb, const CMPIObjectPath* op, CMPIStatus* st)
{
    PathObj* p = objOf<PathObj>(op);
    if (!p) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    // An instance of a class the repository lacks, as a server refuses it.
    bool known = false;
    // `known` stays false while the repository holds no classes at all; instances of unlisted
    // classes are then allowed.
    const ClassDef* c = brokerOf(mb)->internals().findClass(p->path.cls, &known);
    if (!c && known) {
        setRc(st, CMPI_RC_ERR_INVALID_CLASS);
        return nullptr;
    }
    InstObj* o = make<InstObj>(brokerOf(mb));
    o->inst.path = p->path;
    // Fills the cache that lookUp uses, so the first setProperty needs no lookup. With an unknown
    // class `def` is null and lookUp tries again.
    o->propertiesClass.name = p->path.cls;
    o->propertiesClass.def = c;
    // Room for the properties of its class, set one by one.
    if (c)
        o->inst.props.reserve(c->props.size());
    setRc(st, CMPI_RC_OK);
    return &o->enc;
}

CMPIObjectPath* encNewObjectPath(const CMPIBroker* mb, const char* ns, const char* cls, CMPIStatus* st)
{
    // The class name is not looked up here, so a path may name a class the broker lacks;
    // encNewInstance is where such a class is refused.
    PathObj* o = make<PathObj>(brokerOf(mb));
    o->path.ns = ns ? ns : "";
    o->path.cls = cls ? cls : "";
    setRc(st, CMPI_RC_OK);
    return &o->enc;
}

CMPIArgs* encNewArgs(const CMPIBroker* mb, CMPIStatus* st)
{
    setRc(st, CMPI_RC_OK);
    return &make<ArgsObj>(brokerOf(mb))->enc;
}

CMPIString* encNewString(const CMPIBroker* mb, const char* s, CMPIStatus* st)
{
    setRc(st, CMPI_RC_OK);
    return newString(brokerOf(mb), s ? s : "");
}

CMPIArray* encNewArray(const CMPIBroker* mb, CMPICount max, CMPIType type, CMPIStatus* st)
{
    // Our broker holds at most a million elements in one array.
    if (max > 1000000) {
        setRc(st, CMPI_RC_ERR_INVALID_PARAMETER);
        return nullptr;
    }
    ArrayObj* o = make<ArrayObj>(brokerOf(mb));
    // Keeps the type as given, for the comparison in arraySetElementAt, while the null elements
    // below get the type they are held as.
    o->elementType = type;
    o->items.assign(max, Value::nullOf(held(type)));
    setRc(st, CMPI_RC_OK);
    return &o->enc;
}

// Does not check the text: the callers pass one that datetimeText built or validDatetime accepted.
CMPIDateTime* newDateTimeObj(const CMPIBroker* mb, const std::string& text)
{
    DateTimeObj* o = make<DateTimeObj>(brokerOf(mb));
    o->text = text;
    return &o->enc;
}

CMPIDateTime* encNewDateTime(const CMPIBroker* mb, CMPIStatus* st)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    setRc(st, CMPI_RC_OK);
    // Microseconds since 1970: the seconds times a million plus the nanoseconds cut down to whole
    // microseconds.
    return newDateTimeObj(mb, datetimeText(static_cast<unsigned long long>(ts.tv_sec) * 1000000ULL +
                                               static_cast<unsigned long long>(ts.tv_nsec / 1000),
                                           false));
}

CMPIDateTime* encNewDateTimeFromBinary(const CMPIBroker* mb, CMPIUint64 bin, CMPIBoolean interval, CMPIStatus* st)
{
    setRc(st, CMPI_RC_OK);
    // `bin` counts microseconds, since 1970 for a point in time or as a length for an interval.
    // The same number gives different texts depending on the flag.
    return newDateTimeObj(mb, datetimeText(bin, interval != 0));
}

CMPIDateTime* encNewDateTimeFromChars(const CMPIBroker* mb, const char* text, CMPIStatus* st)
{
    if (!text || !validDatetime(text)) {
        setRc(st, CMPI_RC_ERR_INVALID_PARAMETER);
        return nullptr;
    }
    setRc(st, CMPI_RC_OK);
    return newDateTimeObj(mb, text);
}

CMPISelectExp* encNewSelectExp(const CMPIBroker*, const char*, const char*, CMPIArray**, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}

CMPIBoolean encClassPathIsA(const CMPIBroker*, const CMPIObjectPath* op, const char* type, CMPIStatus* st)
{
    PathObj* p = objOf<PathObj>(op);
    setRc(st, p ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return p && type && strcasecmp(p->path.cls.c_str(), type) == 0;
}

// Every encapsulated object starts with its handle, which is one of our objects.
Obj* anyObj(const void* object) { return objOf<Obj>(static_cast<const CMPIString*>(object)); }

CMPIString* encToString(const CMPIBroker* mb, const void* object, CMPIStatus* st)
{
    // May be null. The casts below then give null too, and the last status tells a bad handle from
    // a kind of object that has no text here.
    Obj* o = anyObj(object);
    if (PathObj* p = dynamic_cast<PathObj*>(o)) {
        setRc(st, CMPI_RC_OK);
        return newString(brokerOf(mb), p->path.text());
    }
    if (StringObj* s = dynamic_cast<StringObj*>(o)) {
        setRc(st, CMPI_RC_OK);
        return newString(brokerOf(mb), s->s);
    }
    setRc(st, o ? CMPI_RC_ERR_NOT_SUPPORTED : CMPI_RC_ERR_INVALID_HANDLE);
    return nullptr;
}

CMPIBoolean encIsOfType(const CMPIBroker*, const void* object, const char* type, CMPIStatus* st)
{
    Obj* o = anyObj(object);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o && type && strcmp(o->typeName(), type) == 0;
}

CMPIString* encGetType(const CMPIBroker* mb, const void* object, CMPIStatus* st)
{
    Obj* o = anyObj(object);
    setRc(st, o ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return o ? newString(brokerOf(mb), o->typeName()) : nullptr;
}

CMPIString* encGetMessage(const CMPIBroker* mb, const char*, const char* defMsg, CMPIStatus* st, CMPICount, ...)
{
    // The message id and the arguments are not used: the default text comes back as it is, with
    // its placeholders unfilled.
    setRc(st, CMPI_RC_OK);
    return newString(brokerOf(mb), defMsg ? defMsg : "");
}

// Kept for the tests (Broker::logMessages): the text, else the string's;
// only where OpenPegasus is played (sfcb does not implement it).
CMPIStatus encLogMessage(const CMPIBroker* mb, int, const char*, const char* text, const CMPIString* string)
{
    if (static_cast<Broker::Server>(brokerOf(mb)->internals().server.load()) != Broker::Server::Pegasus)
        return status(CMPI_RC_ERR_NOT_SUPPORTED);
    std::string message;
    if (text)
        message = text;
    else if (StringObj* s = objOf<StringObj>(string))
        message = s->s;
    Broker::Internals& in = brokerOf(mb)->internals();
    // Providers may log from several threads, and the list is shared by the whole broker. The
    // message is put together before the lock is taken.
    std::lock_guard<std::mutex> g(in.logMutex);
    in.logMessages.push_back(message);
    return OK;
}

CMPIStatus encTrace(const CMPIBroker*, int, const char*, const char*, const CMPIString*) { return OK; }

// ---- operating-system services ----

char* extResolveFileName(const char* name)
{
    if (!name)
        return nullptr;
    std::string file = std::string("lib") + name + ".so";
    // "abc" gives "libabc.so". The text comes from strdup, so the caller owns it and gives it back
    // with free().
    return strdup(file.c_str());
}

// pthread_create passes a single pointer, so the function and its argument travel together in one
// of these, made on the heap because extNewThread may return before the thread reads it.
struct ThreadStart {
    CMPIThreadStart start;
    void* parm;
};

void* threadTrampoline(void* p)
{
    ThreadStart s = *static_cast<ThreadStart*>(p);
    // Freed before the provider's function runs, since that function may end the thread without
    // coming back here.
    delete static_cast<ThreadStart*>(p);
    return s.start(s.parm);
}

CMPI_THREAD_TYPE extNewThread(CMPIThreadStart start, void* parm, int detached)
{
    pthread_t* t = new pthread_t;
    ThreadStart* s = new ThreadStart{start, parm};
    // Only a thread that started frees `s`; when none did, both allocations are still ours to
    // free.
    if (pthread_create(t, nullptr, threadTrampoline, s) != 0) {
        delete s;
        delete t;
        return nullptr;
    }
    // A detached thread cannot be joined, so its handle goes at once and null is answered, as for
    // a failed start.
    if (detached) {
        pthread_detach(*t);
        delete t;
        return nullptr;
    }
    return t;
}

int extJoinThread(CMPI_THREAD_TYPE thread, CMPI_THREAD_RETURN* ret)
{
    pthread_t* t = static_cast<pthread_t*>(thread);
    if (!t)
        return -1;
    void* value = nullptr;
    int rc = pthread_join(*t, &value);
    // The handle is freed whether or not the join succeeded, so a thread may be passed here only
    // once.
    delete t;
    if (ret)
        *ret = value;
    return rc;
}

int extThreadSleep(CMPIUint32 msec)
{
    // Splits milliseconds into whole seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
    struct timespec ts = {static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    // Returns -1 before the time is up when a signal arrives; the remaining time is not slept.
    return nanosleep(&ts, nullptr);
}

std::mutex g_onceMutex;

int extThreadOnce(int* once, void (*init)(void))
{
    // One lock serves all the flags and is held while `init` runs, so a second thread with the
    // same flag returns only when the work is done.
    std::lock_guard<std::mutex> g(g_onceMutex);
    if (!*once) {
        *once = 1;
        init();
    }
    return 0;
}

int extCreateThreadKey(CMPI_THREAD_KEY_TYPE* key, void (*cleanup)(void*)) { return pthread_key_create(key, cleanup); }
int extDestroyThreadKey(CMPI_THREAD_KEY_TYPE key) { return pthread_key_delete(key); }
void* extGetThreadSpecific(CMPI_THREAD_KEY_TYPE key) { return pthread_getspecific(key); }
int extSetThreadSpecific(CMPI_THREAD_KEY_TYPE key, void* value) { return pthread_setspecific(key, value); }

CMPI_MUTEX_TYPE extNewMutex(int)
{
    pthread_mutex_t* m = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the thread that holds the mutex lock it again, where a default one could block it for
    // good. It has to be unlocked as many times as it was locked.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    return m;
}

void extDestroyMutex(CMPI_MUTEX_TYPE m)
{
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m));
    delete static_cast<pthread_mutex_t*>(m);
}

void extLockMutex(CMPI_MUTEX_TYPE m) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(m)); }
void extUnlockMutex(CMPI_MUTEX_TYPE m) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m)); }

CMPI_COND_TYPE extNewCondition(int)
{
    pthread_cond_t* c = new pthread_cond_t;
    pthread_cond_init(c, nullptr);
    return c;
}

void extDestroyCondition(CMPI_COND_TYPE c)
{
    pthread_cond_destroy(static_cast<pthread_cond_t*>(c));
    delete static_cast<pthread_cond_t*>(c);
}

int extCondWait(CMPI_COND_TYPE c, CMPI_MUTEX_TYPE m)
{
    // The caller must hold the mutex, locked just once: the wait lets go of a single level, and a
    // recursive mutex locked twice would stay closed to the thread that is to signal.
    return pthread_cond_wait(static_cast<pthread_cond_t*>(c), static_cast<pthread_mutex_t*>(m));
}

int extTimedCondWait(CMPI_COND_TYPE c, CMPI_MUTEX_TYPE m, struct timespec* wait)
{
    // `wait` is a point in time on the realtime clock, the default for conditions, and not a
    // length of time.
    return pthread_cond_timedwait(static_cast<pthread_cond_t*>(c), static_cast<pthread_mutex_t*>(m), wait);
}

int extSignalCondition(CMPI_COND_TYPE c) { return pthread_cond_signal(static_cast<pthread_cond_t*>(c)); }

} // namespace

void noteUseAfterRelease(const Obj* o)
{
    // Reads the object's broker and type name, so a released object must still be in memory when
    // this is called.
    o->broker->noteViolation(std::string("a provider used a ") + o->typeName() + " after releasing it");
}

// Keeps a result from pointing to an object that is gone. An instance's content is no longer there
// at this point, which is why ~InstObj takes it in earlier.
Obj::~Obj() { leaveResult(this); }

void leaveResult(Obj* o)
{
    // The entry is emptied and stays in the list, so that the numbers other objects remember
    // remain right.
    if (o->returned.result)
        o->returned.result->held[o->returned.at].obj = nullptr;
    o->returned.result = nullptr;
}

// Runs before the members and the base class are destroyed, while both the content and the link to
// the result still exist.
InstObj::~InstObj() { takeReturned(this, true); }

void InstObj::forget()
{
    // First, because the lines below give up the content that a waiting place in the result still
    // needs.
    takeReturned(this, true);
    drop(inst);
    drop(propertiesClass);
    drop(slots);
    // The slots are gone, so the index must not pass for a current one if the object is looked at
    // again.
    slotsOf = nullptr;
    indexed = 0;
}

ResultObj::~ResultObj()
{
    // Objects may outlive the result, such as a clone the provider keeps. Without this their
    // destructors would write into the result's freed list.
    for (const Held& h : held)
        if (h.obj)
            h.obj->returned.result = nullptr;
}

void writeOut(Broker* b, ResultObj& r)
{
    // The kept values are read first. A string released too early becomes a null value and a noted
    // violation, and the remaining ones are still read.
    for (Value& v : r.data)
        readKept(b, v, "the result written out");
    for (const ResultObj::Held& h : r.held) {
        Obj* o = h.obj;
        if (!o)
            continue;
        // Moved only when object and result share an arena and so end together; an instance from
        // elsewhere may be used after the request and is copied. The static cast holds because
        // only resultReturnInstance sets a place.
        if (h.instance != ResultObj::NONE)
            takeReturned(static_cast<InstObj*>(o), o->arena && o->arena == r.arena);
        // From here on the object is free again: a provider that kept it beyond the request may
        // change it.
        o->returned.result = nullptr;
    }
    r.held.clear();
}

// ---- arenas ----

namespace {

#ifndef CIM_BROKER_FREES_RELEASED
// The blocks arenas make their objects in, and the most the pool keeps for
// the arenas after them (64 MB).
const size_t BLOCK_SIZE = 64 * 1024;
const size_t POOL_MOST = 1024;

struct BlockPool {
    std::mutex m;
    std::vector<void*> blocks;
    // Room for the full number is taken at the start, so giving a block back does not allocate
    // while an arena is being destroyed.
    BlockPool() { blocks.reserve(POOL_MOST); }
};

// Made at its first use and never destroyed: an arena may end after the
// process began to exit.
BlockPool& blockPool()
{
    static BlockPool& pool = *new BlockPool();
    return pool;
}

void* takeBlock()
{
    BlockPool& pool = blockPool();
    {
        std::lock_guard<std::mutex> g(pool.m);
        if (!pool.blocks.empty()) {
            // A used block comes back with its old bytes in it; the constructors of the new
            // objects must set what they rely on.
            void* block = pool.blocks.back();
            pool.blocks.pop_back();
            return block;
        }
    }
    // Outside the inner braces, so that other threads can use the pool while the memory is being
    // allocated.
    return ::operator new(BLOCK_SIZE);
}

void giveBlocks(const std::vector<void*>& blocks)
{
    BlockPool& pool = blockPool();
    std::lock_guard<std::mutex> g(pool.m);
    for (void* block : blocks) {
        if (pool.blocks.size() < POOL_MOST)
            pool.blocks.push_back(block);
        else
            ::operator delete(block);
    }
}

// Room for an object of `size` bytes in the arena's blocks (its lock held);
// null for one too large to share a block.
void* roomIn(Arena* a, size_t size)
{
    const size_t align = alignof(std::max_align_t);
    // Rounds up so that the next object is aligned as well: with an alignment of 16, 40 bytes take
    // 48.
    size = (size + align - 1) / align * align;
    // The limit is 4096 bytes. It also bounds the waste: a block is left only when less than that
    // remains in it. Larger objects get memory of their own in place().
    if (size > BLOCK_SIZE / 16)
        return nullptr;
    if (a->roomLeft < size) {
        // Makes room in the list first: if that fails, no block has been taken that nothing would
        // give back.
        a->blocks.reserve(a->blocks.size() + 1);
        a->blocks.push_back(takeBlock());
        a->room = static_cast<char*>(a->blocks.back());
        a->roomLeft = BLOCK_SIZE;
    }
    void* at = a->room;
    a->room += size;
    a->roomLeft -= size;
    return at;
}
#endif

// Frees an object whose arena let go of it.
void freeObj(Obj* o)
{
    // An object in a block is only destructed, since its memory belongs to the block; one with its
    // own memory is deleted.
    if (o->inBlock)
        o->~Obj();
    else
        delete o;
}

} // namespace

Arena::~Arena()
{
    // The list and the blocks are taken over under the lock, and the objects are destroyed after
    // it is let go, so no destructor runs with the lock held.
    Obj* o = nullptr;
    std::vector<void*> used;
    {
        std::lock_guard<std::mutex> g(m);
        o = oldest;
        oldest = newest = nullptr;
        used.swap(blocks);
        // The blocks are no longer the arena's; with room left on record, a new object would be
        // placed in one of them.
        roomLeft = 0;
    }
    while (o) {
        // Read before the object is freed, as the link is part of it.
        Obj* next = o->links.newer;
        freeObj(o);
        o = next;
    }
#ifndef CIM_BROKER_FREES_RELEASED
    // Only after the last destructor has run, because the objects lie in these blocks and another
    // arena may take them at once.
    if (!used.empty())
        giveBlocks(used);
#endif
}

Arena* currentArena() { return t_arena; }

void pushArena(Arena* a)
{
    // Remembers the arena below it, so scopes may be nested on one thread.
    a->prev = t_arena;
    t_arena = a;
}

// Arenas must be popped in the reverse order of pushing and on the same thread; otherwise the
// thread goes back to the wrong one.
void popArena(Arena* a) { t_arena = a->prev; }

void leaveArena(Obj* o)
{
    Arena* a = o->arena;
    if (!a)
        return;
    // Joins the two neighbours; at an end of the list the arena's own pointer moves instead. The
    // object must still be on the list: with both its links null it would pass for the only one,
    // and the list would be emptied.
    std::lock_guard<std::mutex> g(a->m);
    (o->links.older ? o->links.older->links.newer : a->oldest) = o->links.newer;
    (o->links.newer ? o->links.newer->links.older : a->newest) = o->links.older;
    o->links.older = o->links.newer = nullptr;
}

void destroyObj(Obj* o)
{
    leaveArena(o);
    freeObj(o);
}

RequestScope::RequestScope(Broker* b)
{
    // Pushed before the context is made, so that the context lands in this request's arena and
    // ends with it.
    pushArena(&_arena);
    ContextObj* ctx = make<ContextObj>(b);
    // Makes a provider's attempt to release the context a noted violation (see releaseObj).
    ctx->brokerOwned = true;
    ctx->entries.emplace_back(CMPIInvocationFlags, Value::uint(CMPI_uint32, 0));
    ctx->entries.emplace_back(CMPIPrincipal, Value::string("cim-broker"));
    _arena.ctx = &ctx->enc;
}

// Runs before the member _arena is destroyed, so while the request's objects are being freed the
// thread's current arena is the outer one again.
RequestScope::~RequestScope() { popArena(&_arena); }

// ---- values ----

CMPIData toData(Broker* b, const Value& v)
{
    // Works on a copy, so the stored value stays tied to the provider's object and a later read
    // sees later changes. The copy is no longer kept after readKept, which ends the recursion.
    if (v.keptPointer) {
        Value read = v;
        readKept(b, read, "a read of the value");
        return toData(b, read);
    }
    CMPIData d;
    d.type = v.type;
    d.state = v.null ? CMPI_nullValue : CMPI_goodValue;
    d.value.uint64 = 0;
    if (v.null)
        return d;
    if (v.type & CMPI_ARRAY) {
        ArrayObj* a = make<ArrayObj>(b);
        // The value's type says "array of", the array object holds the type of one element, so the
        // array bit comes off.
        a->elementType = static_cast<CMPIType>(v.type & ~CMPI_ARRAY);
        // Elements kept by pointer stay so in the copy; they are read one at a time in
        // arrayGetElementAt, which comes back here.
        a->items = v.elements;
        d.value.array = &a->enc;
        return d;
    }
    // The encapsulated types get new objects in the thread's current arena, so the pointers handed
    // out last until it ends or the provider releases them.
    switch (v.type) {
    case CMPI_string:
        d.value.string = newString(b, v.text);
        break;
    case CMPI_dateTime: {
        DateTimeObj* o = make<DateTimeObj>(b);
        o->text = v.text;
        d.value.dateTime = &o->enc;
        break;
    }
    case CMPI_ref: {
        PathObj* o = make<PathObj>(b);
        if (v.ref)
            o->path = *v.ref;
        d.value.ref = &o->enc;
        break;
    }
    case CMPI_instance: {
        InstObj* o = make<InstObj>(b);
        if (v.inst)
            o->inst = *v.inst;
        d.value.inst = &o->enc;
        break;
    }
    default:
        d.value = v.scalar;
        break;
    }
    return d;
}

namespace {

// Sets `out` to the value of type `t` a provider hands in (see fromValue),
// in place: a value set again reuses what it holds.
void readValue(const CMPIValue* v, CMPIType t, Value& out)
{
    // Text handed in as a char pointer is held as a string.
    const bool chars = t == CMPI_chars;
    // After `chars` is worked out, because from here on the type no longer tells a char pointer
    // from a CMPIString.
    t = held(t);
    out.type = t;
    // Null until something has been read, so the early returns below leave a null value of the
    // right type.
    out.null = true;
    out.scalar = CMPIValue{};
    out.text.clear();
    if (out.ref)
        out.ref.reset();
    if (out.inst)
        out.inst.reset();
    out.elements.clear();
    out.keptPointer = false;
    out.kept.reset();
    if (!v || t == CMPI_null)
        return;
    if (t & CMPI_ARRAY) {
        ArrayObj* a = objOf<ArrayObj>(v->array);
        if (!a)
            return;
        // Copies the elements as they are, those kept by pointer included; callers that store the
        // value then call readKept.
        out.elements = a->items;
        out.null = false;
        return;
    }
    switch (t) {
    case CMPI_string: {
        if (chars) {
            // The pointer is the text itself, not a CMPIValue holding one.
            out.text.assign(reinterpret_cast<const char*>(v));
        } else {
            StringObj* s = objOf<StringObj>(v->string);
            if (!s)
                return;
            out.text.assign(s->s);
        }
        break;
    }
    case CMPI_dateTime: {
        DateTimeObj* o = objOf<DateTimeObj>(v->dateTime);
        if (!o)
            return;
        out.text.assign(o->text);
        break;
    }
    case CMPI_ref: {
        PathObj* o = objOf<PathObj>(v->ref);
        if (!o)
            return;
        // A copy of its own: changes the provider makes to the path after the call do not reach
        // the stored value.
        out.ref = std::make_shared<Path>(o->path);
        break;
    }
    case CMPI_instance: {
        InstObj* o = objOf<InstObj>(v->inst);
        if (!o)
            return;
        out.inst = std::make_shared<Inst>(o->inst);
        break;
    }
    default:
        out.scalar = *v;
        break;
    }
    out.null = false;
}

// True when a value a provider hands in is of the type of the feature `f`
// (when known), and an array's elements of its given type.
bool fits(const CMPIValue* v, CMPIType t, const FeatureDef* f)
{
    // A null value may name no type.
    if (f && held(t) != f->type && !(!v && t == CMPI_null))
        return false;
    // The type given with the call must also match the array itself: an array made for CMPI_uint32
    // is refused when handed in as an array of strings. One that cannot be read passes and becomes
    // null.
    if (v && (t & CMPI_ARRAY)) {
        ArrayObj* a = objOf<ArrayObj>(v->array);
        if (a && held(a->elementType) != held(static_cast<CMPIType>(t & ~CMPI_ARRAY)))
            return false;
    }
    return true;
}

} // namespace

Value fromValue(const CMPIValue* v, CMPIType t)
{
    Value r;
    readValue(v, t, r);
    return r;
}

bool takeValue(const CMPIValue* v, CMPIType t, const FeatureDef* f, Value& out)
{
    // Checked before anything is written, so a refused value leaves `out` as it was.
    if (!fits(v, t, f))
        return false;
    readValue(v, t, out);
    return true;
}

Value keptValue(Obj* o, CMPIType type)
{
    // All values kept from one object share this pointer to it. The object alone owns it, so
    // resetting it at the release makes all of them expire together.
    if (!o->life)
        o->life = std::make_shared<Obj*>(o);
    Value v;
    v.type = type;
    v.null = false;
    v.keptPointer = true;
    // Held weakly, as readKept's lock() shows: keeping a value does not keep the object alive.
    v.kept = o->life;
    return v;
}

bool readKept(Broker* b, Value& v, const char* where)
{
    bool ok = true;
    if (v.keptPointer) {
        const std::shared_ptr<Obj*> life = v.kept.lock();
        // Cleared first, so the value counts as read whatever comes next and a second call does
        // not report it again.
        v.keptPointer = false;
        v.kept.reset();
        // Null when the object was released. The casts below then all fail, which leads to the
        // branch that notes the violation.
        Obj* o = life ? *life : nullptr;
        if (StringObj* s = dynamic_cast<StringObj*>(o)) {
            v.text = s->s;
        } else if (DateTimeObj* d = dynamic_cast<DateTimeObj*>(o)) {
            v.text = d->text;
        } else if (ArrayObj* a = dynamic_cast<ArrayObj*>(o)) {
            v.elements = a->items;
        } else {
            const char* what = (v.type & CMPI_ARRAY)       ? "CMPIArray"
                               : v.type == CMPI_dateTime ? "CMPIDateTime"
                                                         : "CMPIString";
            b->noteViolation(std::string("a ") + what + " the broker kept by its pointer was read (" + where +
                             ") after the provider released it");
            // The value keeps its type but becomes null, so what reads it later finds a usable
            // value and not half of one.
            v = Value::nullOf(v.type);
            return false;
        }
    }
    // An array's elements may be kept too. The call stands before `ok`, so that after one failure
    // the remaining elements are still read and reported.
    for (Value& e : v.elements)
        ok = readKept(b, e, where) && ok;
    return ok;
}

std::string datetimeText(unsigned long long usec, bool interval)
{
    char buf[96];
    unsigned long long secs = usec / 1000000ULL;
    unsigned micro = static_cast<unsigned>(usec % 1000000ULL);
    // The reverse of parseDatetime: 93784000005 gives "00000001020304.000005:000". The remainder
    // on the days keeps them to eight digits and the text to 25 characters.
    if (interval) {
        snprintf(buf, sizeof buf, "%08llu%02llu%02llu%02llu.%06u:000", secs / 86400 % 100000000ULL,
                 secs / 3600 % 24, secs / 60 % 60, secs % 60, micro);
    } else {
        // A point in time is written in UTC, hence the fixed +000: 0 gives
        // "19700101000000.000000+000".
        time_t t = static_cast<time_t>(secs);
        struct tm tm;
        gmtime_r(&t, &tm);
        snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.%06u+000", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1,
                 tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micro);
    }
    return buf;
}

bool validDatetime(const std::string& t)
{
    // The length comes first, so that the positions tested after it exist.
    if (t.size() != 25 || t[14] != '.' || (t[21] != '+' && t[21] != '-' && t[21] != ':'))
        return false;
    // Looks at the shape only: month 13 or hour 99 passes, while a field of asterisks does not.
    for (size_t i = 0; i < t.size(); i++)
        if (i != 14 && i != 21 && (t[i] < '0' || t[i] > '9'))
            return false;
    return true;
}

Obj* place(Broker* b, size_t size, Obj* (*construct)(void* at))
{
    Arena* a = t_arena;
    // With no arena on the thread the object is still made, so that the provider can go on. The
    // violation is noted, and the broker's internals get the object because no arena would free
    // it.
    if (!a) {
        Obj* o = construct(::operator new(size));
        o->broker = b;
        b->noteViolation(std::string("a ") + o->typeName() + " was made on a thread that is not attached");
        b->internals().keepOrphan(o);
        return o;
    }
    // Covers both taking the room and linking the object, which change the same arena; roomIn
    // expects the lock to be held.
    std::lock_guard<std::mutex> g(a->m);
    void* at = nullptr;
#ifndef CIM_BROKER_FREES_RELEASED
    at = roomIn(a, size);
#endif
    // Recorded in the object, because freeObj must later know whether its memory is its own or
    // part of a block.
    const bool inBlock = at != nullptr;
    Obj* o = construct(inBlock ? at : ::operator new(size));
    o->broker = b;
    o->arena = a;
    o->inBlock = inBlock;
    // Appended at the newest end; ~Arena starts from the oldest, so objects are freed in the order
    // they were made.
    o->links.older = a->newest;
    (a->newest ? a->newest->links.newer : a->oldest) = o;
    a->newest = o;
    return o;
}

// ---- the tables ----

#define RELEASE_CLONE(T) releaseObj<T>, cloneObj<T>

// The entries of these tables go by position, in the order the CMPI headers declare them; an entry
// moved or left out would make providers call the wrong function.
const CMPIStringFT stringFT = {1, RELEASE_CLONE(StringObj), stringGetCharPtr};
const CMPIArrayFT arrayFT = {1, RELEASE_CLONE(ArrayObj), arrayGetSize, arrayGetSimpleType, arrayGetElementAt,
                             arraySetElementAt};
const CMPIDateTimeFT dateTimeFT = {1, RELEASE_CLONE(DateTimeObj), dtGetBinaryFormat, dtGetStringFormat, dtIsInterval};
// Like a small real server, no class, method or parameter qualifiers.
const CMPIObjectPathFT pathFT = {1,
                                 RELEASE_CLONE(PathObj),
                                 pathSetNameSpace,
                                 pathGetNameSpace,
                                 pathSetHostname,
                                 pathGetHostname,
                                 pathSetClassName,
                                 pathGetClassName,
                                 pathAddKey,
                                 pathGetKey,
                                 pathGetKeyAt,
                                 pathGetKeyCount,
                                 pathSetNameSpaceFrom,
                                 pathSetHostAndNameSpaceFrom,
                                 nullptr,
                                 pathGetPropertyQualifier,
                                 nullptr,
                                 nullptr,
                                 pathToString};
const CMPIInstanceFT instanceFT = {1,
                                   RELEASE_CLONE(InstObj),
                                   instGetProperty,
                                   instGetPropertyAt,
                                   instGetPropertyCount,
                                   instSetProperty,
                                   instGetObjectPath,
                                   instSetPropertyFilter,
                                   instSetObjectPath,
                                   instSetPropertyWithOrigin};
const CMPIArgsFT argsFT = {1, RELEASE_CLONE(ArgsObj), argsAddArg, argsGetArg, argsGetArgAt, argsGetArgCount};
const CMPIEnumerationFT enumerationFT = {1, RELEASE_CLONE(EnumObj), enumGetNext, enumHasNext, enumToArray};
const CMPIContextFT contextFT = {1, RELEASE_CLONE(ContextObj), ctxGetEntry, ctxGetEntryAt, ctxGetEntryCount,
                                 ctxAddEntry};
// A result has its own clone entry, which refuses, while its release is the shared one.
const CMPIResultFT resultFT = {1,
                               releaseObj<ResultObj>,
                               resultClone,
                               resultReturnData,
                               resultReturnInstance,
                               resultReturnObjectPath,
                               resultReturnDone,
                               nullptr};
const CMPISelectExpFT selectExpFT = {1,          RELEASE_CLONE(SelectExpObj), seEvaluate, seGetString,
                                     seGetCond,  seGetCond,                  seEvaluateUsingAccessor};

const CMPIBrokerEncFT brokerEncFT = {200,
                                     encNewInstance,
                                     encNewObjectPath,
                                     encNewArgs,
                                     encNewString,
                                     encNewArray,
                                     encNewDateTime,
                                     encNewDateTimeFromBinary,
                                     encNewDateTimeFromChars,
                                     encNewSelectExp,
                                     encClassPathIsA,
                                     encToString,
                                     encIsOfType,
                                     encGetType,
                                     encGetMessage,
                                     encLogMessage,
                                     encTrace,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// The two null entries after the join are those for ending and cancelling a thread, which this
// broker does not offer.
const CMPIBrokerExtFT brokerExtFT = {200,
                                     extResolveFileName,
                                     extNewThread,
                                     extJoinThread,
                                     nullptr,
                                     nullptr,
                                     extThreadSleep,
                                     extThreadOnce,
                                     extCreateThreadKey,
                                     extDestroyThreadKey,
                                     extGetThreadSpecific,
                                     extSetThreadSpecific,
                                     extNewMutex,
                                     extDestroyMutex,
                                     extLockMutex,
                                     extUnlockMutex,
                                     extNewCondition,
                                     extDestroyCondition,
                                     extCondWait,
                                     extTimedCondWait,
                                     extSignalCondition};

// No memory services (the capability is not offered).
const CMPIBrokerMemFT brokerMemFT = {200,     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace cimbroker
