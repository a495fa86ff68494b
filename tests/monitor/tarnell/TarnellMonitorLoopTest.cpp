// The life cycle and poll loop of the Tarnell monitor, and its start-up
// comparison of the stored snapshot with the live controllers.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <string>

#include "TarnellMonitorFixture.h"

using namespace tarnelltest;
using ::testing::HasSubstr;

namespace {

// Controllers A and B with serial numbers of their own.
tarnellsim::Scenario twoControllers()
{
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    scenario.controllers = {likeFirst(2, "SERIAL-A"), likeFirst(5, "SERIAL-B")};
    return scenario;
}

std::vector<int> idsOf(const std::vector<NRMEvent>& events)
{
    std::vector<int> ids;
    for (const NRMEvent& event : events)
        ids.push_back(event.eventId);
    return ids;
}

int countOf(const std::vector<NRMEvent>& events, int id)
{
    int n = 0;
    for (const NRMEvent& event : events)
        n += event.eventId == id;
    return n;
}

} // namespace

TEST_F(TarnellMonitorTest, NoControllerQueuesOneEventWritesOneSnapshotAndIdlesUntilStopped)
{
    tarnellsim::reset(tarnellsim::Scenario{});
    makeMonitor();
    int snapshotsSeen = 0;
    Waits::hook = [&](int) {
        if (snapshotExists()) {
            ++snapshotsSeen;
            std::remove(snapshotPath().c_str());
        }
    };
    runFor(12); // two idle cycles and part of a third
    EXPECT_TRUE(monitor->isStopped());
    EXPECT_EQ(snapshotsSeen, 1);
    const std::vector<NRMEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, 201);
    EXPECT_EQ(events[0].severity, 3);
    EXPECT_EQ(events[0].objectType, NRM_OBJECT_SYSTEM);
    EXPECT_EQ(events[0].eventName, "EVENT_TARNELL_STATE_NOTFOUND");
    EXPECT_THAT(events[0].text, HasSubstr("agentEventInfNoControllers"));
    // An idle cycle polls nobody.
    EXPECT_TRUE(lib->calls.empty());
}

TEST_F(TarnellMonitorTest, StopTakesEffectWithinOneIdleStep)
{
    tarnellsim::reset(tarnellsim::Scenario{});
    makeMonitor();
    runFor(3);
    EXPECT_EQ(Waits::count, 3);
    EXPECT_TRUE(monitor->isStopped());
    EXPECT_FALSE(monitor->running);
    EXPECT_EQ(monitor->startTime.load(), 0);
}

TEST_F(TarnellMonitorTest, SnapshotIsWrittenBeforeTheFirstCycleAndAfterEveryFifth)
{
    makeMonitor();
    lib->script = [](const ScriptedLib::Call&) { return static_cast<const char*>(nullptr); };
    std::vector<int> writtenBefore;
    Waits::hook = [&](int wait) {
        if (snapshotExists()) {
            writtenBefore.push_back(wait);
            std::remove(snapshotPath().c_str());
        }
    };
    runFor(12);
    // One wait per cycle: seen at the waits of cycles 1, 6 and 11.
    EXPECT_EQ(writtenBefore, (std::vector<int>{1, 6, 11}));
}

TEST_F(TarnellMonitorTest, EventsOfAllControllersAreTranslatedOnceWithOneCounter)
{
    makeMonitor();
    lib->getNewSystem();
    const std::vector<Adapter*> adapters = currentAdapters();
    ASSERT_EQ(adapters.size(), 2u);
    const std::string id = std::to_string(adapters[0]->getAdapterID());
    std::string text;
    for (int n = 5; n <= 7; ++n)
        text += raidEvent("eventType=\"1\" eventCode=\"250\" eventNumber=\"" + std::to_string(n) + "\" adapterID=\"" +
                          id + "\"");
    // Cycle 1: both controllers' calls carry events 5-7; cycle 2 leaves the
    // buffer as it was; cycle 3 gives a text older than the counter.
    int cycle = 1;
    Waits::hook = [&](int) { ++cycle; };
    const std::string old = raidEvent("eventCode=\"250\" eventNumber=\"3\" adapterID=\"" + id + "\"");
    lib->script = [&](const ScriptedLib::Call&) -> const char* {
        if (cycle == 1)
            return text.c_str();
        return cycle == 3 ? old.c_str() : nullptr;
    };
    runFor(3);
    EXPECT_EQ(countOf(takeEvents(), 250), 3);
    ASSERT_EQ(lib->calls.size(), 6u);
    const std::vector<unsigned long> expected{1, 8, 8, 8, 8, 8};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(lib->calls[k].since, expected[k]) << "call " << k;

    // A restart of the same monitor goes on from event 8: the library keeps
    // its events, and those up to 7 were reported by the run before.
    lib->calls.clear();
    cycle = 1;
    runFor(1);
    ASSERT_FALSE(lib->calls.empty());
    EXPECT_EQ(lib->calls[0].since, 8u);
    EXPECT_EQ(countOf(takeEvents(), 250), 0);
}

TEST_F(TarnellMonitorTest, EventNumberScanIsBoundedAndUnsigned)
{
    struct Case {
        const char* text;
        bool found;
        uint32_t number;
    };
    const Case cases[] = {
        {"<RaidEvent eventNumber=\"5\" /><RaidEvent eventNumber=\"7\" />", true, 7},
        {"<RaidEvent eventNumber=\"4294967295\" />", true, 4294967295u},
        {"<RaidEvent eventNumber=\"4294967296\" />", false, 0},
        {"<RaidEvent eventNumber=\"2\" /> eventNumber", false, 0},
        {"<RaidEvent eventNumber=", false, 0},
        {"<RaidEvent eventNumber=\"", false, 0},
        {"<RaidEvent eventNumber=\"-3\" />", false, 0},
        {"<RaidEvent eventNumber = \"3\" />", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t number = 0;
        EXPECT_EQ(TarnellRaidMonitor::newestEventNumber(c.text, number), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

TEST_F(TarnellMonitorTest, StartWhileRunningReturnsAtOnce)
{
    makeMonitor();
    lib->script = [](const ScriptedLib::Call&) { return static_cast<const char*>(nullptr); };
    int nestedWaits = -1;
    Waits::hook = [&](int wait) {
        if (wait == 1) {
            monitor->start();
            nestedWaits = Waits::count - wait;
        }
    };
    runFor(2);
    EXPECT_EQ(nestedWaits, 0);
    EXPECT_TRUE(monitor->isStopped());
}

TEST_F(TarnellMonitorTest, RestartsGiveTheirSystemsBack)
{
    makeMonitor();
    lib->script = [](const ScriptedLib::Call&) { return static_cast<const char*>(nullptr); };
    runFor(1);
    runFor(1);
    const size_t held = lib->heldSystemCount();
    for (int n = 0; n < 100; ++n)
        runFor(1);
    EXPECT_LE(lib->heldSystemCount(), held);
}

TEST_F(TarnellMonitorTest, StartUpReportsRemovedControllersFirst)
{
    tarnellsim::reset(twoControllers());
    makeMonitor();
    startUp();
    takeEvents();

    // Stored A and B, live A only.
    tarnellsim::Scenario onlyA = twoControllers();
    onlyA.controllers.pop_back();
    tarnellsim::reset(onlyA);
    startUp();
    const std::vector<NRMEvent> events = takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(countOf(events, 202), 1);
    EXPECT_EQ(events[0].eventId, 202);
    EXPECT_EQ(events[0].severity, 3);
    EXPECT_EQ(events[0].objectType, NRM_OBJECT_ADAPTER);
    EXPECT_EQ(events[0].eventName, "EVENT_TARNELL_STATE_FAILED");
    EXPECT_EQ(events[0].adapterSerial, "SERIAL-B");
    EXPECT_THAT(events[0].text, HasSubstr("agentEventInfControllerRemoved"));
    EXPECT_EQ(countOf(events, 207), 0);
}

TEST_F(TarnellMonitorTest, StartUpChecksAddedControllers)
{
    // Without a snapshot every controller is added.
    tarnellsim::reset(twoControllers());
    makeMonitor();
    startUp();
    EXPECT_EQ(countOf(takeEvents(), 207), 2);

    // Stored A and B, live A, B and a new C: one 207 for C, then C's check
    // rules, and no removal.
    tarnellsim::Scenario withC = twoControllers();
    withC.controllers.push_back(likeFirst(7, "SERIAL-C"));
    tarnellsim::reset(withC);
    startUp();
    const std::vector<NRMEvent> events = takeEvents();
    EXPECT_EQ(countOf(events, 202), 0);
    ASSERT_EQ(countOf(events, 207), 1);
    EXPECT_EQ(events[0].eventId, 207);
    EXPECT_THAT(events[0].adapterSerial, "SERIAL-C");
    // C's dead drive is reported by the check rules.
    EXPECT_GT(events.size(), 1u);
}

TEST_F(TarnellMonitorTest, ControllersWithoutSerialNumbersEachMeetTheirOwnSnapshot)
{
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    scenario.controllers[0].vpdSerial = "";
    scenario.controllers[1].vpdSerial = "";
    tarnellsim::reset(scenario);
    makeMonitor();
    startUp();
    takeEvents();
    startUp();
    const std::vector<NRMEvent> events = takeEvents();
    EXPECT_EQ(countOf(events, 202), 0);
    EXPECT_EQ(countOf(events, 207), 0) << ::testing::PrintToString(idsOf(events));

    // One of them gone: one removal, nothing added.
    scenario.controllers.pop_back();
    tarnellsim::reset(scenario);
    startUp();
    const std::vector<NRMEvent> after = takeEvents();
    EXPECT_EQ(countOf(after, 202), 1);
    EXPECT_EQ(countOf(after, 207), 0);
}

TEST_F(TarnellMonitorTest, RebuildEndingInTheSimulatorIsQueuedOnce)
{
    makeMonitor();
    runFor(1); // the start-up and its snapshot
    takeEvents();
    // The rebuild of logical drive 3 runs at 35 %; a long simulated wait ends it.
    Waits::hook = [](int wait) {
        if (wait == 2)
            tarnellsim::advanceClock(7200);
    };
    runFor(30);
    const std::vector<NRMEvent> events = takeEvents();
    EXPECT_EQ(countOf(events, 305), 1) << ::testing::PrintToString(idsOf(events));
}

namespace {
// Where the start-up comparison's step hook stops the monitor.
size_t stopAtStep = 0;
void stopAtThatStep(TarnellRaidMonitor& monitor, size_t step)
{
    if (step == stopAtStep)
        monitor.stop();
}
} // namespace

// A stop in the start-up comparison, after the first controller, after the
// last, or once its events are queued: that start and three after it report
// each difference once, as three starts without a stop do (the stopped one
// polls nothing). A comparison cut short reports nothing; one that queued
// its events leaves the snapshot they were reported against.
TEST_F(TarnellMonitorTest, AStopDuringTheStartUpComparisonReportsNothingTwice)
{
    // The events of a start stopped at the step given (none: -1), then of
    // three starts of one cycle each, as sorted event ids.
    const auto starts = [&](int stopAt) {
        std::remove(snapshotPath().c_str());
        // No running task: a rebuild's start would come again from the
        // controller's own log at the first poll.
        tarnellsim::Scenario scenario = twoControllers();
        for (tarnellsim::Controller& controller : scenario.controllers)
            controller.tasks.clear();
        tarnellsim::reset(scenario);
        makeMonitor();
        if (stopAt >= 0) {
            stopAtStep = static_cast<size_t>(stopAt);
            TarnellRaidMonitor::startUpStepForTest = &stopAtThatStep;
            runFor(1);
            TarnellRaidMonitor::startUpStepForTest = nullptr;
            EXPECT_EQ(Waits::count, 0) << "the stopped start polled";
        }
        for (int n = 0; n < 3; n++)
            runFor(1);
        std::vector<int> ids = idsOf(takeEvents());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int> once = starts(-1);
    EXPECT_EQ(std::count(once.begin(), once.end(), 207), 2);
    for (int stopAt : {0, 1, 2}) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        EXPECT_EQ(starts(stopAt), once);
    }
}

// Each start after a stop compares the stored snapshot with the controllers,
// and the poll goes on from what it compared: a disk that failed while the
// monitor was stopped, and one that failed just before a stop (reported by
// the poll, before the snapshot of the fifth cycle), are each reported once
// over the starts that follow, never by both the comparison and the poll.
TEST_F(TarnellMonitorTest, StartsAfterAStopReportEachChangeOnce)
{
    // No running task: a rebuild's start would come again from the
    // controller's own log at the first poll.
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    scenario.controllers[0].tasks.clear();
    tarnellsim::reset(scenario);
    makeMonitor();
    std::vector<NRMEvent> all;
    const auto run = [&](int waits) {
        runFor(waits);
        for (const NRMEvent& event : takeEvents())
            all.push_back(event);
    };
    // The first start's differences are not counted.
    runFor(2);
    takeEvents();
    tarnellsim::failFirstOnlineDisk();
    run(2);
    const size_t whileStopped = all.size();
    EXPECT_GT(whileStopped, 0u) << "the failure while stopped is reported";
    // A disk fails after the first cycle; the monitor stops at the wait
    // after the poll that reported it (a guard of 30 cycles).
    const int first = Waits::count + 1;
    Waits::hook = [&](int wait) {
        if (wait == first)
            tarnellsim::failFirstOnlineDisk();
        else if (monitor->getNumberOfEvents() > 0)
            monitor->stop();
    };
    run(30);
    Waits::hook = nullptr;
    EXPECT_LT(Waits::count, first + 29) << "the poll reported nothing";
    EXPECT_GT(all.size(), whileStopped) << "the failure before the stop is reported";
    run(2);
    run(2);

    // A change may be reported as two events of one text, never twice as
    // the same event.
    std::set<std::pair<int, std::string>> seen;
    for (const NRMEvent& event : all)
        EXPECT_TRUE(seen.insert({event.eventId, event.text}).second) << "again: " << event.eventId << " " << event.text;
}

// The rebuild that logical drive 3 of the first controller runs is one
// change, reported once: at a first start (no snapshot) by the start-up
// comparison (the drive critical, its state, the rebuild started), and not
// again by the first poll, although the controllers' own log reports the
// rebuild's start with a state line of that drive; at a start of a new
// process with the snapshot of a run that saw it running, by neither.
TEST_F(TarnellMonitorTest, ARunningRebuildIsReportedOnceAtAStart)
{
    // The events of a start and two polls on logical drive 3 of adapter 0.
    const auto start = [&] {
        makeMonitor();
        runFor(2);
        std::vector<int> ids;
        for (const NRMEvent& event : takeEvents())
            if (event.address.getAdapterID() == 0 && event.address.getLogicalDriveID() == 3)
                ids.push_back(event.eventId);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(start(), (std::vector<int>{301, 304, 399}));
    // A new process: the library and its event rules start afresh.
    Waits::monitor = nullptr;
    monitor.reset();
    lib.reset(new ScriptedLib);
    TarnellEvents::resetForTest();
    TarnellLib::resetPollClocksForTest();
    EXPECT_EQ(start(), std::vector<int>{});
}
