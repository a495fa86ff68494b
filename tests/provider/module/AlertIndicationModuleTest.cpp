// The alert indications of the module as a CIM server receives them, with
// the real family monitors over the simulated controllers: changes in each
// family reach the broker as the mapped class naming the element, while
// inventory enumerations run; disabling and unloading leave no thread.

#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "IndicationSeams.h"
#include "ModuleTestSupport.h"
#include "external/cimple/HoldOffSequences.h"
#include "external/cimple/StopWithADeliveryUnderWay.h"
#include "PelmSim.h"
#include "storagedll/raidrec.h"
#include "support/TestUtil.h"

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
    // deliveries arrived; false after twenty seconds (scaled).
    bool waitForMore(const std::string& cls, const std::string& element, size_t before)
    {
        const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::seconds(20));
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
            if (countOf(cls, element) > before)
                return true;
            if (round % 50 == 0)
                enumerate("KRNA_StorageVolume");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The indications the alert provider handed over since the test began,
    // and those the framework dropped (each also said in the indication
    // log): the framework's counts are the process's.
    size_t handedOver() const { return static_cast<size_t>(counts.handedOver()); }
    size_t dropped() const { return static_cast<size_t>(counts.dropped()); }
    static size_t droppedLines()
    {
        return moduletest::occurrences(testsupport::readFile("KRNAIndication.log"), " was dropped: ");
    }

    // The deliveries from the one numbered `from` on that repeat an earlier
    // one: the same class, element, description and severity (their
    // identifiers and times differ); one line each. The periodic reminder of
    // a critical logical drive comes again by design (every 8 hours of the
    // monitors' clock, which runs fast here).
    std::string repeats(size_t from = 0)
    {
        std::set<std::string> seen;
        std::string out;
        const std::vector<Broker::Delivery> all = broker->deliveries();
        for (size_t i = 0; i < all.size(); i++) {
            const Inst& d = all[i].indication;
            if (text(d, "Description").find("Periodic[") != std::string::npos)
                continue;
            const std::string line = d.path.cls + " " + text(d, "AlertingManagedElement") + " " +
                                     text(d, "Description") + " " + text(d, "PerceivedSeverity") + "\n";
            if (!seen.insert(line).second && i >= from)
                out += line;
        }
        return out;
    }

    // What the monitors of the default scenarios report at their first
    // start. The periodic reminders of the critical logical drives come
    // besides, every 8 hours of the monitors' clock, which runs fast here:
    // how many came by a given moment depends on the machine's speed.
    static const size_t START_UP_DIFFERENCES = 130;

    // The deliveries but the periodic reminders.
    size_t notPeriodic()
    {
        size_t n = 0;
        for (const Broker::Delivery& d : broker->deliveries())
            n += text(d.indication, "Description").find("Periodic[") == std::string::npos;
        return n;
    }
    // The deliveries of the Qorl monitor but its reminders (their
    // descriptions name its controller).
    size_t qorlAlerts()
    {
        size_t n = 0;
        for (const Broker::Delivery& d : broker->deliveries()) {
            const std::string description = text(d.indication, "Description");
            n += description.find("VSK0042") != std::string::npos &&
                 description.find("Periodic[") == std::string::npos;
        }
        return n;
    }
    // Waits until `done` answers true (a guard of two minutes against a
    // hang, for a slow lane on a loaded machine).
    template <class Done>
    static bool waitUntil(Done done)
    {
        using namespace std::chrono;
        for (const auto end = steady_clock::now() + testsupport::hangLimit(minutes(2)); steady_clock::now() < end;) {
            if (done())
                return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return done();
    }
    // Waits until at least `least` deliveries but reminders arrived.
    bool waitForNotPeriodic(size_t least)
    {
        return waitUntil([&] { return notPeriodic() >= least; });
    }

    // Waits until at least `least` indications but reminders arrived and
    // every one handed over since `before` arrived (guards against a hang),
    // then expects none dropped. Answers how many arrived.
    size_t expectEveryAlertOnce(size_t least, size_t before)
    {
        using namespace std::chrono;
        EXPECT_TRUE(waitForNotPeriodic(least))
            << notPeriodic() << " of at least " << least << " delivered:\n" << delivered();
        size_t handed = 0;
        for (const auto end = steady_clock::now() + testsupport::hangLimit(seconds(60)); steady_clock::now() < end;) {
            handed = handedOver() - before;
            if (broker->deliveries().size() == handed && handedOver() - before == handed)
                break;
            std::this_thread::sleep_for(milliseconds(10));
        }
        EXPECT_EQ(broker->deliveries().size(), handed) << "handed over since the start";
        EXPECT_EQ(dropped(), 0u);
        EXPECT_EQ(droppedLines(), 0u);
        return broker->deliveries().size();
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
    // The framework's delivering threads end on their own once let go (their
    // count shows it): those of earlier tests first.
    ASSERT_TRUE(cimpletest::IndicationCounts::noThreadLeft());
    const int threadsBefore = runningThreads();
    const unsigned long unjoinedBefore = moduletest::unjoinedThreads();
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
    const std::string serial = tarnellsim::failFirstOnlineDisk(tarnell);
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
    EXPECT_EQ(moduletest::unjoinedThreads(), unjoinedBefore);
    EXPECT_TRUE(cimpletest::IndicationCounts::noThreadLeft());
    EXPECT_EQ(threadsSettlingTo(threadsBefore), threadsBefore);
    broker->cleanupAll();
    EXPECT_EQ(moduletest::unjoinedThreads(), unjoinedBefore);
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

// sfcb enables a filter on the alert class once for each of the 113 classes
// it covers (activateFilter, then enableIndications), at the subscription's
// creation and again at each start with the subscription saved, before it
// can take indications there. Every alert the monitors raise reaches the
// server once, none dropped, none repeated, none while sfcb is starting:
// the 130 start-up differences of the default scenarios at the
// subscription, and at each restart what the monitors find again (the Qorl
// monitor checks every controller at its first start), with a change made
// while the server was down.
TEST_F(AlertIndicationModule, SfcbDeliversEveryAlertOnceAtTheSubscriptionAndAtEachRestart)
{
    cimple::set_delivery_delay_for_test(cimple::DELIVERY_DELAY_MS);
    broker->playServer(Broker::Server::Sfcb);
    ASSERT_TRUE(broker->subscribeLikeSfcb(moduletest::NS, ALERT).ok());
    expectEveryAlertOnce(START_UP_DIFFERENCES, 0);
    EXPECT_EQ(repeats(), "");
    // What the Qorl monitor reports at a first start but its reminders.
    const size_t qorlChecks = qorlAlerts();
    ASSERT_GT(qorlChecks, 0u);

    for (int restart = 1; restart <= 3; restart++) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        // sfcb's stop, then a new server process with the saved subscription.
        broker->stopPass();
        broker->cleanupAll();
        for (const std::string& v : broker->violations())
            ADD_FAILURE() << v;
        if (restart == 2) {
            vesksim::Scenario vesk = vesksim::current();
            vesk.controllers[0].arrays[0].logicalDrives[0].state = CRITICAL;
            vesksim::reset(vesk);
        }
        broker.reset(new Broker());
        std::string error;
        ASSERT_TRUE(broker->loadModule(KRNACIM_MODULE, &error)) << error;
        broker->playServer(Broker::Server::Sfcb);
        const size_t before = handedOver();
        broker->startLikeSfcb(std::chrono::milliseconds(300));
        ASSERT_TRUE(broker->subscribeLikeSfcb(moduletest::NS, ALERT).ok());
        EXPECT_FALSE(enumerate("KRNA_StorageVolume").empty());
        // At least what the Qorl monitor's first check finds, none of it
        // twice. The hold-off ends its delay after the start's last call at
        // the latest, whether or not the monitors' first checks have ended
        // (on a loaded machine the monitors are built and check later):
        // their alerts are waited for, the change made while the server was
        // down among them.
        EXPECT_TRUE(waitUntil([&] {
            return qorlAlerts() >= qorlChecks &&
                   (restart < 2 || countOf("KRNA_LogicalDriveCritical", ":VSK0042:0\\\"") >= 1);
        })) << qorlAlerts() << " of the Qorl monitor's " << qorlChecks << " delivered:\n" << delivered();
        EXPECT_GE(expectEveryAlertOnce(1, before), qorlChecks);
        EXPECT_EQ(repeats(), "");
        if (restart >= 2) {
            EXPECT_GE(countOf("KRNA_LogicalDriveCritical", ":VSK0042:0\\\""), 1u) << delivered();
        }
    }
}

// sfcb's stop with an alert under way: its delivery blocks inside the
// server, whose stop loop holds what it needs, while the stop pass disables
// the alerts (the provider joins its delivery thread, which waits for that
// delivery) and cleans the provider up: neither waits for it. Once the stop
// has ended the delivery fails; every alert handed over is delivered or
// dropped, each drop said in the indication log.
TEST_F(AlertIndicationModule, AServersStopNeverWaitsForAnAlertUnderWay)
{
    ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(broker->enableIndications(ALERT).ok());
    // Guards of two minutes against a hang, for a slow lane on a loaded
    // machine.
    EXPECT_EQ(cimpletest::stopWithADeliveryUnderWay(*broker, testsupport::hangLimit(std::chrono::minutes(2))), "");
    EXPECT_EQ(counts.settle(), "");
    EXPECT_GE(counts.dropped(), 1u);
    EXPECT_EQ(counts.delivered(), broker->deliveries().size());
    EXPECT_EQ(droppedLines(), counts.dropped());
}

// A signal sent to a process runs on any of its threads that does not block
// it: with the alerts enabled, every thread but this one (the server's)
// blocks those a CIM server handles, so that a server's handler, which may
// allocate or lock, never interrupts the module's threads in their own
// allocations and locks (sfcb's stop then waits for ever for the monitors'
// threads its handler holds up). The threads then: the three monitors', the
// delivery thread, the framework's courier, and the writer of held lines
// while a request's lines wait for it.
TEST_F(AlertIndicationModule, EveryThreadOfTheModuleBlocksTheSignalsAServerHandles)
{
    ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(broker->enableIndications(ALERT).ok());
    ASSERT_TRUE(waitForMore("KRNA_LogicalDriveCritical", ":VSK0042:2\\\"", 0)) << delivered();
    EXPECT_FALSE(enumerate("KRNA_StorageVolume").empty());
    const std::string server = std::to_string(getpid());
    size_t others = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = task.path().filename();
        const std::string status = testsupport::readFile(task.path() / "status");
        const size_t at = status.find("\nSigBlk:");
        // A thread that ended meanwhile has no status.
        if (tid == server || at == std::string::npos)
            continue;
        others++;
        const unsigned long long blocked = std::stoull(status.substr(at + 8), nullptr, 16);
        std::string open;
        for (int sig : {SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGCHLD})
            if (!(blocked >> (sig - 1) & 1))
                open += std::string(" ") + sigabbrev_np(sig);
        EXPECT_EQ(open, "") << "thread " << tid << " leaves these open";
    }
    EXPECT_GE(others, 5u);
}

// OpenPegasus enables the alerts at its first subscription and disables
// them at the deletion of its last: subscriptions created and deleted again
// and again, some at once, report each change of a controller once (the
// monitors go on from where they stopped), the start-up differences and the
// changes made meanwhile included.
TEST_F(AlertIndicationModule, PegasusSubscriptionsCreatedAndDeletedReportEachChangeOnce)
{
    broker->playServer(Broker::Server::Pegasus);
    ASSERT_TRUE(broker->subscribeLikePegasus(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(waitForNotPeriodic(START_UP_DIFFERENCES)) << delivered();
    ASSERT_TRUE(broker->unsubscribeLikePegasus(moduletest::NS, ALERT).ok());
    const size_t firstSubscription = broker->deliveries().size();
    // Deleted at once, or once the monitors were started again.
    for (int round = 0; round < 6; round++) {
        ASSERT_TRUE(broker->subscribeLikePegasus(moduletest::NS, ALERT).ok());
        if (round % 2)
            enumerate("KRNA_StorageVolume");
        ASSERT_TRUE(broker->unsubscribeLikePegasus(moduletest::NS, ALERT).ok());
    }
    // Then a change in each family while subscribed, reported once; the
    // subscription deleted and created again, and another change in each:
    // nothing of the first is reported again.
    auto changeEachFamily = [&](int round) {
        vesksim::Scenario vesk = vesksim::current();
        vesk.controllers[0].arrays[0].logicalDrives[0].state = round == 0 ? CRITICAL : OFFLINE;
        vesksim::reset(vesk);
        EXPECT_TRUE(waitForMore(round == 0 ? "KRNA_LogicalDriveCritical" : "KRNA_LogicalDriveOffLine",
                                ":VSK0042:0\\\"", 0))
            << delivered();
        const std::string serial = tarnellsim::failFirstOnlineDisk();
        EXPECT_TRUE(waitForMore("KRNA_DefunctDrive", "DeviceID=\\\"" + serial + ":", 0)) << delivered();
        // A ready drive, then a member of the critical logical drive.
        const std::string pelmKey = std::string("DeviceID=\\\"") + (round == 0 ? "3JA0A003" : "3HZ0B003") + ":";
        const size_t pelmBefore = countOf("KRNA_DefunctDrive", pelmKey);
        ASSERT_TRUE(pelmsim::setDriveState(0, 1, round == 0 ? 3 : 0, DRIVE_DEAD));
        EXPECT_TRUE(waitForMore("KRNA_DefunctDrive", pelmKey, pelmBefore)) << delivered();
    };
    ASSERT_TRUE(broker->subscribeLikePegasus(moduletest::NS, ALERT).ok());
    changeEachFamily(0);
    ASSERT_TRUE(broker->unsubscribeLikePegasus(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(broker->subscribeLikePegasus(moduletest::NS, ALERT).ok());
    changeEachFamily(1);
    EXPECT_TRUE(broker->waitForDeliveries(handedOver(), testsupport::hangLimit(std::chrono::seconds(60))));
    // Nothing after the first subscription's start-up differences repeats
    // anything delivered before.
    EXPECT_EQ(repeats(firstSubscription), "") << "of " << broker->deliveries().size() << " delivered";
    EXPECT_EQ(broker->deliveries().size(), handedOver());
    EXPECT_EQ(dropped(), 0u);
    ASSERT_TRUE(broker->unsubscribeLikePegasus(moduletest::NS, ALERT).ok());
}

// Sleeps of the monitors and of the module short enough for several
// processes of this test at once, long enough to leave the processors to
// them. The monitors' fixed clock goes on by the time asked, as it would: a
// reminder timer that saw no time pass would take every poll for its first.
void briefMonitorSleep(long milliSec)
{
    static std::atomic<long long> slept{0};
    const long long before = slept.fetch_add(milliSec);
    monitortest::FixedClock::advance(static_cast<time_t>((before + milliSec) / 1000 - before / 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliSec, 50L)));
}
void briefSleep(cimple::uint64 usec)
{
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<cimple::uint64>(usec, 50000)));
}

// Within the hold-off of the first delivery (with sfcb's start played), each
// order of two calls that start or stop the alerts returns while the alerts
// are held back (the alert provider joins its threads at a disabling and an
// unload), and the controller cards are served meanwhile. Every alert handed
// over is delivered once the hold-off ends, but where a disabling or an
// unload left no subscription to receive it: it is dropped, each said in the
// indication log.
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
                                           [this] { return handedOver(); }, [this] { return dropped(); }};
    // Each drop is said in the indication log.
    auto settle = [&](const cimpletest::CallPair& pair, int) {
        std::string wrong = cimpletest::everyIndicationAccounted(target, pair);
        if (droppedLines() != dropped())
            wrong += std::to_string(dropped()) + " dropped, " + std::to_string(droppedLines()) + " said in the log\n";
        return wrong;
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

// The monitors' sleeps while a test holds them: each waits until the gate
// opens (a guard of a minute against a hang).
struct SleepGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
};
SleepGate& sleepGate()
{
    static SleepGate& gate = *new SleepGate;
    return gate;
}
void gatedMonitorSleep(long milliSec)
{
    SleepGate& g = sleepGate();
    {
        std::unique_lock<std::mutex> lock(g.m);
        g.waiting++;
        g.cv.notify_all();
        g.cv.wait_for(lock, testsupport::hangLimit(std::chrono::seconds(60)), [&] { return g.open; });
        g.waiting--;
    }
    briefMonitorSleep(milliSec);
}

// The alert provider's load returns while its monitors are still being
// built (each waits in a sleep the test holds): a CIM server's start, which
// waits for the load and the enabling of each saved subscription, waits for
// no monitor. A request for another provider is served meanwhile; once the
// monitors are built, the alerts of the enabling that came before arrive.
TEST_F(AlertIndicationModule, TheAlertProvidersLoadDoesNotWaitForItsMonitors)
{
    SleepGate& gate = sleepGate();
    gate.open = false;
    const BaseRaidMonitor::SleepFunction previous = BaseRaidMonitor::setSleepForTest(&gatedMonitorSleep);
    std::atomic<bool> enabled{false};
    std::thread subscribing([&] {
        EXPECT_TRUE(broker->subscribeLikePegasus(moduletest::NS, ALERT).ok());
        enabled = true;
    });
    {
        std::unique_lock<std::mutex> lock(gate.m);
        EXPECT_TRUE(gate.cv.wait_for(lock, testsupport::hangLimit(std::chrono::seconds(60)), [&] { return gate.waiting > 0; }))
            << "no monitor is being built";
    }
    for (const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::seconds(60));
         !enabled && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(enabled) << "the load or the enabling waited for a monitor being built";
    EXPECT_FALSE(enumerate("KRNA_ControllerCard").empty());
    {
        std::lock_guard<std::mutex> lock(gate.m);
        EXPECT_GT(gate.waiting, 0) << "the monitors were built before the enabling returned";
        gate.open = true;
    }
    gate.cv.notify_all();
    subscribing.join();
    BaseRaidMonitor::setSleepForTest(previous);
    EXPECT_TRUE(waitForNotPeriodic(START_UP_DIFFERENCES)) << delivered();
    ASSERT_TRUE(broker->unsubscribeLikePegasus(moduletest::NS, ALERT).ok());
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
// module's classes, and the program ends by itself once the critical Vesk
// logical drive's has come (--until); early, with status 2, when they
// cannot be written. Its listening time is a guard against a hang only.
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

    // Two minutes, scaled (at most the program's hour), for the monitors'
    // start and first polls.
    const long guard = std::min<long>(
        3600, static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                    testsupport::hangLimit(std::chrono::minutes(2)))
                                    .count()));
    const std::string listen = "--indications " + std::to_string(guard);
    std::string output;
    ASSERT_EQ(0, moduletest::runCimEnum(listen + " --until KRNA_LogicalDriveCritical", output,
                                        (lib / "libkrnacim.so").string()))
        << output;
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
    EXPECT_EQ(2, moduletest::runCimEnum(listen + " 2>&1 >/dev/full", output, (lib / "libkrnacim.so").string()))
        << output;
    EXPECT_NE(output.find("cim_enum: the output cannot be written: "), std::string::npos) << output;
}

} // namespace
