// The alert indications of the module as a CIM server receives them, with
// the real family monitors over the simulated controllers: changes in each
// family reach the broker as the mapped class naming the element, while
// inventory enumerations run; disabling and unloading leave no thread.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "IndicationSeams.h"
#include "ModuleTestSupport.h"
#include "external/cimple/HoldOffSequences.h"
#include "PelmSim.h"
#include "storagedll/raidrec.h"

using namespace cimbroker;
using moduletest::text;
using testsupport::runningThreads;
using testsupport::threadsSettlingTo;

namespace {

const char* const ALERT = "KRNA_RaidMonitorAlertIndication";

class AlertIndicationModule : public providertest::WithIndicationSeams<moduletest::ModuleTest> {
protected:
    // The deliveries of the classes whose names begin with cls and whose
    // element path contains the text.
    size_t countOf(const std::string& cls, const std::string& element)
    {
        size_t n = 0;
        for (const Broker::Delivery& d : broker->deliveries()) {
            if (d.indication.path.cls.compare(0, cls.size(), cls) == 0 &&
                text(d.indication, "AlertingManagedElement").find(element) != std::string::npos)
                n++;
        }
        return n;
    }
    // Waits (enumerating volumes meanwhile) until more than `before` such
    // deliveries arrived; false after ten seconds.
    bool waitForMore(const std::string& cls, const std::string& element, size_t before)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
            if (countOf(cls, element) > before)
                return true;
            if (round % 50 == 0)
                enumerate("KRNA_StorageVolume");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The deliveries as "class element" lines, for failure messages.
    std::string delivered()
    {
        std::string out;
        for (const Broker::Delivery& d : broker->deliveries())
            out += d.indication.path.cls + " " + text(d.indication, "AlertingManagedElement") + "\n";
        return out;
    }
};

TEST_F(AlertIndicationModule, ChangesInEachFamilyReachTheBrokerAsTheirClass)
{
    // A first thread makes a sanitizer start its own helper thread, if any.
    std::thread([] {}).join();
    const int threadsBefore = runningThreads();
    ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(broker->enableIndications(ALERT).ok());
    // The start-up checks report the default scenarios' critical Vesk drive.
    ASSERT_TRUE(waitForMore("KRNA_LogicalDriveCritical", ":VSK0042:2\\\"", 0)) << delivered();

    // A Vesk logical drive goes critical.
    vesksim::Scenario vesk = vesksim::current();
    vesk.controllers[0].arrays[0].logicalDrives[0].state = CRITICAL;
    vesksim::reset(vesk);
    EXPECT_TRUE(waitForMore("KRNA_LogicalDriveCritical", ":VSK0042:0\\\"", 0)) << delivered();

    // A drive fails in the Tarnell simulator (reported with its FRU number).
    tarnellsim::Scenario tarnell = tarnellsim::current();
    std::string serial;
    for (tarnellsim::Device& device : tarnell.controllers[0].devices) {
        if (serial.empty() && device.type == tarnellsim::DEVTYPE_DISK && device.state == DEVSTATE_ONLINE) {
            device.state = DEVSTATE_DEAD;
            serial = device.serial;
        }
    }
    ASSERT_FALSE(serial.empty());
    const std::string tarnellKey = "DeviceID=\\\"" + serial + ":";
    const size_t tarnellBefore = countOf("KRNA_DefunctDrive", tarnellKey);
    tarnellsim::reset(tarnell);
    EXPECT_TRUE(waitForMore("KRNA_DefunctDrive", tarnellKey, tarnellBefore)) << delivered();

    // And one in the Pelm simulator.
    std::string pelmSerial;
    const pelmsim::Scenario pelm = pelmsim::current();
    for (const auto& drive : pelm.controllers[0].drives) {
        if (drive.channel == 1 && drive.target == 3)
            pelmSerial = drive.serial;
    }
    const std::string pelmKey = "DeviceID=\\\"" + pelmSerial + ":";
    const size_t pelmBefore = countOf("KRNA_DefunctDrive", pelmKey);
    ASSERT_TRUE(pelmsim::setDriveState(0, 1, 3, DRIVE_DEAD));
    EXPECT_TRUE(waitForMore("KRNA_DefunctDrive", pelmKey, pelmBefore)) << delivered();

    // Every indication names the host and carries consecutive numbers.
    const std::vector<Broker::Delivery> all = broker->deliveries();
    for (size_t i = 1; i < all.size(); ++i) {
        const std::string a = text(all[i - 1].indication, "IndicationIdentifier");
        const std::string b = text(all[i].indication, "IndicationIdentifier");
        EXPECT_EQ(std::stol(b.substr(1)), std::stol(a.substr(1)) + 1) << a << " " << b;
    }

    ASSERT_TRUE(broker->disableIndications(ALERT).ok());
    broker->deactivateFilter(moduletest::NS, ALERT);
    EXPECT_EQ(threadsSettlingTo(threadsBefore), threadsBefore);
    broker->cleanupAll();
    EXPECT_EQ(threadsSettlingTo(threadsBefore), threadsBefore);
}

// While indications are enabled the module refuses an idle cleanup of any
// of its MIs (sfcb asks only the newest of each kind): their threads would
// stop with it. Once disabled, an idle pass lets the module go.
TEST_F(AlertIndicationModule, EnabledIndicationsKeepTheModuleFromAnIdleUnload)
{
    broker->loadEveryKind(true);
    ASSERT_TRUE(broker->enableIndications(ALERT).ok());
    EXPECT_FALSE(enumerate("KRNA_StorageVolume").empty());
    Broker::Pass pass = broker->idlePass();
    EXPECT_TRUE(pass.kept);
    ASSERT_EQ(pass.steps.size(), 1u);
    EXPECT_EQ(pass.steps[0].cls, "krna_storagevolume");
    EXPECT_EQ(pass.steps[0].status.rc, CMPI_RC_DO_NOT_UNLOAD);

    ASSERT_TRUE(broker->disableIndications(ALERT).ok());
    pass = broker->idlePass();
    EXPECT_FALSE(pass.kept);
    for (const Broker::PassStep& step : pass.steps)
        EXPECT_TRUE(step.status.ok()) << step.cls;
}

// sfcb's start with saved subscriptions: it activates them again (the first
// one enables indications) before it can take indications, and a delivery
// in that window would hang the server. The module's first delivery waits
// until two seconds after the last of those calls; then every start-up
// difference arrives, while requests that make up-calls are served. A
// restart after a change delivers that change.
TEST_F(AlertIndicationModule, StartsWithSavedSubscriptionsWithoutDeliveringTooEarly)
{
    cimple::set_delivery_delay_for_test(cimple::DELIVERY_DELAY_MS);
    auto start = [this](size_t expected) {
        broker->startLikeSfcb(std::chrono::milliseconds(300));
        ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
        ASSERT_TRUE(broker->enableIndications(ALERT).ok());
        ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT, false).ok());
        EXPECT_FALSE(enumerate("KRNA_StorageVolume").empty());
        ASSERT_TRUE(broker->waitForDeliveries(expected, std::chrono::seconds(30)))
            << broker->deliveries().size() << " delivered:\n" << delivered();
        EXPECT_GE(broker->deliveries().front().at,
                  broker->lastStartCall() + std::chrono::milliseconds(cimple::DELIVERY_DELAY_MS));
    };
    start(133);
    ASSERT_TRUE(broker->disableIndications(ALERT).ok());
    broker->cleanupAll();

    vesksim::Scenario vesk = vesksim::current();
    vesk.controllers[0].arrays[0].logicalDrives[0].state = CRITICAL;
    vesksim::reset(vesk);
    for (const std::string& v : broker->violations())
        ADD_FAILURE() << v;
    broker.reset(new Broker());
    std::string error;
    ASSERT_TRUE(broker->loadModule(KRNACIM_MODULE, &error)) << error;
    start(1);
    EXPECT_TRUE(waitForMore("KRNA_LogicalDriveCritical", ":VSK0042:0\\\"", 0)) << delivered();
    ASSERT_TRUE(broker->disableIndications(ALERT).ok());
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Sleeps of the monitors and of the module short enough for several
// processes of this test at once, long enough to leave the processors to
// them.
void briefMonitorSleep(long milliSec)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliSec, 50L)));
}
void briefSleep(cimple::uint64 usec)
{
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<cimple::uint64>(usec, 50000)));
}

// Within the hold-off of the first delivery (the real delay, with sfcb's
// start played), each order of two calls that start or stop the alerts ends
// within three seconds (the alert provider joins its threads at a disabling
// and an unload, once the delivery thread went through what it took and the
// monitors stopped), and the controller cards are served meanwhile. Where no
// call stopped them, the start-up differences are delivered once the delay
// has passed, none dropped.
TEST_F(AlertIndicationModule, CallsWithinTheFirstDeliveryHoldOffNeverWaitForIt)
{
    // Loaded once here; each sequence only enumerates them.
    EXPECT_FALSE(enumerate("KRNA_ControllerCard").empty());
    const cimpletest::HoldOffTarget target{broker.get(), moduletest::NS, ALERT,
                                           [this] {
                                               std::vector<Inst> cards;
                                               return broker->enumerateInstances(moduletest::NS,
                                                                                 "KRNA_ControllerCard", cards);
                                           },
                                           std::chrono::seconds(3), [] {
                                               // As the delivery thread logs it before each.
                                               return occurrences(testsupport::readFile("KRNAIndication.log"),
                                                                  ": Delivering indication");
                                           }};
    auto settle = [this](const cimpletest::CallPair& pair, int) -> std::string {
        if (pair.has(cimpletest::StartStop::Enable) || pair.has(cimpletest::StartStop::Disable) ||
            pair.has(cimpletest::StartStop::Cleanup))
            return "";
        if (!broker->waitForDeliveries(1, std::chrono::seconds(5)))
            return "nothing was delivered\n";
        const size_t dropped = cimpletest::droppedIndications(*broker);
        return dropped ? std::to_string(dropped) + " dropped, though no call stopped them\n" : "";
    };
    // Each sequence's monitors and logs in a directory of their own.
    auto prepareChild = [] {
        char name[] = "sequenceXXXXXX";
        if (!mkdtemp(name) || chdir(name) != 0)
            return;
        // Kept: the process ends without destroying it.
        monitortest::MonitorDir* dir = new monitortest::MonitorDir;
        dir->installCatalogue(monitortest::testCatalogue());
        BaseRaidMonitor::setSleepForTest(&briefMonitorSleep);
        cimple::Time::set_sleep(&briefSleep);
        void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        if (auto setLogDirectory =
                module ? reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory")) : nullptr)
            setLogDirectory(moduletest::currentDirectory().c_str());
    };
    for (const std::string& failure : cimpletest::playEveryPair(target, settle, prepareChild))
        ADD_FAILURE() << failure;
}

std::atomic<bool> monitorSlept{false};
void noteAndSleep(long milliSec)
{
    monitorSlept = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliSec));
}

// The alert provider's load takes two seconds (two of the monitors wait a
// second each as they are made): a request that loads another provider
// meanwhile is answered before that load ends.
TEST_F(AlertIndicationModule, ARequestForAnotherProviderDoesNotWaitForTheAlertProvidersLoad)
{
    using Clock = std::chrono::steady_clock;
    monitorSlept = false;
    const BaseRaidMonitor::SleepFunction previous = BaseRaidMonitor::setSleepForTest(&noteAndSleep);
    Clock::time_point loaded;
    std::thread loading([&] {
        EXPECT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
        loaded = Clock::now();
    });
    for (const auto end = Clock::now() + std::chrono::seconds(10); !monitorSlept && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(enumerate("KRNA_ControllerCard").empty());
    const Clock::time_point answered = Clock::now();
    loading.join();
    BaseRaidMonitor::setSleepForTest(previous);
    EXPECT_TRUE(monitorSlept);
    EXPECT_TRUE(answered < loaded) << "the request was answered "
                                   << std::chrono::duration_cast<std::chrono::milliseconds>(answered - loaded).count()
                                   << " ms after the load ended";
}

TEST_F(AlertIndicationModule, MonitorCoreNamesOfTheModuleResolveIntoLibwatchqorl)
{
    // Looked up in the module's own load order, as its references bind.
    void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    for (const char* name : {"_ZN15BaseRaidMonitor17getNumberOfEventsEv", "_ZN15BaseRaidMonitor9getEventsEP8NRMEventi",
                             "_ZN15BaseRaidMonitor9isStoppedEv", "_ZN8NRMEventC1Ev"}) {
        void* symbol = dlsym(module, name);
        Dl_info info{};
        ASSERT_TRUE(symbol && dladdr(symbol, &info)) << name;
        EXPECT_NE(std::string(info.dli_fname).find("/libwatchqorl.so"), std::string::npos) << name << " "
                                                                                          << info.dli_fname;
    }
    dlclose(module);
}

// cim_enum --indications over a copy of the built libraries in the test's
// directory, so that the monitors' files and the module's logs stay there:
// the default scenarios' changes arrive as numbered indications of the
// module's classes, and the program ends by itself; early, with status 2,
// when they cannot be written.
TEST(AlertIndicationCimEnum, PrintsTheIndicationsOfTheDefaultScenarios)
{
    namespace fs = std::filesystem;
    const fs::path built = fs::path(KRNACIM_MODULE).parent_path();
    const fs::path lib = fs::current_path() / "lib";
    fs::create_directory(lib);
    fs::create_directory(fs::current_path() / "logs");
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && (entry.path().extension() == ".so" || name == "RaidNLS.properties"))
            fs::copy_file(entry.path(), lib / name);
    }

    std::string output;
    ASSERT_EQ(0, moduletest::runCimEnum("--indications 4", output, (lib / "libkrnacim.so").string())) << output;
    std::vector<std::string> classes;
    for (size_t at = output.find("instance of "); at != std::string::npos; at = output.find("instance of ", at + 1)) {
        const size_t start = at + 12;
        classes.push_back(output.substr(start, output.find('\n', start) - start));
        const size_t id = output.find("IndicationIdentifier = \"", at);
        ASSERT_NE(id, std::string::npos);
        EXPECT_EQ(output.compare(id + 24, std::to_string(classes.size()).size() + 1,
                                 std::to_string(classes.size()) + "-"),
                  0)
            << output.substr(at, 200);
        EXPECT_EQ(classes.back().rfind("KRNA_", 0), 0u) << classes.back();
    }
    // Among them the critical Vesk logical drive of the default scenario.
    EXPECT_NE(std::find(classes.begin(), classes.end(), "KRNA_LogicalDriveCritical"), classes.end()) << output;
    EXPECT_TRUE(fs::exists(lib / "NRMConfig.conf"));
    EXPECT_TRUE(fs::exists(fs::current_path() / "logs" / "krnalogs" / "KRNAIndication.log"));

    // Indications that cannot be written end the watch: status 2, with the
    // message (standard error is what the test reads here).
    EXPECT_EQ(2, moduletest::runCimEnum("--indications 4 2>&1 >/dev/full", output, (lib / "libkrnacim.so").string()))
        << output;
    EXPECT_NE(output.find("cim_enum: the output cannot be written: "), std::string::npos) << output;
}

} // namespace
