// The CMPI adapter through the test broker: the test module is loaded by its
// factory names and driven through CMPI alone, as a CIM server would.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cimple/Provider.h>

#include "Broker.h"
#include "HoldOffSequences.h"
#include "ImmediateDeliveries.h"
#include "IndicationCounts.h"
#include "StopWithADeliveryUnderWay.h"
#include "support/ForkWhileHeld.h"
#include "support/Sanitizers.h"
#include "support/TestUtil.h"

using namespace cimbroker;

namespace {

const char* const NS = "root/test";

Value S(const std::string& s) { return Value::string(s); }

Path widgetPath(const std::string& name)
{
    return {NS, "TEST_Widget", {{"CreationClassName", S("TEST_Widget")}, {"Name", S(name)}}};
}

Path gadgetPath(const std::string& name, Value slot)
{
    return {NS, "TEST_Gadget", {{"CreationClassName", S("TEST_Gadget")}, {"Name", S(name)}, {"Slot", slot}}};
}

Path gadgetPath(const std::string& name, unsigned slot) { return gadgetPath(name, Value::uint(CMPI_uint32, slot)); }

Path linkPath(const Path& owner, const Path& part)
{
    return {NS, "TEST_Link", {{"Owner", Value::reference(owner)}, {"Part", Value::reference(part)}}};
}

std::string text(const Value* v) { return v ? valueText(*v) : "(absent)"; }

class CimpleAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        broker.reset(new Broker());
        std::string error;
        ASSERT_TRUE(broker->loadModule(CIMPLE_TEST_MODULE, &error)) << error;
    }
    void TearDown() override
    {
        // The knobs a test set go back to their defaults.
        knob("Link.holds", 0);
        knob("Module.holds", 0);
        knob("Link.unloadFailures", 0);
        knob("Alert.count", 3);
        knob("Alert.loadBlocks", 0);
        knob("Module.blocks", 0);
        // Cleans up every MI, then looks for misuse of the broker; every
        // indication handed over is delivered or dropped, each drop counted
        // once its line was written.
        broker->cleanupAll();
        for (const std::string& v : broker->violations())
            ADD_FAILURE() << v;
        EXPECT_EQ(counts.settle(), "");
        EXPECT_EQ(stat("Alert.droppedCountedBeforeTheirLine"), 0u) << "drops counted before their line was written";
        knob("Alert.droppedCountedBeforeTheirLine", 0);
        // The module is closed, as a server closes it once its providers are
        // unloaded: this test's handle on it goes, so that a later test's
        // unload unloads it unless the framework keeps it.
        broker->cleanupAll();
        if (broker->hasFactory("TEST_Widget", MIKind::Method)) {
            std::string error;
            EXPECT_TRUE(broker->unloadModule(CIMPLE_TEST_MODULE, &error)) << error;
        }
        broker.reset();
    }

    Status invoke(const Path& path, const std::string& method, const Named& in, Value* ret = nullptr,
                  Named* out = nullptr)
    {
        Named outArgs;
        Value value;
        Status st = broker->invokeMethod(path, method, in, out ? *out : outArgs, ret ? *ret : value);
        return st;
    }

    // Sets a knob of the module (test_module_set).
    static void knob(const char* name, int value)
    {
        void* module = dlopen(CIMPLE_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr);
        auto set = reinterpret_cast<bool (*)(const char*, int)>(dlsym(module, "test_module_set"));
        EXPECT_TRUE(set && set(name, value)) << name;
        dlclose(module);
    }

    // The weights of the links that refer to the widget w1.
    std::vector<std::string> weightsOfW1()
    {
        std::vector<Inst> refs;
        EXPECT_TRUE(broker->references("TEST_Link", widgetPath("w1"), nullptr, nullptr, refs).ok());
        std::vector<std::string> weights;
        for (const Inst& r : refs)
            weights.push_back(text(r.prop("Weight")));
        return weights;
    }

    // The links provider, loaded loads times before the test and once more
    // since, still serves its links with their data.
    void expectStillServing(unsigned long long loads)
    {
        std::vector<Inst> links;
        EXPECT_TRUE(broker->enumerateInstances(NS, "TEST_Link", links).ok());
        EXPECT_EQ(links.size(), 3u);
        EXPECT_EQ(weightsOfW1(), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(stat("Link.loads"), loads + 1);
    }

    // A counter of the module, through TEST_Widget.Stats.
    unsigned long long stat(const std::string& counter)
    {
        Value ret;
        Status st = invoke(widgetPath("any"), "Stats", {{"Counter", S(counter)}}, &ret);
        EXPECT_TRUE(st.ok()) << st.msg;
        return ret.null ? ~0ull : ret.scalar.uint64;
    }

    // Indications go at once unless a test plays the server's start.
    cimpletest::ImmediateDeliveries deliveries;
    cimpletest::IndicationCounts counts;
    std::unique_ptr<Broker> broker;
};

} // namespace

// Every property in the class's order, each type converted, strings escaped,
// a null property as NULL; names and a property list.
TEST_F(CimpleAdapter, EnumeratesInstancesInClassOrder)
{
    std::vector<Inst> widgets;
    ASSERT_TRUE(broker->enumerateInstances(NS, "TEST_Widget", widgets).ok());
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(mofText(widgets[0]), R"(instance of TEST_Widget
{
    Caption = "first widget";
    CreationClassName = "TEST_Widget";
    Name = "w1";
    Status = {2};
    Count = 7;
    Offset = -5;
    Enabled = true;
    Ratio = 0.5;
    Letter = 'A';
    Installed = "20090314150926.535897+060";
    Labels = {"alpha", "beta"};
    Times = {"00000000000500.000000:000"};
    Bytes = {1, 255};
};
)");
    EXPECT_EQ(widgets[0].path, widgetPath("w1"));
    // Created without defaults: zero values, not null.
    EXPECT_EQ(text(widgets[1].prop("Caption")), "\"\"");
    EXPECT_EQ(text(widgets[1].prop("Installed")), "\"00000000000000.000000:000\"");
    EXPECT_EQ(text(widgets[1].prop("Labels")), "{}");
    EXPECT_EQ(text(widgets[2].prop("Caption")), "NULL");
    EXPECT_EQ(text(widgets[2].prop("Labels")), "NULL");

    std::vector<Path> names;
    ASSERT_TRUE(broker->enumerateInstanceNames(NS, "TEST_Widget", names).ok());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1].text(), R"(root/test:TEST_Widget.CreationClassName="TEST_Widget",Name="quote\"back\\slash")");

    std::vector<std::string> props = {"count"};
    ASSERT_TRUE(broker->enumerateInstances(NS, "TEST_Widget", widgets, &props).ok());
    ASSERT_EQ(widgets[0].props.size(), 3u);
    EXPECT_EQ(widgets[0].props[0].first + widgets[0].props[1].first + widgets[0].props[2].first,
              "CreationClassNameNameCount");
}

// Text in each place a provider hands it over: a property, a key, the
// elements of a string array, an output argument. The broker takes it as a
// CIM server does and holds the provider's very bytes, as CMPI_string.
TEST_F(CimpleAdapter, TextReachesTheBrokerByteForByte)
{
    const std::string note = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x98\x83, a note longer than a pointer";
    std::vector<Inst> widgets;
    ASSERT_TRUE(broker->enumerateInstances(NS, "TEST_Widget", widgets).ok());
    ASSERT_EQ(widgets.size(), 3u);
    const Value* labels = widgets[0].prop("Labels");
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->type, CMPI_stringA);
    ASSERT_EQ(labels->elements.size(), 2u);
    Inst got;
    ASSERT_TRUE(broker->getInstance(widgetPath("quote\"back\\slash"), got).ok());
    Named out;
    Value ret;
    ASSERT_TRUE(invoke(widgetPath("w1"), "Poke", {{"Times", Value::uint(CMPI_uint16, 2)}, {"Note", S(note)}}, &ret,
                       &out)
                    .ok());
    const struct {
        const char* what;
        const Value* value;
        std::string bytes;
    } cases[] = {
        {"property", widgets[0].prop("Caption"), "first widget"},
        {"key of an enumerated path", find(widgets[1].path.keys, "Name"), "quote\"back\\slash"},
        {"key of a gotten path", find(got.path.keys, "Name"), "quote\"back\\slash"},
        {"array element", &labels->elements[0], "alpha"},
        {"array element", &labels->elements[1], "beta"},
        {"output argument", find(out, "Note"), note + "!!"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.value, nullptr) << c.what;
        EXPECT_EQ(c.value->type, CMPI_string) << c.what;
        EXPECT_EQ(c.value->text, c.bytes) << c.what;
    }
}

// Provider status codes as CMPI return codes; what the broker refuses, as
// a CIM status code a client knows.
TEST_F(CimpleAdapter, StatusMapping)
{
    auto create = [&](long long code) {
        Inst w;
        w.path = widgetPath("new");
        w.props = w.path.keys;
        w.props.emplace_back("Offset", Value::sint(CMPI_sint64, code));
        Path created;
        return broker->createInstance(w, created).rc;
    };
    auto poke = [&](const std::string& widget) { return invoke(widgetPath(widget), "Poke", {}).rc; };
    // A code no client knows would be noted as a violation by the broker.
    auto refused = [&](CMPIrc rc) {
        broker->refuseResults(rc);
        std::vector<Inst> widgets;
        const CMPIrc answer = broker->enumerateInstances(NS, "TEST_Widget", widgets).rc;
        broker->refuseResults(CMPI_RC_OK);
        return answer;
    };
    Inst mistyped;
    mistyped.path = widgetPath("new");
    mistyped.props = mistyped.path.keys;
    mistyped.props.emplace_back("Offset", S("x"));
    Path created;
    Inst w1;
    w1.path = widgetPath("w1");
    const struct {
        const char* what;
        CMPIrc rc;
        CMPIrc expected;
    } cases[] = {
        {"create 0", create(0), CMPI_RC_OK},
        {"create 60", create(60), CMPI_RC_ERR_NOT_FOUND},
        {"create 81", create(81), CMPI_RC_ERR_NOT_SUPPORTED},
        {"create 91", create(91), CMPI_RC_ERR_NOT_SUPPORTED},
        {"create 101", create(101), CMPI_RC_ERR_NOT_SUPPORTED},
        {"create 131", create(131), CMPI_RC_ERR_NOT_SUPPORTED},
        {"create 130", create(130), CMPI_RC_ERR_FAILED},
        {"create -1", create(-1), CMPI_RC_ERR_FAILED},
        {"create 12345", create(12345), CMPI_RC_ERR_FAILED},
        {"delete (91)", broker->deleteInstance(widgetPath("w1")).rc, CMPI_RC_ERR_NOT_SUPPORTED},
        {"modify (101)", broker->modifyInstance(w1).rc, CMPI_RC_ERR_NOT_SUPPORTED},
        {"method failed (130)", poke("fail"), CMPI_RC_ERR_FAILED},
        {"method unsupported (131)", poke("unsupported"), CMPI_RC_ERR_NOT_SUPPORTED},
        {"method unknown", invoke(widgetPath("w1"), "Prod", {}).rc, CMPI_RC_ERR_METHOD_NOT_FOUND},
        {"create, a property of another type", broker->createInstance(mistyped, created).rc,
         CMPI_RC_ERR_INVALID_PARAMETER},
        {"result refused as a type mismatch", refused(CMPI_RC_ERR_TYPE_MISMATCH), CMPI_RC_ERR_TYPE_MISMATCH},
        {"result refused with CMPI's own code", refused(CMPI_RC_ERR_INVALID_DATA_TYPE), CMPI_RC_ERR_FAILED},
        {"query", [&] {
             std::vector<Inst> out;
             return broker->execQuery(NS, "TEST_Widget", "SELECT * FROM TEST_Widget", out).rc;
         }(),
         CMPI_RC_ERR_NOT_SUPPORTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.expected) << c.what << ": " << rcName(c.rc);
}

// A failure carries the message its provider set, cut at a character
// before 256 bytes; one set by an earlier call that succeeded is forgotten.
TEST_F(CimpleAdapter, AFailureSaysTheProvidersMessage)
{
    auto poke = [&](const std::string& widget, const std::string& note) {
        return invoke(widgetPath(widget), "Poke", {{"Note", S(note)}});
    };
    EXPECT_EQ(poke("fail", "say:the widget is worn out").msg, "the widget is worn out");
    EXPECT_TRUE(poke("w1", "say:not this one").ok());
    EXPECT_EQ(poke("fail", "").msg, "Poke of TEST_Widget: provider status 130");
    // 254 bytes and a character of two: the character does not fit.
    const std::string longer = std::string(254, 'x') + "\xc3\xa9";
    EXPECT_EQ(poke("fail", "say:" + longer).msg, std::string(254, 'x'));
}

// Gets answered by the provider, served from the enumeration (61), and
// refused for paths that name no instance of the class.
TEST_F(CimpleAdapter, GetInstance)
{
    Path noName = widgetPath("w1");
    noName.keys.pop_back();
    Path numericName = widgetPath("w1");
    numericName.keys[1].second = Value::uint(CMPI_uint32, 1);
    const struct {
        const char* what;
        Path path;
        CMPIrc rc;
        const char* name;
    } cases[] = {
        {"provider finds", widgetPath("w1"), CMPI_RC_OK, "w1"},
        {"provider finds an escaped name", widgetPath("quote\"back\\slash"), CMPI_RC_OK, "quote\"back\\slash"},
        {"provider does not find", widgetPath("w9"), CMPI_RC_ERR_NOT_FOUND, nullptr},
        {"61, found", gadgetPath("g2", 2), CMPI_RC_OK, "g2"},
        {"61, key text converted", gadgetPath("g2", S("2")), CMPI_RC_OK, "g2"},
        {"61, not found", gadgetPath("g2", 1), CMPI_RC_ERR_NOT_FOUND, nullptr},
        {"61, key out of range", gadgetPath("g2", Value::sint(CMPI_sint64, -1)), CMPI_RC_ERR_INVALID_PARAMETER,
         nullptr},
        {"key missing", noName, CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"empty key, handed in null", widgetPath(""), CMPI_RC_ERR_NOT_FOUND, nullptr},
        {"empty key of an end, handed in null", linkPath(widgetPath(""), gadgetPath("g2", 2)), CMPI_RC_ERR_NOT_FOUND,
         nullptr},
        {"key of another type", numericName, CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"linked pair", linkPath(widgetPath("w1"), gadgetPath("g2", 2)), CMPI_RC_OK, nullptr},
        {"both ends exist, not linked", linkPath(widgetPath("quote\"back\\slash"), gadgetPath("g2", 2)),
         CMPI_RC_ERR_NOT_FOUND, nullptr},
        {"an end of another class", linkPath(gadgetPath("g1", 1), gadgetPath("g2", 2)), CMPI_RC_ERR_INVALID_PARAMETER,
         nullptr},
    };
    for (const auto& c : cases) {
        Inst got;
        Status st = broker->getInstance(c.path, got);
        EXPECT_EQ(st.rc, c.rc) << c.what << ": " << st.msg;
        if (st.ok() && c.name) {
            EXPECT_EQ(text(got.prop("Name")), valueText(S(c.name))) << c.what;
        }
        if (st.ok()) {
            EXPECT_EQ(got.path.cls, c.path.cls) << c.what;
        }
    }
}

// Associators and references, which the association provider leaves to the
// framework, from its instances w1-g1 (weight 1), w1-g2 (2), w2-g1 (3).
TEST_F(CimpleAdapter, AssociationTraversalWithFilters)
{
    const Path w1 = widgetPath("w1"), w2 = widgetPath("quote\"back\\slash"), g1 = gadgetPath("g1", 1);
    enum Op { ASSOC, ASSOC_NAMES, REFS, REF_NAMES };
    const struct {
        const char* what;
        Op op;
        Path source;
        const char* assocClass;
        const char* resultClass;
        const char* role;
        const char* resultRole;
        std::vector<std::string> expected; // Names of associators, Weights of references
    } cases[] = {
        {"associators of w1", ASSOC, w1, nullptr, nullptr, nullptr, nullptr, {"\"g1\"", "\"g2\""}},
        {"associators of g1", ASSOC, g1, nullptr, nullptr, nullptr, nullptr, {"\"w1\"", valueText(S(w2.keys[1].second.text))}},
        {"role Owner", ASSOC, w1, nullptr, nullptr, "owner", nullptr, {"\"g1\"", "\"g2\""}},
        {"role Part", ASSOC, w1, nullptr, nullptr, "Part", nullptr, {}},
        {"result role Owner", ASSOC, g1, nullptr, nullptr, nullptr, "Owner", {"\"w1\"", valueText(S(w2.keys[1].second.text))}},
        {"result role Part", ASSOC, g1, nullptr, nullptr, nullptr, "Part", {}},
        {"result class", ASSOC, w1, nullptr, "TEST_Gadget", nullptr, nullptr, {"\"g1\"", "\"g2\""}},
        {"result superclass", ASSOC, w1, nullptr, "TEST_Element", nullptr, nullptr, {"\"g1\"", "\"g2\""}},
        {"result class unrelated", ASSOC, w1, nullptr, "TEST_Widget", nullptr, nullptr, {}},
        {"association class", ASSOC, w1, "TEST_Link", nullptr, nullptr, nullptr, {"\"g1\"", "\"g2\""}},
        {"association subclass", ASSOC, w1, "TEST_SpecialLink", nullptr, nullptr, nullptr, {}},
        {"associator names of w2", ASSOC_NAMES, w2, nullptr, nullptr, nullptr, nullptr, {g1.text()}},
        {"references of g1", REFS, g1, nullptr, nullptr, nullptr, nullptr, {"1", "3"}},
        {"references, role Part", REFS, g1, nullptr, nullptr, "Part", nullptr, {"1", "3"}},
        {"references, role Owner", REFS, g1, nullptr, nullptr, "Owner", nullptr, {}},
        {"references, result class", REFS, w1, nullptr, "TEST_Link", nullptr, nullptr, {"1", "2"}},
        {"references, result class unrelated", REFS, w1, nullptr, "TEST_Alert", nullptr, nullptr, {}},
        {"reference names of w2", REF_NAMES, w2, nullptr, nullptr, nullptr, nullptr, {linkPath(w2, g1).text()}},
        {"a class the module does not know", ASSOC, {NS, "TEST_Nothing", {}}, nullptr, nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        Status st;
        std::vector<Inst> insts;
        std::vector<Path> paths;
        switch (c.op) {
        case ASSOC:
            st = broker->associators("TEST_Link", c.source, c.assocClass, c.resultClass, c.role, c.resultRole, insts);
            for (const Inst& i : insts)
                got.push_back(text(i.prop("Name")));
            break;
        case ASSOC_NAMES:
            st = broker->associatorNames("TEST_Link", c.source, c.assocClass, c.resultClass, c.role, c.resultRole,
                                         paths);
            break;
        case REFS:
            st = broker->references("TEST_Link", c.source, c.resultClass, c.role, insts);
            for (const Inst& i : insts)
                got.push_back(text(i.prop("Weight")));
            break;
        case REF_NAMES:
            st = broker->referenceNames("TEST_Link", c.source, c.resultClass, c.role, paths);
            break;
        }
        for (const Path& p : paths)
            got.push_back(p.text());
        EXPECT_TRUE(st.ok()) << c.what << ": " << rcName(st.rc) << " " << st.msg;
        std::sort(got.begin(), got.end());
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.what;
    }
    std::vector<Inst> insts;
    Path keyless = w1;
    keyless.keys.clear();
    EXPECT_EQ(broker->associators("TEST_Link", keyless, nullptr, nullptr, nullptr, nullptr, insts).rc,
              CMPI_RC_ERR_INVALID_PARAMETER);
}

// In and out parameters, references among them; the name matched without
// regard to case; arguments that do not fit.
TEST_F(CimpleAdapter, InvokesMethods)
{
    const Named in = {{"Times", Value::uint(CMPI_uint16, 3)},
                      {"Target", Value::reference(gadgetPath("g1", 1))},
                      {"Note", S("hi")}};
    for (const char* name : {"Poke", "poke", "POKE"}) {
        Named out;
        Value ret;
        Status st = invoke(widgetPath("w1"), name, in, &ret, &out);
        ASSERT_TRUE(st.ok()) << name << ": " << st.msg;
        EXPECT_EQ(valueText(ret), "30") << name;
        EXPECT_EQ(ret.type, CMPI_uint32);
        EXPECT_EQ(text(find(out, "Note")), "\"hi!!!\"");
        EXPECT_EQ(text(find(out, "Codes")), "{3, 6}");
        ASSERT_NE(find(out, "Made"), nullptr);
        EXPECT_EQ(*find(out, "Made")->ref, gadgetPath("g1", 2));
        EXPECT_EQ(out.size(), 3u);
    }
    const struct {
        const char* what;
        Named in;
        CMPIrc rc;
        const char* ret;
    } cases[] = {
        {"no arguments", {}, CMPI_RC_OK, "0"},
        {"number as text", {{"Times", S("2")}}, CMPI_RC_OK, "20"},
        {"unknown argument ignored", {{"Loudness", S("x")}}, CMPI_RC_OK, "0"},
        {"number that is no number", {{"Times", S("x")}}, CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"number out of range", {{"Times", Value::uint(CMPI_uint32, 70000)}}, CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"reference to another class", {{"Target", Value::reference(widgetPath("w1"))}}, CMPI_RC_ERR_INVALID_PARAMETER,
         nullptr},
        {"reference without keys", {{"Target", Value::reference(Path{NS, "TEST_Gadget", {}})}},
         CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"reference to a class the module lacks",
         {{"Target", Value::reference(Path{NS, "TEST_Nothing", {{"Name", S("g1")}}})}}, CMPI_RC_ERR_INVALID_PARAMETER,
         nullptr},
        {"array for a scalar", {{"Times", Value::array(CMPI_uint16, {Value::uint(CMPI_uint16, 1)})}},
         CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
        {"out parameter given is not read", {{"Codes", S("x")}}, CMPI_RC_OK, "0"},
    };
    for (const auto& c : cases) {
        Value ret;
        Status st = invoke(widgetPath("w1"), "Poke", c.in, &ret);
        EXPECT_EQ(st.rc, c.rc) << c.what << ": " << st.msg;
        if (c.ret) {
            EXPECT_EQ(valueText(ret), c.ret) << c.what;
        }
    }
    // On the class: a path without keys.
    EXPECT_TRUE(invoke(Path{NS, "TEST_Widget", {}}, "Poke", {}).ok());
}

// The instance, method and association MIs of one provider share one
// provider object: loaded by the first factory, unloaded by the last cleanup,
// after which the module's own step runs (CIMPLE_MODULE_UNLOADED).
TEST_F(CimpleAdapter, FactoriesShareOneProvider)
{
    const unsigned long long loads = stat("Link.loads"), unloads = stat("Link.unloads");
    const unsigned long long moduleSteps = stat("Module.unloads");
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Instance).ok());
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Method).ok());
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Association).ok());
    EXPECT_EQ(stat("Link.loads"), loads + 1);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Association).ok());
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Instance).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads);
    EXPECT_EQ(stat("Module.unloads"), moduleSteps);
    std::vector<Inst> links;
    EXPECT_TRUE(broker->enumerateInstances(NS, "TEST_Link", links).ok()); // loads the instance MI again
    EXPECT_EQ(stat("Link.loads"), loads + 1);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Method).ok());
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Instance).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads + 1);
    EXPECT_EQ(stat("Module.unloads"), moduleSteps + 1);
    EXPECT_TRUE(broker->loadMI("TEST_Link", MIKind::Association).ok());
    EXPECT_EQ(stat("Link.loads"), loads + 2);
}

// A server that finds a provider idle cleans each of its MIs up without
// terminating. While the provider holds its state every such cleanup answers
// CMPI_RC_DO_NOT_UNLOAD and changes nothing: no unload, and the MIs serve
// on. Once it holds nothing, idle cleanups unload it as terminating ones
// do; a terminating cleanup unloads it even while it holds.
TEST_F(CimpleAdapter, IdleCleanupKeepsAProviderThatHoldsItsState)
{
    const unsigned long long loads = stat("Link.loads"), unloads = stat("Link.unloads");
    const unsigned long long moduleSteps = stat("Module.unloads");
    const MIKind kinds[] = {MIKind::Instance, MIKind::Method, MIKind::Association};
    for (MIKind kind : kinds)
        ASSERT_TRUE(broker->loadMI("TEST_Link", kind).ok());
    knob("Link.holds", 1);
    for (int round = 0; round < 2; round++)
        for (MIKind kind : kinds)
            EXPECT_EQ(broker->cleanupMI("TEST_Link", kind).rc, CMPI_RC_DO_NOT_UNLOAD) << round;
    EXPECT_EQ(stat("Link.unloads"), unloads);
    EXPECT_EQ(stat("Module.unloads"), moduleSteps);
    expectStillServing(loads);

    knob("Link.holds", 0);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Association).ok());
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Instance).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Method).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads + 1);

    knob("Link.holds", 1);
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Instance).ok());
    EXPECT_EQ(stat("Link.loads"), loads + 2);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Instance, true).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads + 2);
    EXPECT_EQ(stat("Module.unloads"), moduleSteps + 2);
}

// The module's own answer to an idle cleanup holds for each of its MIs:
// sfcb's idle pass asks only the newest MI of each kind, whichever provider
// that is, and stops at the first refusal. Once the module lets go, the pass
// ends the provider process.
TEST_F(CimpleAdapter, TheModuleKeepsItselfWhicheverMIAnIdlePassAsks)
{
    broker->loadEveryKind(true);
    ASSERT_TRUE(broker->loadMI("TEST_Widget", MIKind::Method).ok());
    ASSERT_TRUE(broker->loadMI("TEST_Gadget", MIKind::Instance).ok());
    knob("Module.holds", 1);
    Broker::Pass pass = broker->idlePass();
    EXPECT_TRUE(pass.kept);
    ASSERT_EQ(pass.steps.size(), 1u);
    EXPECT_EQ(pass.steps[0].cls, "test_gadget");
    EXPECT_EQ(pass.steps[0].status.rc, CMPI_RC_DO_NOT_UNLOAD);
    EXPECT_EQ(broker->cleanupMI("TEST_Widget", MIKind::Method).rc, CMPI_RC_DO_NOT_UNLOAD);

    knob("Module.holds", 0);
    pass = broker->idlePass();
    EXPECT_FALSE(pass.kept);
    // The gadget's instance and method MIs, and the alert's (none loaded).
    std::vector<std::string> asked;
    for (const Broker::PassStep& step : pass.steps) {
        EXPECT_TRUE(step.status.ok()) << step.cls;
        asked.push_back(step.cls);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"test_gadget", "test_gadget"}));
}

// sfcb stops a provider process with one pass per stop request it receives,
// two of them at once: each cleans up the newest instance, association and
// method MI terminating, and disables indications before cleaning up the
// newest indication MI. The same MI gets its cleanup twice, concurrently:
// the second finds nothing to do, a provider whose MIs were all cleaned up
// is unloaded once, and an MI the server calls after its provider went
// answers that it is not loaded. A later factory loads the provider anew.
TEST_F(CimpleAdapter, TwoStopPassesAtOnceUnloadEachProviderOnce)
{
    const unsigned long long linkLoads = stat("Link.loads"), linkUnloads = stat("Link.unloads");
    broker->loadEveryKind(true);
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Association).ok());
    for (int round = 0; round < 20; round++) {
        Broker::Pass passes[2];
        std::atomic<int> ready{0};
        auto stop = [&](Broker::Pass& pass) {
            ready++;
            while (ready < 2)
                std::this_thread::yield();
            pass = broker->stopPass();
        };
        std::thread a(stop, std::ref(passes[0])), b(stop, std::ref(passes[1]));
        a.join();
        b.join();
        for (const Broker::Pass& pass : passes) {
            // Link's instance, association and method MIs, the alert's
            // disabling and indication MI.
            EXPECT_EQ(pass.steps.size(), 5u) << round;
            for (const Broker::PassStep& step : pass.steps)
                EXPECT_TRUE(step.status.ok()) << round << " " << step.cls << " " << step.call << " " << step.status.msg;
        }
        EXPECT_EQ(stat("Link.unloads"), linkUnloads + round + 1);

        std::vector<Inst> links;
        const Status st = broker->enumerateInstances(NS, "TEST_Link", links);
        EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
        EXPECT_EQ(st.msg, "the provider is not loaded");
        // As a restarted server: the MIs are made again.
        for (MIKind kind : {MIKind::Instance, MIKind::Association, MIKind::Method})
            broker->cleanupMI("TEST_Link", kind, true);
        broker->cleanupMI("TEST_Alert", MIKind::Indication, true);
        broker->cleanupMI("TEST_Alert", MIKind::Method, true);
        ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
        ASSERT_TRUE(broker->enumerateInstances(NS, "TEST_Link", links).ok());
        EXPECT_EQ(links.size(), 3u);
        EXPECT_EQ(stat("Link.loads"), linkLoads + round + 2);
    }
}

// Values a method returns are the broker's once handed over: it reads the
// string, or the array with its string elements, after the MI returned.
TEST_F(CimpleAdapter, ReturnValuesAreLeftToTheBroker)
{
    Value ret;
    ASSERT_TRUE(invoke(widgetPath("w1"), "Echo", {{"Text", S("kept by pointer")}}, &ret).ok());
    EXPECT_EQ(valueText(ret), "\"kept by pointer\"");
    const Status split = invoke(widgetPath("w1"), "Split", {{"Text", S("one two  three")}}, &ret);
    ASSERT_TRUE(split.ok()) << rcName(split.rc) << " " << split.msg;
    EXPECT_EQ(valueText(ret), R"({"one", "two", "three"})");
    EXPECT_TRUE(broker->violations().empty());
}

// An unload that throws fails its cleanup and changes nothing: the provider
// stays loaded with its MIs counted and serves requests (an MI made again
// joins it), and a later cleanup unloads it.
TEST_F(CimpleAdapter, AFailedUnloadLeavesTheProviderForALaterCleanup)
{
    const unsigned long long loads = stat("Link.loads"), unloads = stat("Link.unloads");
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Instance).ok());
    ASSERT_TRUE(broker->loadMI("TEST_Link", MIKind::Association).ok());
    knob("Link.unloadFailures", 1);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Association).ok());
    EXPECT_EQ(broker->cleanupMI("TEST_Link", MIKind::Instance).rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(stat("Link.unloads"), unloads);

    expectStillServing(loads);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Association).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads);
    EXPECT_TRUE(broker->cleanupMI("TEST_Link", MIKind::Instance).ok());
    EXPECT_EQ(stat("Link.unloads"), unloads + 1);
}

// Requests on two broker threads are served one at a time.
TEST_F(CimpleAdapter, TwoThreadsNeverOverlapInOneProvider)
{
    const unsigned long long overlaps = stat("Widget.overlaps");
    auto client = [&] {
        for (int i = 0; i < 20; i++) {
            std::vector<Inst> widgets;
            Inst w;
            EXPECT_TRUE(broker->enumerateInstances(NS, "TEST_Widget", widgets).ok());
            EXPECT_TRUE(broker->getInstance(widgetPath("w1"), w).ok());
        }
    };
    std::thread a(client), b(client);
    a.join();
    b.join();
    EXPECT_EQ(stat("Widget.overlaps"), overlaps);
}

// Indications from the provider's own thread reach the broker from a thread
// attached with a context prepared for it, in order, also those handed over
// while the provider is disabled (which joins its thread); a call without an
// indication delivers nothing; enabling again delivers again.
TEST_F(CimpleAdapter, IndicationsFromAProviderThreadArriveAttached)
{
    EXPECT_TRUE(broker->authorizeFilter(NS, "TEST_Alert").ok());
    EXPECT_EQ(broker->mustPoll(NS, "TEST_Alert").rc, CMPI_RC_ERR_NOT_SUPPORTED);
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    for (int round = 1; round <= 2; round++) {
        ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
        ASSERT_TRUE(broker->disableIndications("TEST_Alert").ok());
        // A minute: a guard against a hang.
        ASSERT_TRUE(broker->waitForDeliveries(3u * round, std::chrono::minutes(1)));
        std::vector<Broker::Delivery> got = broker->deliveries();
        ASSERT_EQ(got.size(), 3u * round);
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_TRUE(got[i].attached) << i;
            EXPECT_EQ(got[i].ns, NS);
            EXPECT_EQ(got[i].indication.path.cls, "TEST_Alert");
            EXPECT_EQ(text(got[i].indication.prop("Sequence")), std::to_string(i % 3 + 1));
            EXPECT_EQ(text(got[i].indication.prop("Message")), "\"alert\"");
        }
    }
    EXPECT_TRUE(broker->deactivateFilter(NS, "TEST_Alert").ok());
    EXPECT_TRUE(broker->cleanupMI("TEST_Alert", MIKind::Indication).ok());
}

// At sfcb's start the saved subscriptions are activated again before the
// server can take indications: the first delivery waits until none of those
// calls is under way and the delay has passed since the last returned (the
// broker notes a delivery in the 350 ms after the last start call).
TEST_F(CimpleAdapter, FirstDeliveriesWaitUntilTheServerHasStarted)
{
    using std::chrono::steady_clock;
    // The real delay: the second subscription below comes within it
    // however loaded the machine (a shorter one passed, under
    // ThreadSanitizer on a busy machine, while that call was on its way to
    // the provider, and the delivery met the server still starting).
    const std::chrono::milliseconds delay(cimple::DELIVERY_DELAY_MS);
    cimple::set_delivery_delay_for_test(static_cast<unsigned>(delay.count()));
    const unsigned long long handedOver = stat("Alert.handedOver");
    broker->startLikeSfcb(std::chrono::milliseconds(350));
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    const steady_clock::time_point enabled = broker->lastStartCall();
    // A second saved subscription, once the provider's thread has handed its
    // alerts over: they still wait (30 s: a guard against a hang).
    for (const auto end = steady_clock::now() + std::chrono::seconds(30);
         stat("Alert.handedOver") < handedOver + 3 && steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const steady_clock::time_point second = steady_clock::now();
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert", false).ok());
    ASSERT_TRUE(broker->waitForDeliveries(3, std::chrono::seconds(30)));
    // The delay counts from the last start call that came before the first
    // delivery. Only lower bounds: a loaded machine can only make the
    // delivery later. The broker notes a call's end after the provider has
    // seen it, so half the delay is asked, not all of it. (Had this thread
    // been held up until the enabling's delay had passed, the delivery went
    // before the second call began.)
    const steady_clock::time_point first = broker->deliveries().front().at;
    EXPECT_GE(first, (first < second ? enabled : broker->lastStartCall()) + delay / 2);
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
}

// Within the hold-off of the first delivery (with sfcb's start played), each
// order of two calls that start or stop the alerts returns while the alerts
// are held back, though TEST_Alert joins its thread at a disabling, an
// unload and a new enabling. Every alert is delivered once the hold-off
// ends, those of a replaced enabling included, but where a disabling or a
// cleanup left no subscription to receive them: those are dropped, each
// said in the module's log.
TEST_F(CimpleAdapter, CallsWithinTheFirstDeliveryHoldOffNeverWaitForIt)
{
    // The module's counts since the test began, as the broker's deliveries.
    const unsigned long long handedBefore = stat("Alert.handedOver"), droppedBefore = stat("Alert.dropped");
    auto handedOver = [this, handedBefore] { return static_cast<size_t>(stat("Alert.handedOver") - handedBefore); };
    const cimpletest::HoldOffTarget target{broker.get(), NS, "TEST_Alert",
                                           [this] {
                                               std::vector<Inst> widgets;
                                               return broker->enumerateInstances(NS, "TEST_Widget", widgets);
                                           },
                                           handedOver,
                                           [this, droppedBefore] {
                                               return static_cast<size_t>(stat("Alert.dropped") - droppedBefore);
                                           }};
    auto settle = [&](const cimpletest::CallPair& pair, int enables) {
        // Three alerts per enabling, handed over by the last enabling's
        // thread after the call returned: counted once they are all there,
        // else a moment when all handed over so far were delivered passes
        // for the end (a minute: a guard against a hang).
        const size_t expected = 3u * static_cast<unsigned>(enables);
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             handedOver() < expected && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::string wrong = cimpletest::everyIndicationAccounted(target, pair);
        if (const size_t handed = handedOver(); handed != expected)
            wrong += std::to_string(handed) + " handed over after " + std::to_string(enables) + " enablings\n";
        if (const unsigned long long early = stat("Alert.droppedCountedBeforeTheirLine"))
            wrong += std::to_string(early) + " drops counted before their line was written\n";
        return wrong;
    };
    for (const std::string& failure : cimpletest::playEveryPair(target, settle))
        ADD_FAILURE() << failure;
}

// sfcb enables a filter once for each class it covers, and again at its
// start for each saved subscription: however often a provider that replaces
// its handler at each enabling is enabled within the hold-off, every alert
// it handed over is delivered once the server has started, none dropped (the
// broker notes a delivery in the 100 ms after a start call).
TEST_F(CimpleAdapter, EnablingsWithinTheHoldOffDropNothing)
{
    const unsigned long long dropped = stat("Alert.dropped");
    cimple::set_delivery_delay_for_test(200);
    broker->startLikeSfcb(std::chrono::milliseconds(100));
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    ASSERT_TRUE(broker->waitForDeliveries(60, std::chrono::seconds(60)))
        << broker->deliveries().size() << " delivered, " << stat("Alert.dropped") - dropped << " dropped";
    EXPECT_EQ(stat("Alert.dropped"), dropped);
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
    EXPECT_EQ(broker->deliveries().size(), 60u);
}

// However often the server's start calls come, an indication held back for
// its start waits no longer than the delay, once they pause for half a
// second: here an activateFilter every 0.6 s of the hold-off's clock (the
// test's) from the alerts' hand-over on; 0.6 s after the fourth, 3 s after
// the hand-over, they go (they would wait 2 s after the last call). Each
// call moves the clock on as it arrives (its first look at the clock, on
// the calling thread): the courier, which looks at the clock only while no
// call is under way, never sees the clock moved before a call has arrived,
// however long the test's thread takes between its calls.
TEST_F(CimpleAdapter, AHeldIndicationWaitsNoLongerThanTheDelayWhateverStartCallsCome)
{
    static std::atomic<long long> now{1000000000000000ll};
    static std::atomic<long long> atNextCall{0};
    static std::thread::id calling;
    calling = std::this_thread::get_id();
    struct TestClock {
        TestClock()
        {
            cimple::set_hold_off_clock_for_test([] {
                if (std::this_thread::get_id() == calling)
                    now += atNextCall.exchange(0);
                return now.load();
            });
        }
        ~TestClock() { cimple::set_hold_off_clock_for_test(nullptr); }
    } clock;
    cimple::set_delivery_delay_for_test(cimple::DELIVERY_DELAY_MS);
    const long long ms = 1000000;
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    // Guards of a minute against a hang, here and below.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         counts.handedOver() < 3 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(counts.handedOver(), 3u);
    for (int call = 0; call < 4; call++) {
        atNextCall = 600 * ms;
        ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert", false).ok());
        ASSERT_EQ(atNextCall, 0) << "the call did not look at the clock";
    }
    EXPECT_TRUE(broker->deliveries().empty());
    now += 600 * ms;
    // Every delivery looks at its hold-off again.
    cimple::set_hold_off_clock_for_test([] { return now.load(); });
    EXPECT_TRUE(broker->waitForDeliveries(3, std::chrono::minutes(1)))
        << broker->deliveries().size() << " delivered 3 s after the hand-over";
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
}

// A newer enabling whose thread the server could not attach takes over
// nothing: the alerts an older enabling still held back when the provider
// replaced it are dropped, each with its line, and freed, as are those the
// provider hands to the newer one (the leak checker finds none left).
TEST_F(CimpleAdapter, NoHeldIndicationGoesToAnEnablingWhoseThreadCouldNotAttach)
{
    using namespace std::chrono;
    const unsigned long long droppedLines = stat("Alert.dropped");
    // Held back for an hour.
    cimple::set_delivery_delay_for_test(3600 * 1000);
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    // Guards of a minute against a hang, here and below.
    for (const auto end = steady_clock::now() + minutes(1); counts.handedOver() < 3 && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    ASSERT_EQ(counts.handedOver(), 3u);
    // The older enabling's thread has attached: the failure asked for next is
    // the newer one's.
    for (const auto end = steady_clock::now() + minutes(1); broker->threadsAttached() < 1 && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    ASSERT_EQ(broker->threadsAttached(), 1);
    // The newer enabling's thread fails to attach and ends while TEST_Alert's
    // enabling waits; then it replaces the older handler.
    const unsigned threads = cimple::delivering_threads_for_test();
    broker->failAttach(1);
    knob("Alert.blocks", 1);
    std::thread enabling([this] { EXPECT_TRUE(broker->enableIndications("TEST_Alert").ok()); });
    for (const auto end = steady_clock::now() + minutes(1);
         (broker->attachFailuresLeft() > 0 || cimple::delivering_threads_for_test() > threads) &&
         steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    EXPECT_EQ(broker->attachFailuresLeft(), 0);
    knob("Alert.blocks", 0);
    enabling.join();
    for (const auto end = steady_clock::now() + minutes(1); counts.handedOver() < 6 && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    EXPECT_EQ(counts.settle(), "");
    EXPECT_EQ(counts.handedOver(), 6u);
    EXPECT_EQ(counts.dropped(), 6u);
    EXPECT_EQ(stat("Alert.dropped"), droppedLines + 6);
    EXPECT_TRUE(broker->deliveries().empty());
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
}

// sfcb's stop with a delivery under way: the delivery blocks inside the
// server, whose stop loop holds what it needs, while the stop pass disables
// TEST_Alert (which joins its thread, waiting for that delivery) and cleans
// it up; neither waits for it. The server then closes the module's library:
// the delivering thread, still inside the server, keeps it loaded, and comes
// back into it once the stop has ended and the delivery has failed. Every
// alert handed over is delivered or dropped with its line.
TEST_F(CimpleAdapter, AStopNeverWaitsForADeliveryTheServerBlocks)
{
    const unsigned long long droppedLines = stat("Alert.dropped");
    knob("Alert.loop", 1);
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    // Guards of a minute against a hang.
    EXPECT_EQ(cimpletest::stopWithADeliveryUnderWay(*broker, std::chrono::minutes(1), [this] {
                  broker->cleanupAll();
                  std::string error;
                  EXPECT_TRUE(broker->unloadModule(CIMPLE_TEST_MODULE, &error)) << error;
                  void* module = dlopen(CIMPLE_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
                  EXPECT_NE(module, nullptr) << "the module was unloaded under its delivering thread";
                  if (module)
                      dlclose(module);
              }),
              "");
    EXPECT_EQ(counts.settle(), "");
    EXPECT_GE(counts.dropped(), 1u);
    EXPECT_EQ(counts.delivered(), broker->deliveries().size());
    // Loaded again, as a new load of the server would.
    std::string error;
    if (!broker->hasFactory("TEST_Widget", MIKind::Method)) {
        ASSERT_TRUE(broker->loadModule(CIMPLE_TEST_MODULE, &error)) << error;
    }
    knob("Alert.loop", 0);
    EXPECT_EQ(stat("Alert.dropped"), droppedLines + counts.dropped());
}

// A start call counts from its arrival, while it waits for its provider's
// lock too: here an idle cleanup holds TEST_Alert's lock (the module's
// answer does not come) while an activateFilter waits for it, long past the
// delay; the alerts held back stay held until that call has returned, as
// sfcb's start needs (the broker notes a delivery during a start call).
TEST_F(CimpleAdapter, AStartCallWaitingForItsProvidersLockHoldsTheFirstDelivery)
{
    using namespace std::chrono;
    // Held back until the start call waits.
    cimple::set_delivery_delay_for_test(3600 * 1000);
    broker->startLikeSfcb(milliseconds(20), milliseconds(100));
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
    // Guards of a minute against a hang, here and below.
    for (const auto end = steady_clock::now() + seconds(60); counts.handedOver() < 3 && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    ASSERT_EQ(counts.handedOver(), 3u);

    const unsigned long long asked = stat("Module.asked");
    // The module keeps TEST_Alert loaded once its answer comes.
    knob("Module.holds", 1);
    knob("Module.blocks", 1);
    std::thread cleanup([this] { broker->cleanupMI("TEST_Alert", MIKind::Indication); });
    for (const auto end = steady_clock::now() + seconds(60); stat("Module.asked") == asked && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    std::thread start([this] { EXPECT_TRUE(broker->activateFilter(NS, "TEST_Alert", false).ok()); });
    for (const auto end = steady_clock::now() + seconds(60);
         cimple::start_calls_for_test() == 0 && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    cimple::set_delivery_delay_for_test(100);
    // Twenty times the delay: a start call not counted while it waits would
    // have let the alerts go by then.
    std::this_thread::sleep_for(milliseconds(2000));
    EXPECT_TRUE(broker->deliveries().empty()) << "delivered while a start call waited for the provider's lock";
    knob("Module.blocks", 0);
    cleanup.join();
    start.join();
    EXPECT_TRUE(broker->waitForDeliveries(3, seconds(60)));
    for (const std::string& v : broker->violations())
        ADD_FAILURE() << v;
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
}

// A load holds only its own provider: a request that loads another
// provider, made while TEST_Alert's load is held (it returns only once the
// test lets it), is answered while that load is still under way.
TEST_F(CimpleAdapter, ARequestForAnotherProviderDoesNotWaitForALoad)
{
    using namespace std::chrono;
    ASSERT_TRUE(broker->loadMI("TEST_Widget", MIKind::Method).ok());
    const unsigned long long loads = stat("Alert.loads");
    knob("Alert.loadBlocks", 1);
    std::thread loading([this] { EXPECT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok()); });
    for (const auto end = steady_clock::now() + seconds(30); stat("Alert.loads") == loads && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(5));
    std::atomic<bool> answered{false};
    Status st;
    std::vector<Inst> gadgets;
    std::thread request([&] {
        st = broker->enumerateInstances(NS, "TEST_Gadget", gadgets);
        answered = true;
    });
    // A request that waited for the load would wait until it is let go: 30
    // seconds are a guard against that hang, generous for a loaded machine.
    for (const auto end = steady_clock::now() + seconds(30); !answered && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(5));
    const bool answeredDuringTheLoad = answered;
    knob("Alert.loadBlocks", 0);
    request.join();
    loading.join();
    EXPECT_TRUE(answeredDuringTheLoad) << "the request waited for TEST_Alert's load";
    EXPECT_TRUE(st.ok()) << st.msg;
    EXPECT_EQ(gadgets.size(), 2u);
}

// exit() from any thread ends the process at once and cleanly, whatever
// runs: a provider thread delivering alerts that read a static made after
// the first factory call, an exit from within a call, with or without
// another request waiting for that provider, an enabling that never
// returns, a disabling under way. Each in a forked child. What runs never
// stops by itself, so an exit that waited for any of it would never end: a
// child still running 30 seconds after its exit is killed and fails (a
// guard against that hang, generous for a loaded machine).
TEST_F(CimpleAdapter, ExitEndsTheProcessAtOnceWhateverRuns)
{
    auto startLooping = [this] {
        knob("Alert.loop", 1);
        if (!broker->enableIndications("TEST_Alert").ok() || !broker->waitForDeliveries(5, std::chrono::seconds(10)))
            std::_Exit(3);
    };
    auto enumerateWidgets = [this] {
        std::vector<Inst> widgets;
        broker->enumerateInstances(NS, "TEST_Widget", widgets);
    };
    const struct {
        const char* name;
        std::function<void(int mark)> run;
    } cases[] = {
        {"a provider thread delivering",
         [&](int mark) {
             startLooping();
             testsupport::markChild(mark);
             std::exit(0);
         }},
        {"exit within a call",
         [&](int mark) {
             startLooping();
             knob("Widget.exitInCall", 1);
             testsupport::markChild(mark);
             enumerateWidgets();
             std::_Exit(4);
         }},
        {"exit within a call that another request waits for",
         [&](int mark) {
             startLooping();
             knob("Widget.exitInCall", 200);
             testsupport::markChild(mark);
             std::thread([&] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 enumerateWidgets();
             }).detach();
             enumerateWidgets();
             std::_Exit(4);
         }},
        {"an enabling that never returns",
         [&](int mark) {
             knob("Alert.blocks", 1);
             std::thread([&] { broker->enableIndications("TEST_Alert"); }).detach();
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             testsupport::markChild(mark);
             std::exit(0);
         }},
        {"a disabling under way",
         [&](int mark) {
             startLooping();
             knob("Alert.blocks", 1);
             std::thread([&] { broker->disableIndications("TEST_Alert"); }).detach();
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             testsupport::markChild(mark);
             std::exit(0);
         }},
    };
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    // A child is a copy of this process with this thread alone: the
    // delivering threads of earlier tests, which end on their own, have
    // ended first, so that none holds a lock in the copies.
    ASSERT_TRUE(cimpletest::IndicationCounts::aloneToFork()) << "a thread of an earlier test did not end";
    for (const auto& c : cases) {
        const testsupport::ChildEnd end =
            testsupport::runChild(c.run, std::chrono::seconds(30), std::chrono::seconds(30));
        EXPECT_TRUE(end.marked) << c.name;
        EXPECT_EQ(end.status, 0) << c.name << (end.status == -1 ? ": it did not end" : "");
    }
}

// A thread of the process is inside a call of a provider while another
// forks: its load, which the first factory holds under the provider's lock
// (a load that does not return while Alert.loadBlocks is set), or an
// enabling (which does not return while Alert.blocks is set). The child's
// own call of that provider takes the lock and returns: a factory call
// (the broker, the server here, holds a lock of its own across the load),
// and an activateFilter.
TEST_F(CimpleAdapter, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    using namespace std::chrono;
    using Hold = std::function<void(const std::function<void()>&)>;
    void* module = dlopen(CIMPLE_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const auto createAlerts = reinterpret_cast<CMPIIndicationMI* (*)(const CMPIBroker*, const CMPIContext*,
                                                                       CMPIStatus*)>(
        dlsym(module, "TEST_Alert_Provider_Create_IndicationMI"));
    dlclose(module);
    ASSERT_NE(createAlerts, nullptr);
    // Runs `start` on a thread of its own while the knob is set, and the
    // fork once `inside` says that the call holds the provider's lock.
    const auto holdWhile = [&](const char* knobName, std::function<void()> start,
                               std::function<bool()> inside) -> Hold {
        return [=](const std::function<void()>& whileHeld) {
            knob(knobName, 1);
            std::thread call(start);
            // A guard of a minute against a hang.
            for (const auto end = steady_clock::now() + minutes(1); !inside() && steady_clock::now() < end;)
                std::this_thread::sleep_for(milliseconds(2));
            if (inside())
                whileHeld();
            knob(knobName, 0);
            call.join();
        };
    };
    const unsigned long long loads = stat("Alert.loads");
    const unsigned delivering = cimple::delivering_threads_for_test();
    knob("Alert.count", 0);
    const struct {
        const char* name;
        Hold hold;
        std::function<void()> call;
    } rows[] = {
        {"a provider's load",
         holdWhile(
             "Alert.loadBlocks", [this] { EXPECT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok()); },
             [&] { return stat("Alert.loads") > loads; }),
         [&] {
             CMPIStatus st = {CMPI_RC_OK, nullptr};
             if (!createAlerts(broker->cmpi(), nullptr, &st))
                 _exit(2);
         }},
        {"an enabling",
         holdWhile(
             "Alert.blocks", [this] { EXPECT_TRUE(broker->enableIndications("TEST_Alert").ok()); },
             // Its delivering thread starts under the provider's lock.
             [&] { return cimple::delivering_threads_for_test() > delivering; }),
         [this] {
             if (!broker->activateFilter(NS, "TEST_Alert").ok())
                 _exit(2);
         }},
    };
    for (const auto& row : rows)
        EXPECT_EQ(0, testsupport::forkWhileHeld(row.hold, row.call)) << row.name;
    EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
}

// The couriers' locks, which a fork takes (the list's, then each
// courier's), held by another thread at the fork, each for a moment as the
// framework holds them: a disabling that lets a courier go holds both while
// it looks at the hold-off's clock, and a courier's thread its own lock
// alone while it does. The test's clock pauses that look, on the thread the
// row names; the fork waits for the locks, and the child's own call that
// takes them returns: an activateFilter, which at its end wakes every
// courier, each under the list's lock and its own.
TEST_F(CimpleAdapter, AForkTakesTheCouriersLocks)
{
#if defined(TARNELL_UNDER_TSAN)
    // ThreadSanitizer does not see what a fork's handlers lock (it ignores
    // the forking thread's calls from the fork's start): a lock another
    // thread let go before the fork, made anew in the child, is a race to
    // it there, and the holder a leaked thread. What this case asserts,
    // that the child's call returns, the x64 lane shows (the 32-bit lane
    // builds no CIM framework: its tests run in the 64-bit builds alone).
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    using namespace std::chrono;
    // The thread whose next look at the clock pauses: `pauseOn`, or any but
    // `pauseNotOn` when that is 0; what it does there, and the pauses ended.
    static std::atomic<pid_t> pauseOn{0}, pauseNotOn{0};
    static std::atomic<const std::function<void()>*> atPause{nullptr};
    static std::atomic<int> pausesEnded{0};
    const auto pausingClock = [] {
        const std::function<void()>* pause = atPause.load();
        const pid_t self = gettid();
        if (pause && (pauseOn.load() != 0 ? self == pauseOn.load() : self != pauseNotOn.load()) &&
            atPause.compare_exchange_strong(pause, nullptr)) {
            (*pause)();
            pausesEnded++;
        }
        return static_cast<long long>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    };
    struct PausingClock {
        explicit PausingClock(cimple::Hold_Off_Clock clock) { cimple::set_hold_off_clock_for_test(clock); }
        ~PausingClock() { cimple::set_hold_off_clock_for_test(nullptr); }
    } clock(pausingClock);
    // Held back for an hour: the couriers queue the alerts and hold them.
    const unsigned delay = cimple::set_delivery_delay_for_test(3600 * 1000);
    // Pauses the calling thread's next look (another thread's but the
    // calling one's when `elsewhere`) while `start` runs, and returns once
    // that pause has ended (a guard of a minute, scaled, against a hang).
    const auto pauseNextLook = [](bool elsewhere, const std::function<void()>& whileHeld,
                                  const std::function<void()>& start) {
        const int ended = pausesEnded.load();
        pauseOn = elsewhere ? 0 : gettid();
        pauseNotOn = gettid();
        atPause = &whileHeld;
        start();
        for (const auto end = steady_clock::now() + testsupport::hangLimit(minutes(1));
             pausesEnded.load() == ended && steady_clock::now() < end;)
            std::this_thread::sleep_for(milliseconds(2));
        atPause = nullptr;
    };
    // Waits until the alerts are handed over and the provider's thread that
    // handed them has ended (a thread ending at the fork may leave the
    // sanitizers' locks taken in the child): this thread and the courier's
    // are left.
    const auto handedOverAndAlone = [this](unsigned long long alerts) {
        for (const auto end = steady_clock::now() + testsupport::hangLimit(minutes(1));
             (counts.handedOver() < alerts || testsupport::runningThreads() > 2) && steady_clock::now() < end;)
            std::this_thread::sleep_for(milliseconds(2));
        return counts.handedOver() >= alerts && testsupport::runningThreads() <= 2;
    };
    const std::function<void()> activateInChild = [this] {
        if (!broker->activateFilter(NS, "TEST_Alert").ok())
            _exit(2);
    };
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> hold;
        // The hold disables the alerts itself.
        bool disables;
    } rows[] = {
        {"a disabling letting its courier go (the list's lock and the courier's)",
         [&](const std::function<void()>& whileHeld) {
             pauseNextLook(false, whileHeld, [this] { EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok()); });
         },
         true},
        {"a courier's thread (its own lock)",
         [&](const std::function<void()>& whileHeld) {
             // Every courier looks at the clock again as it is set.
             pauseNextLook(true, whileHeld, [&] { cimple::set_hold_off_clock_for_test(pausingClock); });
         },
         false},
    };
    ASSERT_TRUE(broker->activateFilter(NS, "TEST_Alert").ok());
    unsigned long long alerts = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(cimpletest::IndicationCounts::aloneToFork()) << "a thread of an earlier row did not end";
        ASSERT_TRUE(broker->enableIndications("TEST_Alert").ok());
        alerts += 3;
        ASSERT_TRUE(handedOverAndAlone(alerts)) << row.name;
        EXPECT_EQ(0, testsupport::forkWhileHeldForAMoment(row.hold, activateInChild)) << row.name;
        if (!row.disables) {
            EXPECT_TRUE(broker->disableIndications("TEST_Alert").ok());
        }
    }
    cimple::set_delivery_delay_for_test(delay);
}

// cimom::enum_instances reaches the broker with the request's context: the
// fixture's instances (as the module's class), or its refusal.
TEST_F(CimpleAdapter, UpcallsToOtherNamespaces)
{
    auto host = [](const std::string& cls, const std::string& name) {
        Inst i;
        i.path = {"root/zeqag", cls, {{"CreationClassName", S(cls)}, {"Name", S(name)}}};
        i.props = i.path.keys;
        i.props.emplace_back("Extra", Value::uint(CMPI_uint8, 1));
        return i;
    };
    broker->setUpcallInstances("root/zeqag", "TEST_Host", {host("ZEQ_Host", "h1"), host("TEST_Host", "h2")});
    broker->setUpcallError("root/PG_InterOp", "TEST_Host", CMPI_RC_ERR_ACCESS_DENIED);
    const struct {
        const char* space;
        const char* ret;
        const char* names;
    } cases[] = {
        {"root/zeqag", "0", R"({"h1", "h2"})"},
        {"root/PG_InterOp", "1", "(absent)"},
        {"root/nowhere", "1", "(absent)"},
    };
    for (const auto& c : cases) {
        Named out;
        Value ret;
        const size_t before = broker->upcallCount();
        ASSERT_TRUE(invoke(widgetPath("w1"), "Lookup", {{"Space", S(c.space)}}, &ret, &out).ok());
        EXPECT_EQ(valueText(ret), c.ret) << c.space;
        EXPECT_EQ(text(find(out, "Names")), c.names) << c.space;
        EXPECT_EQ(broker->upcallCount(), before + 1) << c.space;
    }
}
