// The test broker is as strict as a real CIM server, through its CMPI
// tables and over the classes of the framework's test module: text read as
// servers read it, arrays of one type, values checked against the class
// table, statuses a client can receive, up-call items marked as one server
// marks them, objects kept by pointer where servers keep them, empty string
// keys handed in null.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Objects.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

using namespace cimbroker;

namespace {

const char* const NS = "root/test";

// A CMPI_chars value as providers hand it: the text itself.
const CMPIValue* chars(const char* s) { return reinterpret_cast<const CMPIValue*>(s); }

std::string textOf(const CMPIData& d)
{
    if (d.type == CMPI_dateTime && d.value.dateTime) {
        CMPIString* s = d.value.dateTime->ft->getStringFormat(d.value.dateTime, nullptr);
        return s ? s->ft->getCharPtr(s, nullptr) : "(no text)";
    }
    if (d.type != CMPI_string || !d.value.string)
        return "(not a CMPI_string)";
    return d.value.string->ft->getCharPtr(d.value.string, nullptr);
}

class StrictBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(broker.loadModule(CIMPLE_TEST_MODULE, &error)) << error;
    }

    const CMPIBroker* mb() const { return broker.cmpi(); }
    CMPIObjectPath* path(const char* cls) { return mb()->eft->newObjectPath(mb(), NS, cls, nullptr); }
    CMPIInstance* instance(const char* cls) { return mb()->eft->newInstance(mb(), path(cls), nullptr); }
    CMPIString* string(const char* s) { return mb()->eft->newString(mb(), s, nullptr); }
    CMPIArray* array(CMPIType type, CMPIType elementType, CMPIValue element)
    {
        CMPIArray* a = mb()->eft->newArray(mb(), 1, type, nullptr);
        a->ft->setElementAt(a, 0, &element, elementType);
        return a;
    }

    Broker broker;
};

// The fake method MI below answers this and notes the statuses of what it
// hands back.
CMPIrc g_answer = CMPI_RC_OK;
std::vector<CMPIrc> g_got;

CMPIStatus fakeInvoke(CMPIMethodMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*, const char*,
                      const CMPIArgs*, CMPIArgs* out)
{
    CMPIValue n;
    n.uint16 = 2;
    g_got = {out->ft->addArg(out, "Note", chars("a note"), CMPI_chars).rc,
             out->ft->addArg(out, "note", &n, CMPI_uint16).rc,
             out->ft->addArg(out, "Times", &n, CMPI_uint16).rc,
             out->ft->addArg(out, "Loudness", &n, CMPI_uint16).rc,
             rs->ft->returnData(rs, chars("30"), CMPI_chars).rc};
    CMPIValue ret;
    ret.uint32 = 30;
    g_got.push_back(rs->ft->returnData(rs, &ret, CMPI_uint32).rc);
    rs->ft->returnDone(rs);
    return CMPIStatus{g_answer, nullptr};
}

// The fake method MI below hands a string, or an array of one string, over
// through returnData, and releases that string right after the call when
// g_releaseReturned is set.
const CMPIBroker* g_mb = nullptr;
bool g_releaseReturned = false;

CMPIStatus fakeReturn(CMPIMethodMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*,
                      const char* method, const CMPIArgs*, CMPIArgs*)
{
    CMPIValue s;
    s.string = g_mb->eft->newString(g_mb, "kept", nullptr);
    CMPIValue v = s;
    CMPIType type = CMPI_string;
    if (strcmp(method, "Strings") == 0) {
        v.array = g_mb->eft->newArray(g_mb, 1, CMPI_string, nullptr);
        v.array->ft->setElementAt(v.array, 0, &s, CMPI_string);
        type = CMPI_stringA;
    }
    rs->ft->returnData(rs, &v, type);
    if (g_releaseReturned)
        s.string->ft->release(s.string);
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

// What the fake method MI below was handed: the state of each key named
// "Name", found in the path, its reference keys and its reference arguments.
std::vector<std::string> g_keys;

void noteKeys(const CMPIObjectPath* op, const std::string& where)
{
    CMPIStatus st = {CMPI_RC_OK, nullptr};
    const CMPICount n = op->ft->getKeyCount(op, nullptr);
    for (CMPICount i = 0; i < n; i++) {
        CMPIString* name = nullptr;
        CMPIData d = op->ft->getKeyAt(op, i, &name, &st);
        const std::string key = where + name->ft->getCharPtr(name, nullptr);
        if (d.type == CMPI_ref)
            noteKeys(d.value.ref, key + ".");
        else
            g_keys.push_back(key + ((d.state & CMPI_nullValue) ? " null" : " " + textOf(d)));
    }
    CMPIData d = op->ft->getKey(op, "Name", &st);
    if (st.rc == CMPI_RC_OK)
        g_keys.push_back(where + "getKey(Name) " + ((d.state & CMPI_nullValue) ? "null" : textOf(d)) +
                         ((d.state & CMPI_keyValue) ? " key" : "") + (d.type == CMPI_string ? " string" : ""));
}

CMPIStatus fakeKeys(CMPIMethodMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath* op, const char*,
                    const CMPIArgs* in, CMPIArgs*)
{
    g_keys.clear();
    noteKeys(op, "");
    CMPIData target = in->ft->getArg(in, "Target", nullptr);
    if (target.type == CMPI_ref)
        noteKeys(target.value.ref, "Target.");
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

// The fake instance and method MIs below hand their result, and the
// instance handed in (modify), to this.
std::function<void(const CMPIResult*, const CMPIInstance*)> g_provide;

CMPIStatus fakeEnumerate(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*,
                         const char**)
{
    g_provide(rs, nullptr);
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus fakeEnumerateNames(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*)
{
    g_provide(rs, nullptr);
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus fakeProvide(CMPIMethodMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*, const char*,
                       const CMPIArgs*, CMPIArgs*)
{
    g_provide(rs, nullptr);
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus fakeModify(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rs, const CMPIObjectPath*,
                      const CMPIInstance* ci, const char**)
{
    g_provide(rs, ci);
    rs->ft->returnDone(rs);
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus fakeCleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIInstanceMIFT fakeInstanceFT = {CMPICurrentVersion, CMPICurrentVersion, "fake",     fakeCleanup,
                                   fakeEnumerateNames, fakeEnumerate,      nullptr,    nullptr,
                                   fakeModify,         nullptr,            nullptr};
CMPIInstanceMI fakeInstanceMI = {nullptr, &fakeInstanceFT};

CMPIMethodMIFT fakeMethodFT = {CMPICurrentVersion, CMPICurrentVersion, "fake",
                               [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return CMPIStatus{}; },
                               fakeProvide};
CMPIMethodMI fakeMethodMI = {nullptr, &fakeMethodFT};

// The properties as name=value text, in their order.
std::string propertiesText(const CMPIInstance* ci)
{
    std::string out;
    const CMPICount n = ci->ft->getPropertyCount(ci, nullptr);
    for (CMPICount i = 0; i < n; i++) {
        CMPIString* name = nullptr;
        const CMPIData d = ci->ft->getPropertyAt(ci, i, &name, nullptr);
        char number[32] = "";
        if (d.type == CMPI_uint32)
            snprintf(number, sizeof number, "%u", static_cast<unsigned>(d.value.uint32));
        else if (d.type == CMPI_real64)
            snprintf(number, sizeof number, "%g", d.value.real64);
        out += std::string(out.empty() ? "" : " ") + name->ft->getCharPtr(name, nullptr) + "=" +
               ((d.state & CMPI_nullValue) ? "NULL" : *number ? number : textOf(d));
    }
    return out;
}

} // namespace

// Char pointers are the text itself; every read hands text back as a
// CMPIString.
TEST_F(StrictBroker, ReadsCharsAsThePointerAndHandsTextBackAsString)
{
    RequestScope scope(&broker);
    CMPIInstance* ci = instance("TEST_Widget");
    ASSERT_EQ(ci->ft->setProperty(ci, "Caption", chars("a caption"), CMPI_chars).rc, CMPI_RC_OK);
    CMPIObjectPath* op = path("TEST_Widget");
    ASSERT_EQ(op->ft->addKey(op, "Name", chars("w1"), CMPI_chars).rc, CMPI_RC_OK);
    CMPIArgs* args = mb()->eft->newArgs(mb(), nullptr);
    ASSERT_EQ(args->ft->addArg(args, "Note", chars("a note"), CMPI_chars).rc, CMPI_RC_OK);
    CMPIArray* labels = mb()->eft->newArray(mb(), 1, CMPI_chars, nullptr);
    ASSERT_EQ(labels->ft->setElementAt(labels, 0, chars("a label"), CMPI_chars).rc, CMPI_RC_OK);
    EXPECT_EQ(labels->ft->getSimpleType(labels, nullptr), CMPI_string);

    EXPECT_EQ(textOf(ci->ft->getProperty(ci, "Caption", nullptr)), "a caption");
    EXPECT_EQ(textOf(op->ft->getKey(op, "Name", nullptr)), "w1");
    EXPECT_EQ(textOf(args->ft->getArg(args, "Note", nullptr)), "a note");
    EXPECT_EQ(textOf(labels->ft->getElementAt(labels, 0, nullptr)), "a label");
}

// An array takes elements of the type it was made with, and nothing else.
TEST_F(StrictBroker, AnArrayTakesElementsOfItsOwnTypeOnly)
{
    RequestScope scope(&broker);
    CMPIValue text;
    text.string = string("text");
    CMPIValue number;
    number.uint16 = 7;
    const struct {
        const char* what;
        CMPIType arrayType, elementType;
        const CMPIValue* element;
        CMPIrc rc;
    } cases[] = {
        {"string into string", CMPI_string, CMPI_string, &text, CMPI_RC_OK},
        {"chars into string", CMPI_string, CMPI_chars, chars("text"), CMPI_RC_ERR_TYPE_MISMATCH},
        {"chars into chars", CMPI_chars, CMPI_chars, chars("text"), CMPI_RC_OK},
        {"string into chars", CMPI_chars, CMPI_string, &text, CMPI_RC_ERR_TYPE_MISMATCH},
        {"uint16 into uint16", CMPI_uint16, CMPI_uint16, &number, CMPI_RC_OK},
        {"uint16 into uint32", CMPI_uint32, CMPI_uint16, &number, CMPI_RC_ERR_TYPE_MISMATCH},
    };
    for (const auto& c : cases) {
        CMPIArray* a = mb()->eft->newArray(mb(), 1, c.arrayType, nullptr);
        EXPECT_EQ(a->ft->setElementAt(a, 0, c.element, c.elementType).rc, c.rc) << c.what;
    }
}

// Properties and keys as the class table has them: each of its type (text
// as chars or string, a null of its type or of none), known to the class, a
// key where the class has one; no instance of a class the table lacks.
TEST_F(StrictBroker, ValuesAreCheckedAgainstTheClassTable)
{
    RequestScope scope(&broker);
    CMPIValue u16, u32, text, labels, numbers, ref;
    u16.uint16 = 1;
    u32.uint32 = 1;
    text.string = string("text");
    labels.array = array(CMPI_string, CMPI_string, text);
    numbers.array = array(CMPI_uint16, CMPI_uint16, u16);
    ref.ref = path("TEST_Widget");
    auto set = [&](const char* cls, const char* name, const CMPIValue* v, CMPIType t) {
        CMPIInstance* ci = instance(cls);
        return ci->ft->setProperty(ci, name, v, t).rc;
    };
    auto key = [&](const char* cls, const char* name, const CMPIValue* v, CMPIType t) {
        CMPIObjectPath* op = path(cls);
        return op->ft->addKey(op, name, v, t).rc;
    };
    const struct {
        const char* what;
        CMPIrc rc, expected;
    } cases[] = {
        {"uint32 as uint32", set("TEST_Widget", "Count", &u32, CMPI_uint32), CMPI_RC_OK},
        {"uint32 as uint16", set("TEST_Widget", "Count", &u16, CMPI_uint16), CMPI_RC_ERR_TYPE_MISMATCH},
        {"null uint32", set("TEST_Widget", "Count", nullptr, CMPI_uint32), CMPI_RC_OK},
        {"null of no type", set("TEST_Widget", "Count", nullptr, CMPI_null), CMPI_RC_OK},
        {"null of another type", set("TEST_Widget", "Count", nullptr, CMPI_string), CMPI_RC_ERR_TYPE_MISMATCH},
        {"string as chars", set("TEST_Widget", "Caption", chars("c"), CMPI_chars), CMPI_RC_OK},
        {"string as string", set("TEST_Widget", "Caption", &text, CMPI_string), CMPI_RC_OK},
        {"string as uint16", set("TEST_Widget", "Caption", &u16, CMPI_uint16), CMPI_RC_ERR_TYPE_MISMATCH},
        {"datetime as text", set("TEST_Widget", "Installed", chars("00000000000000.000000:000"), CMPI_chars),
         CMPI_RC_ERR_TYPE_MISMATCH},
        {"string array", set("TEST_Widget", "Labels", &labels, CMPI_stringA), CMPI_RC_OK},
        {"string array as one string", set("TEST_Widget", "Labels", &text, CMPI_string), CMPI_RC_ERR_TYPE_MISMATCH},
        {"string array of numbers", set("TEST_Widget", "Labels", &numbers, CMPI_stringA), CMPI_RC_ERR_TYPE_MISMATCH},
        {"uint16 array of strings", set("TEST_Widget", "Status", &labels, CMPI_uint16A), CMPI_RC_ERR_TYPE_MISMATCH},
        {"reference", set("TEST_Link", "Owner", &ref, CMPI_ref), CMPI_RC_OK},
        {"reference as text", set("TEST_Link", "Owner", &text, CMPI_string), CMPI_RC_ERR_TYPE_MISMATCH},
        {"property the class lacks", set("TEST_Widget", "Weight", &u16, CMPI_uint16), CMPI_RC_ERR_NO_SUCH_PROPERTY},
        {"key", key("TEST_Widget", "Name", chars("w1"), CMPI_chars), CMPI_RC_OK},
        {"key of another type", key("TEST_Widget", "Name", &u32, CMPI_uint32), CMPI_RC_ERR_TYPE_MISMATCH},
        {"property that is no key", key("TEST_Widget", "Count", &u32, CMPI_uint32), CMPI_RC_ERR_NO_SUCH_PROPERTY},
        {"key of a class the table lacks", key("TEST_Nothing", "Name", &u32, CMPI_uint32), CMPI_RC_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.expected) << c.what << ": " << rcName(c.rc);
    CMPIStatus st = {CMPI_RC_OK, nullptr};
    EXPECT_EQ(mb()->eft->newInstance(mb(), path("TEST_Nothing"), &st), nullptr);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_CLASS);
}

// A method's output arguments and return value as its class declares them;
// the MI's status a CIM status code, anything else refused and noted.
TEST_F(StrictBroker, MethodOutputsAndStatusesAreChecked)
{
    static CMPIMethodMIFT ft = {CMPICurrentVersion, CMPICurrentVersion, "fake",
                                [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return CMPIStatus{}; },
                                fakeInvoke};
    static CMPIMethodMI mi = {nullptr, &ft};
    broker.internals().mis[{"test_widget", static_cast<int>(MIKind::Method)}] = &mi;
    const Path w1 = {NS, "TEST_Widget", {}};
    Named out;
    Value ret;

    g_answer = CMPI_RC_OK;
    ASSERT_TRUE(broker.invokeMethod(w1, "Poke", {}, out, ret).ok());
    EXPECT_EQ(g_got, (std::vector<CMPIrc>{CMPI_RC_OK, CMPI_RC_ERR_TYPE_MISMATCH, CMPI_RC_ERR_NO_SUCH_PROPERTY,
                                          CMPI_RC_ERR_NO_SUCH_PROPERTY, CMPI_RC_ERR_TYPE_MISMATCH, CMPI_RC_OK}));
    EXPECT_EQ(valueText(ret), "30");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(valueText(out[0].second), "\"a note\"");

    // A method the class lacks hands nothing back.
    ASSERT_TRUE(broker.invokeMethod(w1, "Prod", {}, out, ret).ok());
    EXPECT_EQ(g_got, (std::vector<CMPIrc>{CMPI_RC_ERR_NO_SUCH_PROPERTY, CMPI_RC_ERR_NO_SUCH_PROPERTY,
                                          CMPI_RC_ERR_NO_SUCH_PROPERTY, CMPI_RC_ERR_NO_SUCH_PROPERTY,
                                          CMPI_RC_ERR_TYPE_MISMATCH, CMPI_RC_ERR_TYPE_MISMATCH}));

    const struct {
        CMPIrc answer, rc;
        bool noted;
    } statuses[] = {
        {CMPI_RC_ERR_METHOD_NOT_FOUND, CMPI_RC_ERR_METHOD_NOT_FOUND, false},
        {CMPI_RC_ERR_INVALID_DATA_TYPE, CMPI_RC_ERR_FAILED, true},
        {static_cast<CMPIrc>(131), CMPI_RC_ERR_FAILED, true},
        {CMPI_RC_DO_NOT_UNLOAD, CMPI_RC_ERR_FAILED, true},
    };
    for (const auto& s : statuses) {
        g_answer = s.answer;
        const size_t before = broker.violations().size();
        EXPECT_EQ(broker.invokeMethod(w1, "Poke", {}, out, ret).rc, s.rc) << s.answer;
        EXPECT_EQ(broker.violations().size(), before + (s.noted ? 1 : 0)) << s.answer;
    }
}

// The items of an up-call's instance enumeration are marked null, as one
// real server marks them, and each holds its instance.
TEST_F(StrictBroker, UpcallItemsAreMarkedNullAndHoldTheirInstance)
{
    Inst host;
    host.path = {"root/zeqag", "TEST_Host", {{"Name", Value::string("h1")}}};
    host.props = host.path.keys;
    broker.setUpcallInstances("root/zeqag", "TEST_Host", {host});
    RequestScope scope(&broker);
    CMPIObjectPath* op = mb()->eft->newObjectPath(mb(), "root/zeqag", "TEST_Host", nullptr);
    CMPIEnumeration* en = mb()->bft->enumerateInstances(mb(), scope.ctx(), op, nullptr, nullptr);
    ASSERT_NE(en, nullptr);
    ASSERT_TRUE(en->ft->hasNext(en, nullptr));
    CMPIData d = en->ft->getNext(en, nullptr);
    EXPECT_EQ(d.type, CMPI_instance);
    EXPECT_TRUE(d.state & CMPI_nullValue);
    ASSERT_NE(d.value.inst, nullptr);
    EXPECT_EQ(textOf(d.value.inst->ft->getProperty(d.value.inst, "Name", nullptr)), "h1");
    EXPECT_TRUE(broker.violations().empty());
}

// An array keeps the CMPIString or CMPIDateTime handed to setElementAt by
// its pointer and reads it when the array is stored, as real servers do: an
// element released before the store is a noted violation and the store is
// refused; released after it, the element was read in time.
TEST_F(StrictBroker, AnArrayKeepsItsElementsByPointerUntilStored)
{
    RequestScope scope(&broker);
    const std::string when = "00000000000500.000000:000";
    struct Store {
        const char* call;
        // Stores the array as the property (or argument, or key) named,
        // and reads back its first element.
        std::function<CMPIrc(const char*, CMPIValue*, CMPIType, CMPIData*)> store;
    };
    const Store stores[] = {
        {"setProperty",
         [&](const char* name, CMPIValue* v, CMPIType t, CMPIData* back) {
             CMPIInstance* ci = instance("TEST_Widget");
             CMPIrc rc = ci->ft->setProperty(ci, name, v, t).rc;
             *back = ci->ft->getProperty(ci, name, nullptr);
             return rc;
         }},
        {"addArg",
         [&](const char* name, CMPIValue* v, CMPIType t, CMPIData* back) {
             CMPIArgs* args = mb()->eft->newArgs(mb(), nullptr);
             CMPIrc rc = args->ft->addArg(args, name, v, t).rc;
             *back = args->ft->getArg(args, name, nullptr);
             return rc;
         }},
        {"addKey",
         [&](const char* name, CMPIValue* v, CMPIType t, CMPIData* back) {
             CMPIObjectPath* op = path("TEST_Nothing");
             CMPIrc rc = op->ft->addKey(op, name, v, t).rc;
             *back = op->ft->getKey(op, name, nullptr);
             return rc;
         }},
    };
    for (const Store& store : stores) {
        for (CMPIType type : {CMPI_string, CMPI_dateTime}) {
            for (bool releasedFirst : {true, false}) {
                SCOPED_TRACE(std::string(store.call) + (type == CMPI_string ? " string" : " datetime") +
                             (releasedFirst ? ", released before" : ", released after"));
                CMPIValue element;
                if (type == CMPI_string)
                    element.string = string("alpha");
                else
                    element.dateTime = mb()->eft->newDateTimeFromChars(mb(), when.c_str(), nullptr);
                auto release = [&] {
                    if (type == CMPI_string)
                        element.string->ft->release(element.string);
                    else
                        element.dateTime->ft->release(element.dateTime);
                };
                CMPIValue a;
                a.array = mb()->eft->newArray(mb(), 1, type, nullptr);
                ASSERT_EQ(a.array->ft->setElementAt(a.array, 0, &element, type).rc, CMPI_RC_OK);
                const size_t before = broker.violations().size();
                if (releasedFirst)
                    release();
                CMPIData back;
                const CMPIrc rc = store.store(type == CMPI_string ? "Labels" : "Times", &a,
                                              static_cast<CMPIType>(type | CMPI_ARRAY), &back);
                if (releasedFirst) {
                    EXPECT_EQ(rc, CMPI_RC_ERR_INVALID_HANDLE);
                    ASSERT_EQ(broker.violations().size(), before + 1);
                    EXPECT_NE(broker.violations().back().find(std::string("was read (") + store.call),
                              std::string::npos)
                        << broker.violations().back();
                    continue;
                }
                release();
                EXPECT_EQ(rc, CMPI_RC_OK);
                EXPECT_EQ(broker.violations().size(), before);
                ASSERT_TRUE(back.type & CMPI_ARRAY);
                EXPECT_EQ(textOf(back.value.array->ft->getElementAt(back.value.array, 0, nullptr)),
                          type == CMPI_string ? "alpha" : when);
            }
        }
    }
    // Read back from the array itself while the element lives, and after.
    CMPIValue element;
    element.string = string("beta");
    CMPIArray* a = mb()->eft->newArray(mb(), 1, CMPI_string, nullptr);
    a->ft->setElementAt(a, 0, &element, CMPI_string);
    EXPECT_EQ(textOf(a->ft->getElementAt(a, 0, nullptr)), "beta");
    element.string->ft->release(element.string);
    const size_t before = broker.violations().size();
    EXPECT_TRUE(a->ft->getElementAt(a, 0, nullptr).state & CMPI_nullValue);
    EXPECT_EQ(broker.violations().size(), before + 1);
}

// A released object is gone for the provider: a later use of it is refused
// and noted, or under AddressSanitizer a heap-use-after-free it reports.
TEST_F(StrictBroker, AReleasedObjectCannotBeUsed)
{
    RequestScope scope(&broker);
    CMPIString* s = string("gone");
    ASSERT_EQ(s->ft->release(s).rc, CMPI_RC_OK);
#ifdef CIM_BROKER_FREES_RELEASED
    EXPECT_DEATH(s->ft->getCharPtr(s, nullptr), "heap-use-after-free");
#else
    CMPIStatus st = {CMPI_RC_OK, nullptr};
    EXPECT_EQ(s->ft->getCharPtr(s, &st), nullptr);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_HANDLE);
    EXPECT_EQ(s->ft->release(s).rc, CMPI_RC_ERR_INVALID_HANDLE);
    EXPECT_EQ(broker.violations(), std::vector<std::string>(2, "a provider used a CMPIString after releasing it"));
#endif
}

// What returnData hands over is read when the result is written out, after
// the MI function returned: a string released after returnData (alone, or
// as an array's element) is a noted violation and comes back null.
TEST_F(StrictBroker, AResultKeepsWhatReturnDataHandsOverUntilWrittenOut)
{
    static CMPIMethodMIFT ft = {CMPICurrentVersion, CMPICurrentVersion, "fake",
                                [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return CMPIStatus{}; },
                                fakeReturn};
    static CMPIMethodMI mi = {nullptr, &ft};
    g_mb = mb();
    broker.internals().mis[{"test_nothing", static_cast<int>(MIKind::Method)}] = &mi;
    const Path nothing = {NS, "TEST_Nothing", {}};
    const struct {
        const char* method;
        bool released;
        const char* ret;
    } cases[] = {
        {"String", false, "\"kept\""},
        {"String", true, "NULL"},
        {"Strings", false, "{\"kept\"}"},
        {"Strings", true, "{NULL}"},
    };
    for (const auto& c : cases) {
        g_releaseReturned = c.released;
        Named out;
        Value ret;
        const size_t before = broker.violations().size();
        EXPECT_TRUE(broker.invokeMethod(nothing, c.method, {}, out, ret).ok()) << c.method;
        EXPECT_EQ(valueText(ret), c.ret) << c.method << (c.released ? ", released" : "");
        EXPECT_EQ(broker.violations().size(), before + (c.released ? 1 : 0)) << c.method;
    }
    g_releaseReturned = false;
}

// An empty string key comes into the MI null (as CMPI_string, a key), in
// the path, in its reference keys and in reference arguments; other keys as
// they are.
TEST_F(StrictBroker, EmptyStringKeysAreHandedInNull)
{
    static CMPIMethodMIFT ft = {CMPICurrentVersion, CMPICurrentVersion, "fake",
                                [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return CMPIStatus{}; },
                                fakeKeys};
    static CMPIMethodMI mi = {nullptr, &ft};
    broker.internals().mis[{"test_nothing", static_cast<int>(MIKind::Method)}] = &mi;
    const Path empty = {
        NS, "TEST_Widget", {{"CreationClassName", Value::string("TEST_Widget")}, {"Name", Value::string("")}}};
    const Path self = {
        NS,
        "TEST_Nothing",
        {{"Name", Value::string("")}, {"Other", Value::string("x")}, {"Owner", Value::reference(empty)}}};
    Named out;
    Value ret;
    ASSERT_TRUE(broker.invokeMethod(self, "Look", {{"Target", Value::reference(empty)}}, out, ret).ok());
    EXPECT_EQ(g_keys, (std::vector<std::string>{"Name null", "Other x", "Owner.CreationClassName TEST_Widget",
                                                "Owner.Name null", "Owner.getKey(Name) null key string",
                                                "getKey(Name) null key string", "Target.CreationClassName TEST_Widget",
                                                "Target.Name null", "Target.getKey(Name) null key string"}));
    EXPECT_TRUE(broker.violations().empty());
}

// Each property of every class is found by its name in any case: set again,
// it keeps its place and first spelling and takes the new value, in an
// instance the provider made, one the broker handed in, and one whose path
// now names another class (whose properties it is then checked against).
TEST_F(StrictBroker, APropertySetAgainKeepsItsPlaceAndTakesTheNewValue)
{
    {
        RequestScope scope(&broker);
        for (const auto& entry : broker.internals().classes) {
            const ClassDef& c = entry.second;
            CMPIInstance* ci = instance(c.name.c_str());
            ASSERT_NE(ci, nullptr) << c.name;
            for (const FeatureDef& f : c.props) {
                std::string upper = f.name, lowered = lower(f.name);
                for (char& ch : upper)
                    ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
                for (const std::string& name : {upper, lowered})
                    EXPECT_EQ(ci->ft->setProperty(ci, name.c_str(), nullptr, f.type).rc, CMPI_RC_OK)
                        << c.name << "." << name;
                for (const std::string& other : {f.name + "s", f.name.substr(1), "X" + f.name.substr(1)}) {
                    if (!findFeature(c.props, other.c_str())) {
                        EXPECT_EQ(ci->ft->setProperty(ci, other.c_str(), nullptr, f.type).rc,
                                  CMPI_RC_ERR_NO_SUCH_PROPERTY)
                            << c.name << "." << other;
                    }
                }
            }
            EXPECT_EQ(ci->ft->getPropertyCount(ci, nullptr), c.props.size()) << c.name;
        }
    }

    broker.internals().mis[{"test_widget", static_cast<int>(MIKind::Instance)}] = &fakeInstanceMI;
    // Sets Caption (as "CAPTION") and Count on the instance, then the same
    // as TEST_Gadget: Count is not one of its properties, Weight is.
    std::vector<std::string> got;
    auto setAll = [&](CMPIInstance* ci) {
        CMPIValue n;
        n.uint32 = 7;
        got = {std::to_string(ci->ft->setProperty(ci, "CAPTION", chars("new"), CMPI_chars).rc),
               std::to_string(ci->ft->setProperty(ci, "count", &n, CMPI_uint32).rc), propertiesText(ci)};
        CMPIObjectPath* gadget = mb()->eft->newObjectPath(mb(), NS, "TEST_Gadget", nullptr);
        CMPIValue w;
        w.real64 = 2.5;
        got.push_back(std::to_string(ci->ft->setObjectPath(ci, gadget).rc));
        got.push_back(std::to_string(ci->ft->setProperty(ci, "Count", &n, CMPI_uint32).rc));
        got.push_back(std::to_string(ci->ft->setProperty(ci, "caption", chars("newer"), CMPI_chars).rc));
        got.push_back(std::to_string(ci->ft->setProperty(ci, "WEIGHT", &w, CMPI_real64).rc));
        got.push_back(propertiesText(ci));
    };
    Inst handed;
    handed.path = {NS, "TEST_Widget", {{"Name", Value::string("w1")}}};
    handed.props = {{"Caption", Value::string("old")}, {"Name", Value::string("w1")}};
    g_provide = [&](const CMPIResult*, const CMPIInstance* in) {
        if (in) {
            setAll(const_cast<CMPIInstance*>(in));
            return;
        }
        CMPIInstance* ci = mb()->eft->newInstance(mb(), path("TEST_Widget"), nullptr);
        ci->ft->setProperty(ci, "Caption", chars("old"), CMPI_chars);
        setAll(ci);
    };
    const std::string noSuchProperty = std::to_string(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    std::vector<Inst> out;
    ASSERT_TRUE(broker.enumerateInstances(NS, "TEST_Widget", out).ok());
    EXPECT_EQ(got, (std::vector<std::string>{"0", "0", "Caption=new count=7", "0", noSuchProperty, "0", "0",
                                             "Caption=newer count=7 WEIGHT=2.5"}));
    ASSERT_TRUE(broker.modifyInstance(handed).ok());
    EXPECT_EQ(got, (std::vector<std::string>{"0", "0", "Caption=new Name=w1 count=7", "0", noSuchProperty, "0", "0",
                                             "Caption=newer Name=w1 count=7 WEIGHT=2.5"}));
    EXPECT_TRUE(broker.violations().empty());
}

// An instance handed to returnInstance is the result's as it was then,
// whatever the provider does with it afterwards: it returns it again,
// releases it, keeps a clone of it past the request (which is the
// provider's to change again once the result is written out).
TEST_F(StrictBroker, AReturnedInstanceIsTheResultsAsItWasReturned)
{
    broker.internals().mis[{"test_widget", static_cast<int>(MIKind::Instance)}] = &fakeInstanceMI;
    auto caption = [](CMPIInstance* ci, const char* text) {
        ci->ft->setProperty(ci, "Caption", chars(text), CMPI_chars);
    };
    auto named = [&](const char* name) {
        CMPIObjectPath* op = path("TEST_Widget");
        op->ft->addKey(op, "Name", chars(name), CMPI_chars);
        return op;
    };
    CMPIInstance* kept = nullptr;
    const struct {
        const char* what;
        std::function<void(const CMPIResult*, CMPIInstance*)> provide;
        std::vector<std::string> results;
    } cases[] = {
        {"returned", [](const CMPIResult* rs, CMPIInstance* ci) { rs->ft->returnInstance(rs, ci); }, {"w1 one"}},
        {"released after",
         [](const CMPIResult* rs, CMPIInstance* ci) {
             rs->ft->returnInstance(rs, ci);
             ci->ft->release(ci);
         },
         {"w1 one"}},
        {"returned again",
         [&](const CMPIResult* rs, CMPIInstance* ci) {
             rs->ft->returnInstance(rs, ci);
             rs->ft->returnInstance(rs, ci);
             rs->ft->returnInstance(rs, ci);
             ci->ft->release(ci);
         },
         {"w1 one", "w1 one", "w1 one"}},
        {"a clone kept",
         [&](const CMPIResult* rs, CMPIInstance* ci) {
             kept = ci->ft->clone(ci, nullptr);
             rs->ft->returnInstance(rs, kept);
             caption(ci, "two");
         },
         {"w1 one"}},
    };
    for (const auto& c : cases) {
        g_provide = [&](const CMPIResult* rs, const CMPIInstance*) {
            CMPIInstance* ci = mb()->eft->newInstance(mb(), named("w1"), nullptr);
            caption(ci, "one");
            c.provide(rs, ci);
        };
        std::vector<Inst> out;
        ASSERT_TRUE(broker.enumerateInstances(NS, "TEST_Widget", out).ok()) << c.what;
        std::vector<std::string> results;
        for (const Inst& i : out) {
            const Value* name = find(i.path.keys, "Name");
            const Value* text = i.prop("Caption");
            results.push_back((name ? name->text : "(no name)") + " " + (text ? text->text : "(no caption)"));
        }
        EXPECT_EQ(results, c.results) << c.what;
    }
    // The clone is the provider's again, as it was.
    ASSERT_NE(kept, nullptr);
    {
        RequestScope scope(&broker);
        EXPECT_EQ(propertiesText(kept), "Caption=one");
        EXPECT_EQ(kept->ft->setProperty(kept, "Caption", chars("two"), CMPI_chars).rc, CMPI_RC_OK);
    }
    EXPECT_EQ(kept->ft->release(kept).rc, CMPI_RC_OK);
    EXPECT_TRUE(broker.violations().empty());
}

// sfcb's start: until a while after the last activateFilter or
// enableIndications returned, a delivery blocks (for good in sfcb; here for
// the hang given) holding the process's up-calls, and is noted; once the
// server has started, deliveries go at once. The window is one that no load
// outlasts, ended by the test, so that the first delivery falls inside it
// however slowly the test runs.
TEST_F(StrictBroker, ADeliveryWhileTheServerStartsBlocksTheUpcallsBehindIt)
{
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    const milliseconds window(std::chrono::hours(1)), hang(400);
    broker.setUpcallInstances("root/zeqag", "TEST_Host", {});
    broker.startLikeSfcb(window, hang);
    ASSERT_TRUE(broker.activateFilter(NS, "TEST_Alert").ok());

    CMPIContext* prepared = nullptr;
    {
        RequestScope scope(&broker);
        prepared = mb()->bft->prepareAttachThread(mb(), scope.ctx());
    }
    ASSERT_NE(prepared, nullptr);
    // How long a delivery from an attached thread took.
    auto deliver = [&] {
        const Clock::time_point start = Clock::now();
        std::thread([&] {
            mb()->bft->attachThread(mb(), prepared);
            mb()->bft->deliverIndication(mb(), prepared, NS, instance("TEST_Alert"));
            mb()->bft->detachThread(mb(), prepared);
        }).join();
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    };
    Clock::time_point upcallStarted, upcallEnded;
    std::thread client([&] {
        // The delivery is noted as it starts to block: an up-call from then
        // on waits behind it (30 s at most for the note: a guard).
        const Clock::time_point giveUp = Clock::now() + testsupport::hangLimit(std::chrono::seconds(30));
        while (broker.violations().empty() && Clock::now() < giveUp)
            std::this_thread::sleep_for(milliseconds(1));
        RequestScope scope(&broker);
        upcallStarted = Clock::now();
        mb()->bft->enumerateInstances(mb(), scope.ctx(),
                                      mb()->eft->newObjectPath(mb(), "root/zeqag", "TEST_Host", nullptr), nullptr,
                                      nullptr);
        upcallEnded = Clock::now();
    });
    EXPECT_GE(deliver(), hang);
    client.join();
    ASSERT_EQ(broker.deliveries().size(), 1u);
    // The up-call that came while the delivery was blocked ended after it
    // (the broker takes the delivery's time as it lets it go).
    if (upcallStarted < broker.deliveries()[0].at) {
        EXPECT_GE(upcallEnded, broker.deliveries()[0].at) << "the up-call did not wait behind the blocked delivery";
    }
    ASSERT_EQ(broker.violations().size(), 1u);
    EXPECT_NE(broker.violations()[0].find("still starting"), std::string::npos) << broker.violations()[0];

    // Started: no block (a blocked delivery is noted), nothing noted.
    broker.endStart();
    RequestScope scope(&broker);
    prepared = mb()->bft->prepareAttachThread(mb(), scope.ctx());
    deliver();
    EXPECT_EQ(broker.violations().size(), 1u);
    EXPECT_EQ(broker.deliveries().size(), 2u);
}

// sfcb's stop loop: a delivery made while it runs blocks until it ends and
// then fails, as every later one does (the server has stopped). An
// attachThread asked to fail fails.
TEST_F(StrictBroker, ADeliveryDuringTheStopLoopBlocksUntilItEndsAndFails)
{
    ASSERT_TRUE(broker.activateFilter(NS, "TEST_Alert").ok());
    CMPIContext* prepared = nullptr;
    {
        RequestScope scope(&broker);
        prepared = mb()->bft->prepareAttachThread(mb(), scope.ctx());
    }
    broker.beginStop();
    CMPIrc first = CMPI_RC_OK, later = CMPI_RC_OK;
    std::thread delivering([&] {
        mb()->bft->attachThread(mb(), prepared);
        first = mb()->bft->deliverIndication(mb(), prepared, NS, instance("TEST_Alert")).rc;
        later = mb()->bft->deliverIndication(mb(), prepared, NS, instance("TEST_Alert")).rc;
        mb()->bft->detachThread(mb(), prepared);
    });
    // A minute: a guard against a hang.
    EXPECT_TRUE(broker.waitForDeliveriesBlockedByStop(1, testsupport::hangLimit(std::chrono::minutes(1))));
    broker.endStop();
    delivering.join();
    EXPECT_EQ(first, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(later, CMPI_RC_ERR_FAILED);
    EXPECT_TRUE(broker.deliveries().empty());

    broker.failAttach(1);
    {
        RequestScope scope(&broker);
        prepared = mb()->bft->prepareAttachThread(mb(), scope.ctx());
    }
    CMPIrc attached = CMPI_RC_OK;
    std::thread([&] { attached = mb()->bft->attachThread(mb(), prepared).rc; }).join();
    EXPECT_EQ(attached, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(broker.attachFailuresLeft(), 0);
    EXPECT_TRUE(broker.violations().empty());
}

// What a provider hands to a result (an instance or path returned, what
// returnData hands over) is the result's until it is written out: every way
// of changing it, whatever the class, is noted and refused, and the result
// has it as it was handed over.
TEST_F(StrictBroker, WhatWasHandedToAResultCannotBeChanged)
{
    broker.internals().mis[{"test_widget", static_cast<int>(MIKind::Instance)}] = &fakeInstanceMI;
    broker.internals().mis[{"test_nothing", static_cast<int>(MIKind::Method)}] = &fakeMethodMI;
    // TEST_Widget w1, or (`cls`) the same named as another class.
    auto widgetPath = [&](const char* cls = "TEST_Widget") {
        CMPIObjectPath* op = path(cls);
        op->ft->addKey(op, "Name", chars("w1"), CMPI_chars);
        return op;
    };
    // What a case hands to the result, through which request.
    enum Handed { INSTANCE, INSTANCE_OF_AN_UNKNOWN_CLASS, PATH, ARRAY_DATA, PATH_DATA };
    auto handOver = [&](const CMPIResult* rs, Handed handed) -> void* {
        CMPIValue v;
        if (handed == INSTANCE || handed == INSTANCE_OF_AN_UNKNOWN_CLASS) {
            CMPIInstance* ci = mb()->eft->newInstance(mb(), widgetPath(), nullptr);
            ci->ft->setProperty(ci, "Caption", chars("one"), CMPI_chars);
            // A class the broker does not know, whose properties it does not check.
            if (handed == INSTANCE_OF_AN_UNKNOWN_CLASS)
                ci->ft->setObjectPath(ci, widgetPath("TEST_Nothing"));
            rs->ft->returnInstance(rs, ci);
            return ci;
        }
        if (handed == PATH) {
            CMPIObjectPath* op = widgetPath();
            rs->ft->returnObjectPath(rs, op);
            return op;
        }
        if (handed == PATH_DATA) {
            v.ref = widgetPath();
            rs->ft->returnData(rs, &v, CMPI_ref);
            return v.ref;
        }
        v.string = string("one");
        v.array = array(CMPI_string, CMPI_string, v);
        rs->ft->returnData(rs, &v, CMPI_stringA);
        return v.array;
    };
    auto other = [&] { return mb()->eft->newObjectPath(mb(), "root/other", "TEST_Widget", nullptr); };
    auto asInstance = [](void* o) { return static_cast<CMPIInstance*>(o); };
    auto asPath = [](void* o) { return static_cast<CMPIObjectPath*>(o); };
    auto setCaption = [&](void* o) {
        return asInstance(o)->ft->setProperty(asInstance(o), "Caption", chars("two"), CMPI_chars).rc;
    };
    const struct {
        const char* call;
        Handed handed;
        // Changes what was handed over; the change's status.
        std::function<CMPIrc(void*)> change;
    } cases[] = {
        {"setProperty", INSTANCE, setCaption},
        {"setProperty", INSTANCE_OF_AN_UNKNOWN_CLASS, setCaption},
        {"setPropertyWithOrigin", INSTANCE,
         [&](void* o) {
             return asInstance(o)
                 ->ft->setPropertyWithOrigin(asInstance(o), "Caption", chars("two"), CMPI_chars, "TEST_Widget")
                 .rc;
         }},
        {"setObjectPath", INSTANCE,
         [&](void* o) { return asInstance(o)->ft->setObjectPath(asInstance(o), widgetPath("TEST_Gadget")).rc; }},
        {"addKey", PATH, [&](void* o) { return asPath(o)->ft->addKey(asPath(o), "Name", chars("w2"), CMPI_chars).rc; }},
        {"setNameSpace", PATH, [&](void* o) { return asPath(o)->ft->setNameSpace(asPath(o), "root/other").rc; }},
        {"setHostname", PATH, [&](void* o) { return asPath(o)->ft->setHostname(asPath(o), "elsewhere").rc; }},
        {"setClassName", PATH, [&](void* o) { return asPath(o)->ft->setClassName(asPath(o), "TEST_Gadget").rc; }},
        {"setNameSpaceFromObjectPath", PATH,
         [&](void* o) { return asPath(o)->ft->setNameSpaceFromObjectPath(asPath(o), other()).rc; }},
        {"setHostAndNameSpaceFromObjectPath", PATH,
         [&](void* o) { return asPath(o)->ft->setHostAndNameSpaceFromObjectPath(asPath(o), other()).rc; }},
        {"addKey", PATH_DATA,
         [&](void* o) { return asPath(o)->ft->addKey(asPath(o), "Name", chars("w2"), CMPI_chars).rc; }},
        {"setElementAt", ARRAY_DATA,
         [&](void* o) {
             CMPIArray* a = static_cast<CMPIArray*>(o);
             CMPIValue two;
             two.string = string("two");
             return a->ft->setElementAt(a, 0, &two, CMPI_string).rc;
         }},
    };
    // The result of a request to the fake MIs as text.
    auto resultText = [&](Handed handed) {
        std::string text;
        if (handed == INSTANCE || handed == INSTANCE_OF_AN_UNKNOWN_CLASS) {
            std::vector<Inst> out;
            EXPECT_TRUE(broker.enumerateInstances(NS, "TEST_Widget", out).ok());
            for (const Inst& i : out)
                text += i.path.text() + " " + mofText(i);
        } else if (handed == PATH) {
            std::vector<Path> out;
            EXPECT_TRUE(broker.enumerateInstanceNames(NS, "TEST_Widget", out).ok());
            for (const Path& p : out)
                text += p.text() + "\n";
        } else {
            Named out;
            Value ret;
            EXPECT_TRUE(broker.invokeMethod({NS, "TEST_Nothing", {}}, "Hand", {}, out, ret).ok());
            text = valueText(ret);
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " of what was handed over as " + std::to_string(c.handed));
        CMPIrc rc = CMPI_RC_OK;
        g_provide = [&](const CMPIResult* rs, const CMPIInstance*) { handOver(rs, c.handed); };
        const std::string handed = resultText(c.handed);
        ASSERT_FALSE(handed.empty());
        ASSERT_TRUE(broker.violations().empty());
        g_provide = [&](const CMPIResult* rs, const CMPIInstance*) { rc = c.change(handOver(rs, c.handed)); };
        EXPECT_EQ(resultText(c.handed), handed);
        EXPECT_EQ(rc, CMPI_RC_ERR_FAILED) << rcName(rc);
        const char* type = c.handed == ARRAY_DATA ? "CMPIArray"
                           : c.handed == PATH || c.handed == PATH_DATA ? "CMPIObjectPath"
                                                                       : "CMPIInstance";
        EXPECT_EQ(broker.violations(), std::vector<std::string>{std::string("a provider changed a ") + type + " (" +
                                                                c.call + ") it had handed to a result"});
        broker.internals().violations.clear();
    }
}

// A module path that does not lead to a regular file is refused at once and
// never opened: a FIFO (the loader's open would wait for ever on one without
// a writer), a link to one, a folder. Each load runs in a child that must end
// within a generous limit, so that one that waits fails the test instead of
// hanging it.
TEST(BrokerModule, APathThatIsNotARegularFileIsRefusedUnopened)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("fifo", "to-fifo"), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    const struct {
        const char* path;
        const char* watched;
        const char* reason;
    } cases[] = {
        {"./fifo", "fifo", "not a regular file (a FIFO)"},
        {"./to-fifo", "fifo", "not a regular file (a FIFO)"},
        {"./folder", "folder", "not a regular file (a folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::OpenWatch watch(c.watched);
        ASSERT_TRUE(watch.watching());
        const testsupport::BoundedRun run = testsupport::runBounded(
            [&] {
                Broker broker;
                std::string error;
                const bool refused = !broker.loadModule(c.path, &error) && error == c.reason;
                if (!refused)
                    fprintf(stderr, "loadModule said: %s\n", error.c_str());
                return refused;
            },
            1, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << (run.status == -1 ? "the load waited until it was stopped" : run.errors);
        EXPECT_FALSE(watch.opened());
    }
}
