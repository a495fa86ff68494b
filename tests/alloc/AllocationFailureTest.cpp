// Allocation failures, one per run, swept over a configuration read of the
// simulated controllers and over the Tarnell monitor's start and polls: no
// run crashes, leaks or ends with a partial configuration, and none raises
// an event that a run without failures does not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FailingAllocator.h"
#include "MonitorFixture.h"
#include "ProgramSweep.h"
#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/DynamicBuffer.h"
#include "RaidModel/Implementation/Tarnell/TarnellEvents.h"
#include "SweepPoints.h"
#include "TarnellSim.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMSystem.h"
#include "monitor/NRMEventCollection.h"
#include "monitor/tarnell/TarnellRaidMonitor.h"
#include "support/TestUtil.h"

namespace {

// Where two texts part, for a failure message.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return "they part at " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": \"" +
           expected.substr(from, 120) + "\" became \"" + actual.substr(from, 120) + "\"";
}

// Whether a library's request for 64 bytes is served.
bool libraryServes()
{
    try {
        DynamicBuffer buffer;
        return buffer.Alloc(64) != nullptr;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// With one thread chosen, a failure armed fails that thread's request only,
// though a library's thread was already asking when it was chosen (past the
// look at its thread, held there through the seam until the failure is
// armed).
TEST(AllocationFailure, OnlyTheChosenThreadFailsThoughAnotherWasAlreadyAsking)
{
    static std::atomic<bool> held, armedNow;
    static thread_local bool holdHere = false;
    // Anew for each run of the test (--gtest_repeat): a run that found them
    // set would arm the failure before the other thread asks.
    held = false;
    armedNow = false;
    allocfail::setAfterThreadLook([] {
        if (!holdHere)
            return;
        holdHere = false;
        held = true;
        while (!armedNow)
            std::this_thread::yield();
    });
    bool otherServed = false;
    std::thread other([&] {
        holdHere = true;
        otherServed = libraryServes();
    });
    while (!held)
        std::this_thread::yield();
    allocfail::onlyThisThread(true);
    allocfail::failAt(1);
    armedNow = true;
    other.join();
    allocfail::setAfterThreadLook(nullptr);
    const bool ownServed = libraryServes();
    const bool failed = allocfail::disarm();
    allocfail::onlyThisThread(false);
    EXPECT_TRUE(otherServed) << "the thread not chosen was failed";
    EXPECT_FALSE(ownServed);
    EXPECT_TRUE(failed);
}

// The document of the default scenario's two controllers: whole with code 0,
// or code -3 with no document at all; nothing leaks (the sanitizer's leak
// check), and the library reads the whole configuration again afterwards.
TEST(AllocationFailure, ConfigurationReadIsWholeOrFailsWithResourceError)
{
    testsupport::TempCwd dir;
    tarnellsim::reset();
    TarnellLib lib;
    char* xml = nullptr;
    ASSERT_EQ(lib.getSystemConfig(&xml).getReturn(), Ret::SUCCESS);
    const std::string expected = xml;
    lib.freeBuffer(xml);

    xml = nullptr;
    allocfail::startCount();
    lib.getSystemConfig(&xml);
    const unsigned long total = allocfail::count();
    lib.freeBuffer(xml);

    int faults = 0;
    int failedRuns = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 1200)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        xml = nullptr;
        allocfail::failAt(n);
        const Ret ret = lib.getSystemConfig(&xml);
        failedRuns += allocfail::disarm();
        const std::string got = xml ? xml : "";
        if (ret.getReturn() == Ret::SUCCESS && got != expected) {
            ADD_FAILURE() << "allocation " << n << ": a partial document with code 0; "
                          << firstDifference(expected, got);
            ++faults;
        } else if (ret.getReturn() != Ret::SUCCESS && (ret.getReturn() != Ret::RESOURCE || xml)) {
            ADD_FAILURE() << "allocation " << n << ": code " << ret.getReturn()
                          << (xml ? " with a document" : " without a document");
            ++faults;
        }
        lib.freeBuffer(xml);
    }
    EXPECT_GT(failedRuns, 0);

    xml = nullptr;
    ASSERT_EQ(lib.getSystemConfig(&xml).getReturn(), Ret::SUCCESS);
    EXPECT_EQ(expected, xml);
    lib.freeBuffer(xml);
}

namespace {

// The monitor's waits: the clocks move on a second each, and the monitor
// stops after the set number of waits.
struct MonitorWaits {
    static inline TarnellRaidMonitor* monitor = nullptr;
    static inline int count = 0;
    static inline int stopAfter = 0;

    static void wait(long milliSec)
    {
        const uint32_t seconds = static_cast<uint32_t>(milliSec / 1000);
        monitortest::FixedClock::advance(static_cast<time_t>(seconds));
        tarnellsim::advanceClock(seconds);
        if (monitor && ++count >= stopAfter)
            monitor->stop();
    }
};

std::string eventText(const NRMEvent& e)
{
    const Addr& a = e.address;
    return std::to_string(e.eventId) + " at " + std::to_string(a.getAdapterID()) + "/" +
           std::to_string(a.getChannelID()) + "/" + std::to_string(a.getDeviceID()) + "/" +
           std::to_string(a.getLogicalDriveID()) + ": " + e.text;
}

} // namespace

// The Tarnell monitor over controllers that do not change, started against
// the snapshot of a run before: its start-up comparison, then 17 one-second
// polls, of which one reads the configuration again (the poll rebuilds
// every 15 seconds) and three store the snapshot. A failed allocation may
// cost events, but raises none that the run without failures does not
// raise, and leaves the snapshot as it was.
TEST(AllocationFailure, TarnellMonitorRaisesNothingFromAFailedReading)
{
    testsupport::TempCwd dir;
    monitortest::MonitorDir monitorDir;
    const BaseRaidMonitor::SleepFunction previousSleep = BaseRaidMonitor::setSleepForTest(&MonitorWaits::wait);
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    for (tarnellsim::Controller& c : scenario.controllers)
        c.tasks.clear(); // no progress to report
    const std::string snapshotPath = monitorDir.libDir + "WATCHTARNELLConfig.xml";

    // The events of one start, with the allocation n failing (0: none).
    auto run = [&](unsigned long n) {
        tarnellsim::reset(scenario);
        TarnellEvents::resetForTest();
        TarnellLib::resetPollClocksForTest();
        std::vector<std::string> events;
        TarnellLib lib;
        TarnellRaidMonitor monitor(&lib, monitorDir.logDir());
        MonitorWaits::monitor = &monitor;
        MonitorWaits::count = 0;
        MonitorWaits::stopAfter = 17;
        if (n != 0)
            allocfail::failAt(n);
        else
            allocfail::startCount();
        monitor.start();
        allocfail::disarm();
        MonitorWaits::monitor = nullptr;
        EXPECT_TRUE(monitor.isStopped());
        for (const NRMEvent& e : monitor.getEvents(0))
            events.push_back(eventText(e));
        return events;
    };

    run(0); // stores the first snapshot
    const std::vector<std::string> baseline = run(0);
    const unsigned long total = allocfail::count();
    const std::string snapshot = testsupport::readFile(snapshotPath);
    ASSERT_FALSE(snapshot.empty());

    int faults = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 200)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        std::multiset<std::string> allowed(baseline.begin(), baseline.end());
        for (const std::string& event : run(n)) {
            auto found = allowed.find(event);
            if (found != allowed.end()) {
                allowed.erase(found);
                continue;
            }
            ADD_FAILURE() << "allocation " << n << " raised " << event;
            ++faults;
        }
        if (testsupport::readFile(snapshotPath) != snapshot) {
            ADD_FAILURE() << "allocation " << n << " changed the snapshot";
            ++faults;
        }
    }
    BaseRaidMonitor::setSleepForTest(previousSleep);
}

namespace {

// The objects of a tree, each as its class and address, in tree order.
std::vector<std::string> describe(RaidObject* root)
{
    std::vector<std::string> objects;
    std::vector<RaidObject*> all;
    if (root)
        root->getChildren(all, "RaidObject", true, true);
    for (RaidObject* o : all) {
        const Addr& a = o->getAddr();
        objects.push_back(std::string(o->typeName()) + " " + std::to_string(a.getAdapterID()) + "/" +
                          std::to_string(a.getChannelID()) + "/" + std::to_string(a.getDeviceID()) + "/" +
                          std::to_string(a.getLogicalDriveID()));
    }
    return objects;
}

} // namespace

// The monitors read their snapshot again at every retried start: a reading
// that runs out of memory throws with no tree, a reading that does not gives
// the whole tree, and neither keeps a descriptor or an object (the sanitizer
// checks the memory). Each run reads with a new builder, whose text has yet
// to grow to the file's size.
TEST(AllocationFailure, SnapshotReadIsWholeOrFailsKeepingNothing)
{
    testsupport::TempCwd dir;
    tarnellsim::reset();
    const char* const name = "WATCHTARNELLConfig.xml";
    std::vector<std::string> whole;
    {
        TarnellLib lib;
        NRMConfigBuilder builder(name);
        builder.build(lib.getNewSystem(), nullptr);
        builder.writeXML();
        builder.readXML();
        whole = describe(builder.nrmSystem);
    }
    ASSERT_GT(whole.size(), 20u);
    const int descriptors = testsupport::openDescriptorsBesideLogs();
    const uint32_t objects = globalRaidObjectCounter;
    unsigned long total = 0;
    {
        NRMConfigBuilder builder(name);
        allocfail::startCount();
        builder.readXML();
        total = allocfail::count();
    }

    int faults = 0;
    int failedRuns = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 400)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        {
            NRMConfigBuilder builder(name);
            allocfail::failAt(n);
            bool threw = false;
            try {
                builder.readXML();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failedRuns += allocfail::disarm();
            if (threw && builder.nrmSystem) {
                ADD_FAILURE() << "allocation " << n << ": a tree after the reading failed";
                ++faults;
            } else if (!threw && describe(builder.nrmSystem) != whole) {
                ADD_FAILURE() << "allocation " << n << ": a partial tree";
                ++faults;
            }
        }
        if (testsupport::openDescriptorsBesideLogs() != descriptors) {
            ADD_FAILURE() << "allocation " << n << ": descriptors " << descriptors << " became "
                          << testsupport::openDescriptorsBesideLogs();
            ++faults;
        }
        if (globalRaidObjectCounter != objects) {
            ADD_FAILURE() << "allocation " << n << ": objects " << objects << " became " << globalRaidObjectCounter;
            ++faults;
        }
    }
    EXPECT_GT(failedRuns, 0);
}

// The Tarnell monitor tries its start-up comparison again each cycle while
// it runs out of memory. Here every attempt fails at the same request: the
// attempts hold no more than one configuration between them, keep no
// descriptor, and queue nothing; the attempt that succeeds queues the whole
// comparison, as a start without failures does.
TEST(AllocationFailure, TarnellStartUpRetriesHoldOneConfigurationAndQueueAllOrNothing)
{
    testsupport::TempCwd dir;
    monitortest::MonitorDir monitorDir;
    // A stored snapshot that differs from the controllers, so that the
    // comparison raises events.
    tarnellsim::Scenario stored = tarnellsim::defaultScenario();
    tarnellsim::Scenario live = stored;
    live.controllers.pop_back();
    {
        tarnellsim::reset(stored);
        TarnellLib lib;
        NRMConfigBuilder builder(monitorDir.libDir + "WATCHTARNELLConfig.xml");
        builder.build(lib.getNewSystem(), nullptr);
        builder.writeXML();
    }

    struct Attempts {
        std::vector<std::string> events;
        std::vector<size_t> held; // the systems the library holds after each attempt
        int failed = 0;
        bool happened = false;
        bool descriptorsKept = true;
    };
    const int ATTEMPTS = 4;
    // Up to ATTEMPTS attempts, each failing at the allocation n (0: none),
    // then one without failures when none succeeded.
    auto attempts = [&](unsigned long n) {
        Attempts result;
        tarnellsim::reset(live);
        TarnellEvents::resetForTest();
        TarnellLib::resetPollClocksForTest();
        TarnellLib lib;
        TarnellRaidMonitor monitor(&lib, monitorDir.logDir());
        monitor.running = true;
        int descriptors = -1;
        bool done = false;
        for (int k = 0; k < ATTEMPTS && !done; ++k) {
            if (n != 0)
                allocfail::failAt(n);
            else
                allocfail::startCount();
            done = monitor.tarnellEventPersistence();
            result.happened = allocfail::disarm() || result.happened;
            result.failed += !done;
            result.held.push_back(lib.heldSystemCount());
            if (descriptors < 0)
                descriptors = testsupport::openDescriptorsBesideLogs();
            result.descriptorsKept = result.descriptorsKept && testsupport::openDescriptorsBesideLogs() == descriptors;
        }
        if (!done) {
            EXPECT_TRUE(monitor.tarnellEventPersistence()) << "allocation " << n;
        }
        for (const NRMEvent& e : monitor.getEvents(0))
            result.events.push_back(eventText(e));
        return result;
    };

    const Attempts baseline = attempts(0);
    const unsigned long total = allocfail::count();
    ASSERT_EQ(baseline.failed, 0);
    ASSERT_FALSE(baseline.events.empty());
    const std::multiset<std::string> expected(baseline.events.begin(), baseline.events.end());

    int faults = 0;
    int retried = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 150)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        const Attempts run = attempts(n);
        retried += run.failed > 1;
        if (std::multiset<std::string>(run.events.begin(), run.events.end()) != expected) {
            ADD_FAILURE() << "allocation " << n << ": " << run.events.size() << " events after " << run.failed
                          << " failed attempts, not the " << expected.size() << " of the comparison";
            ++faults;
        }
        // Between failed attempts the monitor holds no configuration; the
        // library keeps at most its newest snapshot and the system it built
        // last.
        for (int k = 0; k < run.failed; ++k) {
            if (run.held[k] > 2) {
                ADD_FAILURE() << "allocation " << n << ": after " << k + 1 << " failed attempts the library holds "
                              << run.held[k] << " systems";
                ++faults;
                break;
            }
        }
        if (!run.descriptorsKept) {
            ADD_FAILURE() << "allocation " << n << ": the attempts keep descriptors";
            ++faults;
        }
    }
    EXPECT_GT(retried, 0);
}

// show_config with one request of the libraries failed from its start on
// (ProgramSweep.h): one that passes writes the whole document.
TEST(AllocationFailure, ShowConfigEndsEveryRunWithAStatusAndAMessage)
{
    testsupport::TempCwd dir;
    allocfail::sweepProgram(dir.path(), SHOW_CONFIG_FAILING, {}, {{"LD_LIBRARY_PATH", TARNELLAPI_DIR}},
                            [](const std::string& out) { return out.find("</System>") != std::string::npos; });
}
