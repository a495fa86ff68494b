// Values between instances and CMPI objects.
#include "Convert.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include <cimple/Ref.h>

#include "Types.h"

namespace cimple {
namespace cmpi {

namespace {

// Converts whole instances, object paths and single property values in both directions between the
// cimple model and CMPI. On the way out, make_instance and make_path walk the class's features and
// pass each to to_value, whose Out_Value owns the broker objects until the feature has been
// stored. On the way in, from_instance and from_path create an instance and fill it feature by
// feature through from_data, which checks type and range before it changes anything. References
// make both directions recursive: to_value calls make_path, and from_data calls from_path. STRICT
// mode turns a value that does not convert into a failure of the whole object; otherwise that
// value is passed over.
const int MAX_DEPTH = 8;

// Looks the type up by its numeric value, so the table must stay in the order of the Type
// enumerators. The result is the element type; to_value adds CMPI_ARRAY itself.
CMPIType cmpi_type(Type type)
{
    static const CMPIType types[] = {CMPI_boolean, CMPI_uint8,  CMPI_sint8,  CMPI_uint16, CMPI_sint16,
                                     CMPI_uint32,  CMPI_sint32, CMPI_uint64, CMPI_sint64, CMPI_real32,
                                     CMPI_real64,  CMPI_char16, CMPI_string, CMPI_dateTime};
    return types[type];
}

// Takes the pointer by reference and nulls it, so a second release of the same variable does
// nothing. A null object, or one without a function table or release function, is passed over.
template <class T>
void release(T*& obj)
{
    if (obj && obj->ft && obj->ft->release)
        obj->ft->release(obj);
    obj = 0;
}

// Releases a broker object when the scope ends, unless taken.
template <class T>
class Held {
public:
    explicit Held(T* obj = 0) : _obj(obj) {}
    ~Held() { release(_obj); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return _obj; }
    // Gives the object to the caller and empties the holder, so the destructor then has nothing to
    // release.
    T* take()
    {
        T* obj = _obj;
        _obj = 0;
        return obj;
    }

private:
    T* _obj;
};

// ---- instance to CMPI -------------------------------------------------------

// The status of a broker call that made no object.
CMPIrc failed(const CMPIStatus& st) { return st.rc != CMPI_RC_OK ? st.rc : CMPI_RC_ERR_FAILED; }

// One element or scalar value, of the type of the property; a string or
// datetime is made into `s` or `dt` (kept, then released, by the caller).
template <class T>
CMPIrc scalar_to(const CMPIBroker* mb, Type type, const T& x, CMPIValue& v, CMPIString*& s, CMPIDateTime*& dt)
{
    // Chosen at compile time by T, because each branch compiles only for its own value type. Only
    // the last branch needs the run-time type, to pick the matching union member for the integers
    // and char16.
    if constexpr (std::is_same<T, String>::value) {
        CMPIStatus st = {CMPI_RC_OK, 0};
        s = mb->eft->newString(mb, x.c_str(), &st);
        if (!s)
            return failed(st);
        // The union and `s` name the same object, so `s` must not be released before the value has
        // been used.
        v.string = s;
    } else if constexpr (std::is_same<T, Datetime>::value) {
        String text;
        x.ascii(text);
        CMPIStatus st = {CMPI_RC_OK, 0};
        dt = mb->eft->newDateTimeFromChars(mb, text.c_str(), &st);
        if (!dt)
            return failed(st);
        v.dateTime = dt;
    } else if constexpr (std::is_same<T, boolean>::value) {
        v.boolean = x ? 1 : 0;
    } else if constexpr (std::is_same<T, real32>::value) {
        v.real32 = x;
    } else if constexpr (std::is_same<T, real64>::value) {
        v.real64 = x;
    } else {
        switch (type) {
        case UINT8:
            v.uint8 = static_cast<CMPIUint8>(x);
            break;
        case SINT8:
            v.sint8 = static_cast<CMPISint8>(x);
            break;
        case UINT16:
            v.uint16 = static_cast<CMPIUint16>(x);
            break;
        case SINT16:
            v.sint16 = static_cast<CMPISint16>(x);
            break;
        case UINT32:
            v.uint32 = static_cast<CMPIUint32>(x);
            break;
        case SINT32:
            v.sint32 = static_cast<CMPISint32>(x);
            break;
        case UINT64:
            v.uint64 = static_cast<CMPIUint64>(x);
            break;
        case SINT64:
            v.sint64 = static_cast<CMPISint64>(x);
            break;
        case CHAR16:
        default:
            v.char16 = static_cast<CMPIChar16>(x);
            break;
        }
    }
    return CMPI_RC_OK;
}

// The list ends at a null pointer, and the list itself must not be null; make_instance tests for
// that before it calls.
bool in_list(const char** props, const char* name)
{
    for (; *props; props++)
        if (eqi(*props, name))
            return true;
    return false;
}

// ---- CMPI to instance -------------------------------------------------------

typedef __int128 Wide;

// Reads an optional sign and decimal digits only; null, empty text, a lone sign, blanks or
// trailing characters fail and leave `out` untouched. Whether the number fits the property is left
// to scalar_from.
bool parse_integer(const char* s, Wide& out)
{
    if (!s || !*s)
        return false;
    bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        s++;
    if (!*s)
        return false;
    Wide v = 0;
    // Twenty digits are enough for the largest uint64, 18446744073709551615, and cannot overflow
    // the 128-bit total. A 21st digit is refused, and leading zeros count towards the limit.
    for (int n = 0; *s; s++, n++) {
        if (*s < '0' || *s > '9' || n >= 20)
            return false;
        v = v * 10 + (*s - '0');
    }
    out = neg ? -v : v;
    return true;
}

// Accepts the text only if strtod consumes all of it without a range error: "1.5x" fails at the x,
// and "1e999" fails through errno. `out` may have been written even when the result is false.
bool parse_real(const char* s, double& out)
{
    if (!s || !*s)
        return false;
    char* end = 0;
    // strtod does not clear errno on success, so an old error would otherwise make a good number
    // fail.
    errno = 0;
    out = strtod(s, &end);
    return end && !*end && errno == 0;
}

// Widens every CMPI integer type, signed or unsigned, to one signed type, so that a single range
// check in scalar_from serves them all. Boolean, char16, reals and text give false and leave `out`
// as it was.
bool integer_of(const CMPIValue& v, CMPIType t, Wide& out)
{
    switch (t) {
    case CMPI_uint8:
        out = v.uint8;
        return true;
    case CMPI_sint8:
        out = v.sint8;
        return true;
    case CMPI_uint16:
        out = v.uint16;
        return true;
    case CMPI_sint16:
        out = v.sint16;
        return true;
    case CMPI_uint32:
        out = v.uint32;
        return true;
    case CMPI_sint32:
        out = v.sint32;
        return true;
    case CMPI_uint64:
        out = v.uint64;
        return true;
    case CMPI_sint64:
        out = v.sint64;
        return true;
    default:
        return false;
    }
}

// The text of a string value, or null when the value is not text.
const char* text_of(const CMPIValue& v, CMPIType t)
{
    if (t == CMPI_chars)
        return v.chars;
    if (t == CMPI_string)
        return v.string ? chars(v.string) : 0;
    return 0;
}

// Converts one value by the type the property wants, not the type that was sent: numbers, booleans
// and datetimes may also arrive as text. Anything that does not fit gives
// CMPI_RC_ERR_TYPE_MISMATCH.
template <class T>
CMPIrc scalar_from(Type type, const CMPIValue& v, CMPIType t, T& out)
{
    const char* text = text_of(v, t);
    if constexpr (std::is_same<T, String>::value) {
        if (!text)
            return CMPI_RC_ERR_TYPE_MISMATCH;
        out.assign(text);
    } else if constexpr (std::is_same<T, Datetime>::value) {
        // A native datetime goes through its string format, since Datetime is set from text. The
        // string is released only after out.set has read it.
        if (t == CMPI_dateTime && v.dateTime) {
            CMPIStatus st = {CMPI_RC_OK, 0};
            CMPIString* s = v.dateTime->ft->getStringFormat(v.dateTime, &st);
            bool ok = s && out.set(chars(s));
            release(s);
            return ok ? CMPI_RC_OK : CMPI_RC_ERR_TYPE_MISMATCH;
        }
        if (!text || !out.set(text))
            return CMPI_RC_ERR_TYPE_MISMATCH;
    } else if constexpr (std::is_same<T, boolean>::value) {
        if (t == CMPI_boolean)
            out = v.boolean != 0;
        else if (text && eqi(text, "true"))
            out = true;
        else if (text && eqi(text, "false"))
            out = false;
        else
            return CMPI_RC_ERR_TYPE_MISMATCH;
    } else if constexpr (std::is_floating_point<T>::value) {
        double d = 0;
        Wide w = 0;
        if (t == CMPI_real32)
            d = v.real32;
        else if (t == CMPI_real64)
            d = v.real64;
        else if (integer_of(v, t, w))
            d = static_cast<double>(w);
        else if (!parse_real(text, d))
            return CMPI_RC_ERR_TYPE_MISMATCH;
        // Refuses a finite number too large for real32, such as 1e39, before the cast. Infinity
        // and NaN are let through, as real32 can hold both.
        if (std::is_same<T, real32>::value && std::isfinite(d) &&
            std::fabs(d) > static_cast<double>(std::numeric_limits<real32>::max()))
            return CMPI_RC_ERR_TYPE_MISMATCH;
        out = static_cast<T>(d);
    } else {
        Wide w = 0;
        // A char16 takes a CMPI char16 or a text of exactly one byte: "A" gives 65, while "AB" and
        // the empty string are refused. The unsigned cast keeps bytes above 127 from turning
        // negative. Integer types are not accepted here.
        if (type == CHAR16) {
            if (t == CMPI_char16)
                w = v.char16;
            else if (text && text[0] && !text[1])
                w = static_cast<unsigned char>(text[0]);
            else
                return CMPI_RC_ERR_TYPE_MISMATCH;
        } else if (!integer_of(v, t, w) && !parse_integer(text, w)) {
            return CMPI_RC_ERR_TYPE_MISMATCH;
        }
        // Compared in the wide type, before narrowing, so nothing wraps: for a uint8 property, 300
        // is above 255 and a sint8 of -1 is below 0, and both are refused.
        if (w < static_cast<Wide>(std::numeric_limits<T>::min()) || w > static_cast<Wide>(std::numeric_limits<T>::max()))
            return CMPI_RC_ERR_TYPE_MISMATCH;
        out = static_cast<T>(w);
    }
    return CMPI_RC_OK;
}

// Converts all elements or none: they gather in `result`, and `out` is assigned only at the end,
// so a failure leaves it unchanged. A null element fails the whole array, as Array<T> has no place
// to mark one.
template <class T>
CMPIrc array_from(Type type, const CMPIData& d, Array<T>& out)
{
    if (!(d.type & CMPI_ARRAY) || !d.value.array)
        return CMPI_RC_ERR_TYPE_MISMATCH;
    const CMPIArray* arr = d.value.array;
    CMPIStatus st = {CMPI_RC_OK, 0};
    CMPICount n = arr->ft->getSize(arr, &st);
    if (st.rc != CMPI_RC_OK)
        return CMPI_RC_ERR_TYPE_MISMATCH;
    Array<T> result;
    result.reserve(n);
    for (CMPICount i = 0; i < n; i++) {
        CMPIData e = arr->ft->getElementAt(arr, i, &st);
        if (st.rc != CMPI_RC_OK || (e.state & CMPI_nullValue))
            return CMPI_RC_ERR_TYPE_MISMATCH;
        T x{};
        // scalar_from compares the type with plain scalar types, so an array flag on the element
        // has to be masked off first.
        CMPIrc rc = scalar_from(type, e.value, e.type & ~CMPI_ARRAY, x);
        if (rc != CMPI_RC_OK)
            return rc;
        result.append(x);
    }
    out = result;
    return CMPI_RC_OK;
}

// A key that came back null: a string key is the empty string, as a server
// hands an empty one back null; any other is missing.
CMPIrc null_key(const Meta_Feature* f, Instance* inst)
{
    if (!is_property(f) || f->array || f->type != STRING)
        return CMPI_RC_ERR_INVALID_PARAMETER;
    field<String>(f, inst)->set(String());
    return CMPI_RC_OK;
}

} // namespace

Out_Value::~Out_Value()
{
    // The array first: it points at its elements.
    release(array);
    for (CMPIString*& s : element_strings)
        release(s);
    for (CMPIDateTime*& dt : element_datetimes)
        release(dt);
    release(string);
    release(datetime);
    release(ref);
}

// Forgets the objects without releasing them, for when ownership has passed elsewhere; the
// destructor then finds nothing to do. `value` and `type` keep what they held.
void Out_Value::give_up()
{
    array = 0;
    string = 0;
    datetime = 0;
    ref = 0;
    element_strings.clear();
    element_datetimes.clear();
}

// Never returns null: a missing string, function table or text gives "". The text belongs to the
// CMPI string, so it must be copied or used up before that string is released.
const char* chars(const CMPIString* s)
{
    if (!s || !s->ft)
        return "";
    const char* p = s->ft->getCharPtr(s, 0);
    return p ? p : "";
}

// The String is built from the text before `s` goes out of scope and releases it. The status is
// not looked at: if no string comes back, the result is empty.
String path_namespace(const CMPIObjectPath* op)
{
    CMPIStatus st = {CMPI_RC_OK, 0};
    Held<CMPIString> s(op->ft->getNameSpace(op, &st));
    return String(chars(s.get()));
}

String path_class(const CMPIObjectPath* op)
{
    CMPIStatus st = {CMPI_RC_OK, 0};
    Held<CMPIString> s(op->ft->getClassName(op, &st));
    return String(chars(s.get()));
}

// Fills `out` with one feature's value and leaves it owning the broker objects made on the way,
// also after an error. A null property or reference returns OK early with only the type set, so
// callers pass a fresh Out_Value and tell the two cases apart by `out.null`.
CMPIrc to_value(const CMPIBroker* mb, const char* ns, const Meta_Feature* f, const Instance* inst, Out_Value& out)
{
    if (is_reference(f)) {
        out.type = CMPI_ref;
        const Instance* end = f->get_ref(inst);
        if (!end)
            return CMPI_RC_OK;
        CMPIStatus st = {CMPI_RC_OK, 0};
        out.ref = make_path(mb, ns, end, &st);
        if (!out.ref)
            return failed(st);
        out.value.ref = out.ref;
        out.null = false;
        return CMPI_RC_OK;
    }
    // with_type turns the run-time type and array flag into a C++ type, handed in as the tag, so
    // one body serves every kind of property.
    return with_type(f->type, f->array, [&](auto tag) -> CMPIrc {
        typedef typename decltype(tag)::type T;
        const Property<T>* p = field<T>(f, inst);
        out.type = cmpi_type(f->type) | (f->array ? CMPI_ARRAY : 0);
        if (p->null)
            return CMPI_RC_OK;
        if constexpr (Is_Array<T>::value) {
            CMPIStatus st = {CMPI_RC_OK, 0};
            CMPIType element = cmpi_type(f->type);
            // Room for every element object first: keeping one cannot fail.
            if (f->type == STRING)
                out.element_strings.reserve(p->value.size());
            else if (f->type == DATETIME)
                out.element_datetimes.reserve(p->value.size());
            out.array = mb->eft->newArray(mb, static_cast<CMPICount>(p->value.size()), element, &st);
            if (!out.array)
                return failed(st);
            for (size_t i = 0; i < p->value.size(); i++) {
                CMPIValue v;
                CMPIString* s = 0;
                CMPIDateTime* dt = 0;
                CMPIrc rc = scalar_to(mb, f->type, p->value[i], v, s, dt);
                // The array keeps the element's pointer: released with the value.
                if (s)
                    out.element_strings.push_back(s);
                if (dt)
                    out.element_datetimes.push_back(dt);
                if (rc == CMPI_RC_OK)
                    rc = out.array->ft->setElementAt(out.array, static_cast<CMPICount>(i), &v, element).rc;
                if (rc != CMPI_RC_OK)
                    return rc;
            }
            // Set only once every element is stored; until then the array is reachable only
            // through out.array, which releases it if an element fails.
            out.value.array = out.array;
        } else {
            CMPIrc rc = scalar_to(mb, f->type, p->value, out.value, out.string, out.datetime);
            if (rc != CMPI_RC_OK)
                return rc;
        }
        out.null = false;
        return CMPI_RC_OK;
    });
}

// Builds a path from the instance's key features and hands it to the caller, who must release it.
// Null keys are left out without an error; a key that fails to convert or to be added releases the
// path and returns null, with the code in `st` if one was given.
CMPIObjectPath* make_path(const CMPIBroker* mb, const char* ns, const Instance* inst, CMPIStatus* st)
{
    const char* own = inst->_name_space.c_str();
    // The instance's own namespace wins over `ns`. The result is also passed down to to_value, so
    // a referenced instance without a namespace takes that of the path that holds it.
    const char* path_ns = *own ? own : ns;
    const Meta_Class* mc = inst->meta_class;
    Held<CMPIObjectPath> op(mb->eft->newObjectPath(mb, path_ns, mc->name, st));
    if (!op.get())
        return 0;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!is_key(f) || !(is_property(f) || is_reference(f)))
            continue;
        // Declared inside the loop so that its objects live until addKey has run and are released
        // before the next key.
        Out_Value v;
        CMPIrc rc = to_value(mb, path_ns, f, inst, v);
        if (rc == CMPI_RC_OK && !v.null)
            rc = op.get()->ft->addKey(op.get(), f->name, v.ptr(), v.type).rc;
        if (rc != CMPI_RC_OK) {
            if (st)
                st->rc = rc;
            return 0;
        }
    }
    return op.take();
}

// Makes the path first, as the broker needs it to create the instance, then sets the properties
// and references. The caller owns the result; on any failure the half-filled instance is released
// and null is returned.
CMPIInstance* make_instance(const CMPIBroker* mb, const char* ns, const Instance* inst, const char** props,
                            CMPIStatus* st)
{
    const char* own = inst->_name_space.c_str();
    const char* inst_ns = *own ? own : ns;
    CMPIInstance* made = 0;
    {
        Held<CMPIObjectPath> op(make_path(mb, inst_ns, inst, st));
        if (!op.get())
            return 0;
        made = mb->eft->newInstance(mb, op.get(), st);
    }
    Held<CMPIInstance> ci(made);
    if (!ci.get())
        return 0;
    const Meta_Class* mc = inst->meta_class;
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!(is_property(f) || is_reference(f)))
            continue;
        // A null list means every property. Keys pass whatever the list says: with a key Id and
        // the list {"Name"}, both Id and Name are set.
        if (props && !is_key(f) && !in_list(props, f->name))
            continue;
        Out_Value v;
        CMPIrc rc = to_value(mb, inst_ns, f, inst, v);
        // Unlike make_path, this does not skip null values: setProperty is called for them too,
        // with their type.
        if (rc == CMPI_RC_OK)
            rc = ci.get()->ft->setProperty(ci.get(), f->name, v.ptr(), v.type).rc;
        if (rc != CMPI_RC_OK) {
            if (st)
                st->rc = rc;
            return 0;
        }
    }
    return ci.take();
}

// Stores one CMPI value in the matching feature of `inst`. A null clears the property or drops the
// reference; a value that fails to convert leaves the feature as it was.
CMPIrc from_data(const CMPIData& d, const Meta_Feature* f, Instance* inst, const Meta_Repository* repo, Mode mode,
                 int depth)
{
    if ((d.state & CMPI_nullValue) || d.type == CMPI_null) {
        if (is_reference(f)) {
            // The instance owns its referenced end, so the old one is destroyed here, and the
            // pointer is cleared at once so that it does not dangle.
            destroy(f->get_ref(inst));
            f->set_ref(inst, 0);
        } else {
            with_type(f->type, f->array, [&](auto tag) { field<typename decltype(tag)::type>(f, inst)->clear(); });
        }
        return CMPI_RC_OK;
    }
    if (is_reference(f)) {
        if (d.type != CMPI_ref || !d.value.ref)
            return CMPI_RC_ERR_TYPE_MISMATCH;
        CMPIrc rc = CMPI_RC_OK;
        // The new end is built in full before the old one is destroyed, so a failure keeps the old
        // reference. The depth grows by one here, the only place it does.
        Instance* end = from_path(d.value.ref, f->meta_class, repo, mode, &rc, depth + 1);
        if (!end)
            return rc;
        destroy(f->get_ref(inst));
        f->set_ref(inst, end);
        return CMPI_RC_OK;
    }
    return with_type(f->type, f->array, [&](auto tag) -> CMPIrc {
        typedef typename decltype(tag)::type T;
        // Converted into a local first; the property is set only when the whole value, or every
        // array element, was accepted.
        T value{};
        CMPIrc rc;
        if constexpr (Is_Array<T>::value)
            rc = array_from(f->type, d, value);
        else
            rc = (d.type & CMPI_ARRAY) ? CMPI_RC_ERR_TYPE_MISMATCH : scalar_from(f->type, d.value, d.type, value);
        if (rc == CMPI_RC_OK)
            field<T>(f, inst)->set(value);
        return rc;
    });
}

// Builds an instance holding just the keys of a path; the caller owns it. `rc` starts as an
// invalid parameter, so the early returns need not set it, and becomes OK only at the end.
Instance* from_path(const CMPIObjectPath* op, const Meta_Class* mc, const Meta_Repository* repo, Mode mode,
                    CMPIrc* rc, int depth)
{
    *rc = CMPI_RC_ERR_INVALID_PARAMETER;
    // The depth test stops a long or endless chain of reference keys: counted from 0, paths at
    // depths 0 to 8 are read and one at depth 9 is refused.
    if (!op || !op->ft || depth > MAX_DEPTH)
        return 0;
    String cls = path_class(op);
    // Prefers the class the path names when the repository knows it and it passes the subclass
    // test against `mc`, so the keys read below are those of that class. Otherwise `mc` is used,
    // though in STRICT mode only if is_a accepts the name.
    const Meta_Class* target = mc;
    const Meta_Class* named = find_meta_class(repo, cls.c_str());
    if (named && is_subclass(mc, named))
        target = named;
    else if (mode == STRICT && !is_a(mc, cls.c_str()))
        return 0;
    // Owned from here on: nothing below leaks it, a thrown bad_alloc included.
    Ref<Instance> inst(create(target, true));
    if (!inst) {
        *rc = CMPI_RC_ERR_FAILED;
        return 0;
    }
    inst->_name_space = path_namespace(op);
    for (size_t i = 0; i < target->num_features; i++) {
        const Meta_Feature* f = target->features[i];
        if (!is_key(f) || !(is_property(f) || is_reference(f)))
            continue;
        CMPIStatus st = {CMPI_RC_OK, 0};
        CMPIData d = op->ft->getKey(op, f->name, &st);
        CMPIrc krc;
        // An absent key is an error, while a key that is present but null goes to null_key, which
        // accepts it for a string.
        if (st.rc != CMPI_RC_OK || (d.state & CMPI_notFound))
            krc = CMPI_RC_ERR_INVALID_PARAMETER;
        else if ((d.state & CMPI_nullValue) || d.type == CMPI_null)
            krc = null_key(f, inst.ptr());
        else
            krc = from_data(d, f, inst.ptr(), repo, mode, depth);
        // In STRICT mode one bad key rejects the path, and its own code is replaced by invalid
        // parameter. In other modes the key stays as create left it and the loop goes on.
        if (krc != CMPI_RC_OK && mode == STRICT) {
            *rc = CMPI_RC_ERR_INVALID_PARAMETER;
            return 0;
        }
    }
    *rc = CMPI_RC_OK;
    // Hands the instance over, so the Ref no longer releases it when the function returns.
    return inst.steal();
}

// Builds an instance of exactly `mc`, without looking at the class the CMPI instance names, and
// gives it to the caller. As in from_path, `rc` holds invalid parameter until the end.
Instance* from_instance(const CMPIInstance* ci, const Meta_Class* mc, const Meta_Repository* repo, Mode mode,
                        CMPIrc* rc)
{
    *rc = CMPI_RC_ERR_INVALID_PARAMETER;
    if (!ci || !ci->ft)
        return 0;
    // Owned from here on: nothing below leaks it, a thrown bad_alloc included.
    Ref<Instance> inst(create(mc, true));
    if (!inst) {
        *rc = CMPI_RC_ERR_FAILED;
        return 0;
    }
    CMPIStatus st = {CMPI_RC_OK, 0};
    {
        // Only the namespace is taken from the path; if there is no path, the one that create gave
        // stays. The keys are read below with the other properties.
        Held<CMPIObjectPath> op(ci->ft->getObjectPath(ci, &st));
        if (op.get())
            inst->_name_space = path_namespace(op.get());
    }
    for (size_t i = 0; i < mc->num_features; i++) {
        const Meta_Feature* f = mc->features[i];
        if (!(is_property(f) || is_reference(f)))
            continue;
        // The status is shared by all turns of the loop, so an earlier failure must not be taken
        // for one of this property.
        st.rc = CMPI_RC_OK;
        CMPIData d = ci->ft->getProperty(ci, f->name, &st);
        // A property the source does not have is skipped even in STRICT mode, unlike a missing key
        // in from_path. Only a value that is there but does not convert makes a strict call fail.
        if (st.rc != CMPI_RC_OK || (d.state & CMPI_notFound))
            continue;
        if (from_data(d, f, inst.ptr(), repo, mode) != CMPI_RC_OK && mode == STRICT)
            return 0;
    }
    *rc = CMPI_RC_OK;
    return inst.steal();
}

} // namespace cmpi
} // namespace cimple
