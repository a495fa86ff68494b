// The registered profiles and the diagnostics through the module as a CIM
// server loads it: the seven profiles with their conformance and reference
// associations, traversed from each profile in the interop namespace, the
// host's computer system found through the CIM server, and a diagnostic run
// through RunKRNADiagnostic with what it leaves behind, by the test broker
// and by cim_enum.
#include <gtest/gtest.h>

#include <strings.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ModuleTestSupport.h"
#include "support/TestUtil.h"

using namespace cimbroker;
using moduletest::diagService;
using moduletest::hostName;
using moduletest::text;

namespace {

const char* const INTEROP = "root/PG_InterOp";

const char* const HHR_CONFORMANCE = "KRNA_ProfileHHRRegisteredProfileElementConformsToProfileHostComputerSystem";
const char* const HHRC_CONFORMANCE =
    "KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController";
const char* const SYSTEM_DEVICE = "KRNA_ProfileHostComputerSystemSystemDevicePortController";

// The host agent's computer system, with a property of the agent's own
// class besides those of CIM_ComputerSystem.
Inst computerSystem(const std::string& cls, const std::string& name)
{
    Inst i;
    i.path = {"root/zeqag", cls,
              {{"CreationClassName", Value::string(cls)}, {"Name", Value::string(name)}}};
    i.props = i.path.keys;
    i.props.push_back({"ElementName", Value::string("the host")});
    i.props.push_back({"AgentOnly", Value::string("not read")});
    return i;
}

// The same object: namespace and class (without regard to case) and every
// key, in any order.
bool sameObject(const Path& a, const Path& b)
{
    if (strcasecmp(a.ns.c_str(), b.ns.c_str()) != 0 || strcasecmp(a.cls.c_str(), b.cls.c_str()) != 0 ||
        a.keys.size() != b.keys.size())
        return false;
    for (const auto& key : b.keys) {
        const Value* v = find(a.keys, key.first);
        if (!v || *v != key.second)
            return false;
    }
    return true;
}

// The path in another namespace.
Path in(const std::string& ns, Path p)
{
    p.ns = ns;
    return p;
}

// A path's text without its own namespace, which follows the request's (a
// reference's keep theirs).
std::string named(Path p)
{
    p.ns.clear();
    return p.text();
}

// The servers the broker plays: the namespace each serves the profiles in,
// and those in which a client reaches them.
struct PlayedServer {
    const char* name;
    Broker::Server server;
    const char* interop;
    std::vector<const char*> names;
};
const PlayedServer SERVERS[] = {
    {"sfcb", Broker::Server::Sfcb, "root/interop", {"root/interop", "root/PG_InterOp"}},
    {"OpenPegasus", Broker::Server::Pegasus, "root/PG_InterOp", {"root/PG_InterOp"}},
};

class ProfileModule : public moduletest::ModuleTest {
protected:
    std::vector<Inst> enumerateIn(const char* ns, const std::string& cls)
    {
        std::vector<Inst> out;
        Status st = broker->enumerateInstances(ns, cls, out);
        EXPECT_TRUE(st.ok()) << cls << ": " << rcName(st.rc);
        return out;
    }
};

TEST_F(ProfileModule, EachProfileClassHasItsOneInstance)
{
    struct Row {
        const char* cls;
        const char* id;
        const char* name;
        const char* caption;
    } rows[] = {
        {"KRNA_ProfileHHRRegisteredProfile", "KRNA:HHRRegisteredProfile", "HHR Profile", "\"HostHardwareRAID\""},
        {"KRNA_ProfileHHRCRegisteredProfile", "KRNA:HHRCRegisteredProfile", "HHRC Profile", "\" HHRC\""},
        {"KRNA_ProfileCDMv2RegisteredProfile", "KRNA:CDMv2RegisteredProfile", "CDMv2 Profile", "\"\""},
        {"KRNA_ProfileDiskDriveLiteRegisteredProfile", "KRNA:DiskDriveLiteRegisteredProfile",
         "DiskDriveLite Profile", "\"\""},
        {"KRNA_ProfileIndicationRegisteredProfile", "KRNA:IndicationRegisteredProfile", "Indication Profile",
         "\"\""},
        {"KRNA_ProfilePhysicalAssetRegisteredProfile", "KRNA:PhysicalAssetRegisteredProfile",
         "PhysicalAsset Profile", "\"\""},
        {"KRNA_ProfileSoftwareInventoryRegisteredProfile", "KRNA:SoftwareInventoryRegisteredProfile",
         "SoftwareInventory Profile", "\"\""},
    };
    for (const Row& r : rows) {
        std::vector<Inst> all = enumerateIn(INTEROP, r.cls);
        ASSERT_EQ(1u, all.size()) << r.cls;
        EXPECT_EQ(std::string("\"") + r.id + "\"", text(all[0], "InstanceID"));
        EXPECT_EQ(std::string("\"") + r.name + "\"", text(all[0], "RegisteredName"));
        EXPECT_EQ(r.caption, text(all[0], "Caption"));
        EXPECT_EQ("11", text(all[0], "RegisteredOrganization"));
        EXPECT_EQ("\"1.0.0\"", text(all[0], "RegisteredVersion"));

        // A get with its key answers it, with another key "not found".
        Inst got;
        EXPECT_TRUE(broker->getInstance(all[0].path, got).ok()) << r.cls;
        Path other = all[0].path;
        other.keys[0].second = Value::string("KRNA:Other");
        EXPECT_EQ(CMPI_RC_ERR_NOT_FOUND, broker->getInstance(other, got).rc) << r.cls;
        EXPECT_EQ(CMPI_RC_ERR_NOT_SUPPORTED, broker->createInstance(all[0], other).rc);
        EXPECT_EQ(CMPI_RC_ERR_NOT_SUPPORTED, broker->modifyInstance(all[0]).rc);
        EXPECT_EQ(CMPI_RC_ERR_NOT_SUPPORTED, broker->deleteInstance(all[0].path).rc);
    }
    EXPECT_NE(std::string::npos, testsupport::readFile("krnaprov.log").find("Keys Matched get_instance() \n"));
}

// The associations that walk the controllers read the configuration
// themselves: each answers in full as the first request of the process.
TEST_F(ProfileModule, TheHostSystemConformsAndHoldsEveryPortController)
{
    broker->setUpcallInstances("root/zeqag", "CIM_ComputerSystem",
                               {computerSystem("ZEQXJP_Fan", hostName()),
                                computerSystem("ZEQXJP_ComputerSystem", hostName())});
    std::vector<Inst> conforms = enumerateIn(INTEROP, HHR_CONFORMANCE);
    ASSERT_EQ(1u, conforms.size());
    const Value* element = conforms[0].prop("ManagedElement");
    ASSERT_TRUE(element && element->ref);
    // The host end is the path of the instance the server returned: the host
    // agent's class in its namespace.
    const Path host = computerSystem("ZEQXJP_ComputerSystem", hostName()).path;
    EXPECT_TRUE(sameObject(*element->ref, host)) << element->ref->text();
    EXPECT_EQ(INTEROP, conforms[0].prop("ConformantStandard")->ref->ns);
    Inst got;
    EXPECT_TRUE(broker->getInstance(conforms[0].path, got).ok());
    EXPECT_TRUE(sameObject(*got.prop("ManagedElement")->ref, host));

    // That path leads back to the profile, and the profile to the host's
    // system, with the properties CIM_ComputerSystem declares.
    std::vector<Path> names;
    ASSERT_TRUE(broker->associatorNames(HHR_CONFORMANCE, host, nullptr, nullptr, nullptr, nullptr, names).ok());
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("KRNA_ProfileHHRRegisteredProfile", names[0].cls);
    std::vector<Inst> systems;
    ASSERT_TRUE(broker
                    ->associators(HHR_CONFORMANCE, *conforms[0].prop("ConformantStandard")->ref, nullptr, nullptr,
                                  nullptr, nullptr, systems)
                    .ok());
    ASSERT_EQ(1u, systems.size());
    EXPECT_TRUE(sameObject(systems[0].path, host)) << systems[0].path.text();
    EXPECT_EQ("\"the host\"", text(systems[0], "ElementName"));
    EXPECT_EQ("(absent)", text(systems[0], "AgentOnly"));

    std::vector<Inst> devices = enumerateIn(INTEROP, SYSTEM_DEVICE);
    const size_t controllers = enumerate("KRNA_ControllerPortController").size();
    ASSERT_GT(controllers, 1u);
    ASSERT_EQ(controllers, devices.size());
    std::set<std::string> groups;
    for (const Inst& d : devices) {
        groups.insert(d.prop("GroupComponent")->ref->text());
        EXPECT_TRUE(sameObject(*d.prop("GroupComponent")->ref, host));
        EXPECT_EQ(moduletest::NS, d.prop("PartComponent")->ref->ns);
    }
    EXPECT_EQ(1u, groups.size());
    ASSERT_TRUE(broker->associatorNames(SYSTEM_DEVICE, host, nullptr, nullptr, nullptr, nullptr, names).ok());
    EXPECT_EQ(controllers, names.size());
    EXPECT_EQ(controllers, enumerateIn(INTEROP, HHRC_CONFORMANCE).size());
}

TEST_F(ProfileModule, WithoutTheHostAgentTheHostSideIsEmpty)
{
    broker->setUpcallError("root/zeqag", "CIM_ComputerSystem", CMPI_RC_ERR_INVALID_NAMESPACE);
    const size_t conforming = enumerateIn(INTEROP, HHRC_CONFORMANCE).size();
    EXPECT_TRUE(enumerateIn(INTEROP, HHR_CONFORMANCE).empty());
    EXPECT_TRUE(enumerateIn(INTEROP, SYSTEM_DEVICE).empty());
    EXPECT_EQ(enumerate("KRNA_ControllerPortController").size(), conforming);
}

TEST_F(ProfileModule, TheHostProfileReferencesTheOtherSix)
{
    const char* const classes[] = {"KRNA_ProfileHHRReferencedHHRCProfile", "KRNA_ProfileHHRReferencedCDMv2Profile",
                                   "KRNA_ProfileHHRReferencedDiskDriveLiteProfile",
                                   "KRNA_ProfileHHRReferencedIndicationProfile",
                                   "KRNA_ProfileHHRReferencedPhysicalAssetProfile",
                                   "KRNA_ProfileHHRReferencedSoftwareInventoryProfile"};
    for (const char* cls : classes) {
        std::vector<Inst> all = enumerateIn(INTEROP, cls);
        ASSERT_EQ(1u, all.size()) << cls;
        Inst got;
        EXPECT_TRUE(broker->getInstance(all[0].path, got).ok()) << cls;
        // Another profile of the dependent's class.
        Path other = all[0].path;
        for (auto& key : other.keys) {
            if (key.first != "Dependent")
                continue;
            Path dependent = *key.second.ref;
            dependent.keys[0].second = Value::string("KRNA:Other");
            key.second = Value::reference(dependent);
        }
        EXPECT_EQ(CMPI_RC_ERR_NOT_FOUND, broker->getInstance(other, got).rc) << cls;

        // Associators are served by the framework from the enumeration.
        std::vector<Inst> ends;
        ASSERT_TRUE(broker->associators(cls, *all[0].prop("Antecedent")->ref, cls, nullptr, nullptr, nullptr, ends)
                        .ok());
        ASSERT_EQ(1u, ends.size()) << cls;
        EXPECT_EQ(all[0].prop("Dependent")->ref->cls, ends[0].path.cls);
    }
    EXPECT_NE(std::string::npos, testsupport::readFile("krnaprov.log")
                                     .find("Exiting - (KRNA_ProfileHHRReferencedHHRCProfile_Provider) "
                                           "get_instance() - Not Found\n"));
}

// A client starts at a registered profile in the interop namespace, under
// each name its server gives it, and reaches what the profile is tied to:
// the host's system, every port controller, the other profiles. Each
// association is traversed from each of its profile ends, by associators,
// references and their names; the conformance also from the port
// controllers in "root/krna". A profile at either end lies in the namespace
// the server serves the profiles in, whichever name the client used.
TEST_F(ProfileModule, EveryProfileReachesItsElementsFromTheInteropNamespace)
{
    broker->setUpcallInstances("root/zeqag", "CIM_ComputerSystem",
                               {computerSystem("ZEQXJP_ComputerSystem", hostName())});
    struct Row {
        const char* association;
        const char* profileRole;
        const char* otherRole;
        bool otherIsProfile;
    } rows[] = {
        {HHR_CONFORMANCE, "ConformantStandard", "ManagedElement", false},
        {HHRC_CONFORMANCE, "ConformantStandard", "ManagedElement", false},
        {"KRNA_ProfileHHRReferencedHHRCProfile", "Antecedent", "Dependent", true},
        {"KRNA_ProfileHHRReferencedCDMv2Profile", "Antecedent", "Dependent", true},
        {"KRNA_ProfileHHRReferencedDiskDriveLiteProfile", "Antecedent", "Dependent", true},
        {"KRNA_ProfileHHRReferencedIndicationProfile", "Antecedent", "Dependent", true},
        {"KRNA_ProfileHHRReferencedPhysicalAssetProfile", "Antecedent", "Dependent", true},
        {"KRNA_ProfileHHRReferencedSoftwareInventoryProfile", "Antecedent", "Dependent", true},
    };
    const size_t controllers = enumerate("KRNA_ControllerPortController").size();
    ASSERT_GT(controllers, 1u);
    for (const PlayedServer& server : SERVERS) {
        // Another server: the module is loaded anew, as a new process.
        broker->cleanupAll();
        broker->playServer(server.server);
        for (const char* ns : server.names) {
            std::map<std::string, size_t> reached; // profile class -> ends reached from it
            for (const Row& r : rows) {
                SCOPED_TRACE(std::string(server.name) + " " + ns + " " + r.association);
                const std::vector<Inst> all = enumerateIn(ns, r.association);
                ASSERT_FALSE(all.empty());
                std::vector<std::pair<const char*, const char*>> ends = {{r.profileRole, r.otherRole}};
                if (r.otherIsProfile)
                    ends.push_back({r.otherRole, r.profileRole});
                for (const auto& [from, to] : ends) {
                    // Every association has the one profile at this end, in
                    // the server's interop namespace; the client starts from
                    // it in the namespace it names.
                    const Path profile = *all[0].prop(from)->ref;
                    EXPECT_EQ(server.interop, profile.ns);
                    const Path start = in(ns, profile);
                    std::vector<Path> expected;
                    for (const Inst& a : all) {
                        ASSERT_TRUE(sameObject(*a.prop(from)->ref, profile));
                        expected.push_back(*a.prop(to)->ref);
                    }
                    std::vector<Inst> associators, references;
                    std::vector<Path> associatorNames, referenceNames;
                    ASSERT_TRUE(broker->associators(r.association, start, r.association, nullptr, nullptr, nullptr,
                                                    associators)
                                    .ok());
                    ASSERT_TRUE(broker->associatorNames(r.association, start, nullptr, nullptr, from, to,
                                                        associatorNames)
                                    .ok());
                    ASSERT_TRUE(broker->references(r.association, start, nullptr, nullptr, references).ok());
                    ASSERT_TRUE(
                        broker->referenceNames(r.association, start, r.association, from, referenceNames).ok());
                    ASSERT_EQ(expected.size(), associators.size()) << start.text();
                    ASSERT_EQ(expected.size(), associatorNames.size());
                    ASSERT_EQ(all.size(), references.size());
                    ASSERT_EQ(all.size(), referenceNames.size());
                    for (size_t i = 0; i < expected.size(); i++) {
                        EXPECT_TRUE(sameObject(associators[i].path, expected[i])) << associators[i].path.text();
                        EXPECT_TRUE(sameObject(associatorNames[i], expected[i])) << associatorNames[i].text();
                        EXPECT_TRUE(sameObject(*references[i].prop(from)->ref, profile));
                        EXPECT_TRUE(sameObject(*references[i].prop(to)->ref, expected[i]));
                        if (r.otherIsProfile) {
                            EXPECT_EQ(server.interop, expected[i].ns);
                        }
                    }
                    reached[profile.cls] += expected.size();
                }
            }
            // Each of the seven profiles reached something: the host profile
            // its system and the six it references, the controller profile
            // every port controller and the host profile.
            EXPECT_EQ((std::map<std::string, size_t>{{"KRNA_ProfileHHRRegisteredProfile", 7},
                                                     {"KRNA_ProfileHHRCRegisteredProfile", controllers + 1},
                                                     {"KRNA_ProfileCDMv2RegisteredProfile", 1},
                                                     {"KRNA_ProfileDiskDriveLiteRegisteredProfile", 1},
                                                     {"KRNA_ProfileIndicationRegisteredProfile", 1},
                                                     {"KRNA_ProfilePhysicalAssetRegisteredProfile", 1},
                                                     {"KRNA_ProfileSoftwareInventoryRegisteredProfile", 1}}),
                      reached)
                << server.name << " " << ns;
        }

        // From each port controller in "root/krna", whatever the case of the
        // namespace a client writes, the controller profile in the server's
        // interop namespace.
        for (const Inst& controller : enumerate("KRNA_ControllerPortController")) {
            for (const char* ns : {"root/krna", "ROOT/Krna"}) {
                std::vector<Path> profiles;
                ASSERT_TRUE(broker
                                ->associatorNames(HHRC_CONFORMANCE, in(ns, controller.path), nullptr, nullptr,
                                                  nullptr, nullptr, profiles)
                                .ok());
                ASSERT_EQ(1u, profiles.size()) << ns << " " << controller.path.text();
                EXPECT_EQ(server.interop, profiles[0].ns) << server.name;
                EXPECT_EQ("KRNA_ProfileHHRCRegisteredProfile", profiles[0].cls);
            }
        }
    }
}

// Each conformance followed both ways in each server: from its profile, in
// every name of the server's interop namespace, and from each element (the
// port controllers in "root/krna", the host's system in "root/zeqag"), and
// enumerated in both its namespaces. Every reference into the interop
// namespace names the server's, so an association has one path whichever
// end and namespace a client starts from.
TEST_F(ProfileModule, EachConformanceHasOnePathWhicheverEndAClientStartsFrom)
{
    const Inst host = computerSystem("ZEQXJP_ComputerSystem", hostName());
    broker->setUpcallInstances("root/zeqag", "CIM_ComputerSystem", {host});
    const std::vector<Inst> controllers = enumerate("KRNA_ControllerPortController");
    ASSERT_GT(controllers.size(), 1u);
    for (const PlayedServer& server : SERVERS) {
        // Another server: the module is loaded anew, as a new process.
        broker->cleanupAll();
        broker->playServer(server.server);
        for (const char* association : {HHR_CONFORMANCE, HHRC_CONFORMANCE}) {
            SCOPED_TRACE(std::string(server.name) + " " + association);
            std::set<std::string> paths;
            auto take = [&](const Path& p) {
                const Value* profile = find(p.keys, "ConformantStandard");
                ASSERT_TRUE(profile && profile->ref) << p.text();
                EXPECT_EQ(server.interop, profile->ref->ns) << p.text();
                paths.insert(named(p));
            };
            auto follow = [&](const Path& from) {
                std::vector<Path> found;
                ASSERT_TRUE(broker->referenceNames(association, from, nullptr, nullptr, found).ok()) << from.text();
                EXPECT_FALSE(found.empty()) << from.text();
                for (const Path& p : found)
                    take(p);
            };
            const std::vector<Inst> all = enumerateIn(moduletest::NS, association);
            ASSERT_FALSE(all.empty());
            for (const Inst& a : all)
                take(a.path);
            for (const char* ns : server.names) {
                for (const Inst& a : enumerateIn(ns, association))
                    take(a.path);
                follow(in(ns, *all[0].prop("ConformantStandard")->ref));
            }
            if (std::string(association) == HHRC_CONFORMANCE) {
                for (const Inst& controller : controllers)
                    follow(controller.path);
            } else {
                follow(host.path);
            }
            EXPECT_EQ(all.size(), paths.size());
        }
    }
}

// The server is asked for its interop namespace once while the profile
// providers are loaded: every request names the same, whatever the server
// answers later. An up-call that fails tells nothing: that request names
// "root/PG_InterOp", and the next one asks again.
TEST_F(ProfileModule, TheInteropNamespaceIsAskedOnceAndAFailureAgain)
{
    const char* const PROFILE = "KRNA_ProfileHHRRegisteredProfile";
    broker->playServer(Broker::Server::Sfcb);
    auto profileNamespace = [&] {
        const std::vector<Inst> all = enumerate(PROFILE);
        return all.size() == 1 ? all[0].path.ns : std::string("(not one instance)");
    };
    auto upcallsOf = [&](const std::function<std::string()>& request, size_t& upcalls) {
        const size_t before = broker->upcallCount();
        const std::string answer = request();
        upcalls = broker->upcallCount() - before;
        return answer;
    };
    size_t upcalls = 0;
    broker->setUpcallError("root/interop", "CIM_IndicationSubscription", CMPI_RC_ERR_FAILED);
    EXPECT_EQ(upcallsOf(profileNamespace, upcalls), "root/PG_InterOp");
    EXPECT_EQ(upcalls, 1u);
    broker->setUpcallInstances("root/interop", "CIM_IndicationSubscription", {});
    EXPECT_EQ(upcallsOf(profileNamespace, upcalls), "root/interop");
    EXPECT_EQ(upcalls, 1u);
    // Known now: asked no more, and kept whatever the server would answer.
    broker->setUpcallError("root/interop", "CIM_IndicationSubscription", CMPI_RC_ERR_FAILED);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(upcallsOf(profileNamespace, upcalls), "root/interop");
        EXPECT_EQ(upcalls, 0u);
    }
    // OpenPegasus's answer, no such namespace, is an answer too.
    broker->cleanupAll();
    broker->playServer(Broker::Server::Pegasus);
    broker->setUpcallError("root/interop", "CIM_IndicationSubscription", CMPI_RC_ERR_INVALID_NAMESPACE);
    EXPECT_EQ(upcallsOf(profileNamespace, upcalls), "root/PG_InterOp");
    EXPECT_EQ(upcalls, 1u);
    EXPECT_EQ(upcallsOf(profileNamespace, upcalls), "root/PG_InterOp");
    EXPECT_EQ(upcalls, 0u);
}

TEST_F(ProfileModule, ARunLeavesItsJobAndRecordBehind)
{
    const std::vector<Inst> devices = enumerate("KRNA_Device");
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ("\"VSK0042\"", text(devices[0], "DeviceID"));
    const size_t jobsBefore = enumerate("KRNA_DiagConcreteJob").size();

    Value ret;
    // The method's name is compared without regard to case.
    ASSERT_TRUE(runDiagnostic("runkrnadiagnostic", diagService("TestAdapterInfo"), "VSK0042", ret).ok());
    EXPECT_EQ("0", valueText(ret));
    const std::vector<Inst> jobs = enumerate("KRNA_DiagConcreteJob");
    ASSERT_EQ(jobsBefore + 1, jobs.size());
    EXPECT_EQ("7", text(jobs.back(), "JobState"));
    const std::vector<Inst> records = enumerate("KRNA_DiagServiceRecord");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(text(jobs.back(), "InstanceID"), text(records.back(), "InstanceID"));
    EXPECT_NE(std::string::npos, text(records.back(), "RecordData").find("Device Location : PCI slot"));

    // The run's associations lead a client to its job and record as they
    // read themselves, every property (the report too): from the service
    // through the owning-job association, from the controller through the
    // affected-job one, from the test's log through the log's records.
    const Path log{moduletest::NS, "KRNA_DiagLog", {{"InstanceID", Value::string("TestAdapterInfo")}}};
    const struct {
        const char* association;
        Path from;
        const Inst& leadsTo;
    } runAssociations[] = {
        {"KRNA_OwningJobElement", diagService("TestAdapterInfo"), jobs.back()},
        {"KRNA_AffectedJobElement", moduletest::diagDevice("VSK0042"), jobs.back()},
        {"KRNA_LogManagesRecord", log, records.back()},
    };
    for (const auto& association : runAssociations) {
        std::vector<Inst> found;
        ASSERT_TRUE(broker->associators(association.association, association.from, nullptr, nullptr, nullptr, nullptr,
                                        found)
                        .ok())
            << association.association;
        ASSERT_FALSE(found.empty()) << association.association;
        EXPECT_EQ(mofText(found.back()), mofText(association.leadsTo)) << association.association;
    }

    // Refused: a service name in other case, a controller that is none.
    EXPECT_EQ(CMPI_RC_ERR_FAILED, runDiagnostic("RunKRNADiagnostic", diagService("selfdrivetest"), "VSK0042", ret).rc);
    EXPECT_EQ(CMPI_RC_ERR_FAILED, runDiagnostic("RunKRNADiagnostic", diagService("TestAdapterInfo"), "NONE", ret).rc);
    EXPECT_EQ(jobsBefore + 1, enumerate("KRNA_DiagConcreteJob").size());
    Named out;
    EXPECT_EQ(CMPI_RC_ERR_NOT_SUPPORTED,
              broker->invokeMethod(diagService("TestAdapterInfo"), "StartService", {}, out, ret).rc);

    // Five minutes later everything is gone.
    moduletest::now() += 301ull * 1000000ull;
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
    EXPECT_TRUE(enumerate("KRNA_LogManagesRecord").empty());
}

TEST_F(ProfileModule, CimEnumRunsATestAndListsItsRecord)
{
    const std::string service = "KRNA_DiagService.SystemCreationClassName=\"PG_ComputerSystem\","
                                "SystemName=\"localhost\",CreationClassName=\"KRNA_DiagService\","
                                "Name=\"TestAdapterTest\"";
    const std::string element = "ManagedElement=KRNA_Device.SystemCreationClassName=\"PG_ComputerSystem\","
                                "SystemName=\"localhost\",CreationClassName=\"KRNA_Device\",DeviceID=\"VSK0042\"";
    std::string output;
    ASSERT_EQ(0, moduletest::runCimEnum("--invoke '" + service + "' RunKRNADiagnostic '" + element +
                                            "' --list KRNA_DiagServiceRecord",
                                        output))
        << output;
    EXPECT_EQ(0u, output.find("ReturnValue = 0;\n")) << output;
    EXPECT_NE(std::string::npos, output.find("RecordData = \"Adapter Test Successful\\n\";")) << output;
    EXPECT_EQ(2, moduletest::runCimEnum("--invoke 'KRNA_DiagService.Name=\"x' RunKRNADiagnostic", output));

    ASSERT_EQ(0, moduletest::runCimEnum("--namespace root/PG_InterOp KRNA_ProfileHHRRegisteredProfile", output));
    EXPECT_NE(std::string::npos, output.find("InstanceID = \"KRNA:HHRRegisteredProfile\";")) << output;
}

} // namespace
