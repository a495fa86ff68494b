// The reminder timers and the readings of the monitor base, on objects
// built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "MonitorFixture.h"
#include "RaidLib/TarnellLib.h"
#include "RaidModel/Implementation/Tarnell/TarnellSimTree.h"
#include "TestRaidMonitor.h"
#include "monitor/NRMEnclosure.h"

using namespace monitortest;

namespace {

// Members are built in declaration order, so dir exists before monitor is constructed and outlives
// it. The monitor gets a null library, so these tests reach only what needs none. The readings are
// called on the class itself, while the timer tests use this object.
class MonitorReadings : public ::testing::Test {
protected:
    MonitorDir dir;
    TestRaidMonitor monitor{nullptr};
};

// Each consult call is more than a question: when it answers true it also records the firing in
// its timer, which silences the calls that follow. That is why every step below asks exactly once.
TEST_F(MonitorReadings, TimersFireOncePerInterval)
{
    // The constructor used up the first firing a second after the start.
    FixedClock::set(T0 + 2);
    EXPECT_FALSE(monitor.isTimeToReportUnsupportedDrives());
    EXPECT_FALSE(monitor.isTimeToReportCriticalLogicalDrives());
    EXPECT_FALSE(monitor.isTimeToReportSASDriveMap());
    EXPECT_FALSE(monitor.isTimeToReportBadStripe());

    struct Step {
        time_t after; // seconds from the start time
        bool fires;
    };
    struct Case {
        const char* name;
        // A case pairs a consult method with the timer that method uses. The two must belong
        // together, or the reset below would clear one timer while another one is consulted.
        bool (BaseRaidMonitor::*consult)();
        ReportTimer BaseRaidMonitor::*timer;
        std::vector<Step> steps;
    };
    // Each second firing lies one whole interval after the first one, not after the start: 5 +
    // 28800 = 28805, 86399 + 86400 = 172799 and 3 + 2592000 = 2592003. The false step before some
    // of them, such as 172798, pins the boundary to the second.
    const Case cases[] = {
        {"critical", &BaseRaidMonitor::isTimeToReportCriticalLogicalDrives,
         &BaseRaidMonitor::criticalLogicalDrivesTimer, {{5, true}, {100, false}, {28805, true}, {28806, false}}},
        // A firing at elapsed 0 is a firing: the next comes a whole interval
        // later, not at the next look.
        {"bad stripe at 0", &BaseRaidMonitor::isTimeToReportBadStripe, &BaseRaidMonitor::badStripeTimer,
         {{0, true}, {1, false}, {2, false}, {28799, false}, {28800, true}, {28801, false}}},
        {"SAS map", &BaseRaidMonitor::isTimeToReportSASDriveMap, &BaseRaidMonitor::sasDriveMapTimer,
         {{86399, true}, {86400, false}, {172798, false}, {172799, true}}},
        {"unsupported", &BaseRaidMonitor::isTimeToReportUnsupportedDrives, &BaseRaidMonitor::unsupportedDrivesTimer,
         {{3, true}, {2592002, false}, {2592003, true}}},
    };
    const time_t start = T0 + 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the start time directly makes s.after the elapsed time the timer sees. With the
        // last report back at NOT_FIRED, no firing from the constructor or the checks above can
        // delay the first step.
        monitor.startTime = start;
        (monitor.*c.timer).lastReport = ReportTimer::NOT_FIRED;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.after);
            FixedClock::set(start + s.after);
            EXPECT_EQ((monitor.*c.consult)(), s.fires);
        }
    }
}

TEST_F(MonitorReadings, RestartKeepsTheLastFiring)
{
    // Last firing 1 s after the start (the constructor's); a stop and a start
    // later the timer waits for both the interval and the last firing plus
    // the interval, measured from the new start.
    FixedClock::set(T0 + 100);
    monitor.stop();
    EXPECT_EQ(monitor.startTime, 0);
    // With a last firing of 20000 the two conditions fall apart: one interval from the new start
    // is 28800, while the last firing plus the interval is 48800. The checks below stay false at
    // 28800 and 48799 and turn true at 48800.
    monitor.criticalLogicalDrivesTimer.lastReport = 20000;
    FixedClock::set(T0 + 5000);
    monitor.start(); // no library: the loop returns at once
    EXPECT_EQ(monitor.startTime, T0 + 5000);
    FixedClock::set(T0 + 5000 + 28800);
    EXPECT_FALSE(monitor.isTimeToReportCriticalLogicalDrives());
    FixedClock::set(T0 + 5000 + 48799);
    EXPECT_FALSE(monitor.isTimeToReportCriticalLogicalDrives());
    FixedClock::set(T0 + 5000 + 48800);
    EXPECT_TRUE(monitor.isTimeToReportCriticalLogicalDrives());
    // The timer stores elapsed seconds since the start, not a clock time, which is why a value
    // from before the restart still has a meaning after it.
    EXPECT_EQ(monitor.criticalLogicalDrivesTimer.lastReport, 48800);
}

TEST_F(MonitorReadings, AdapterReadings)
{
    TestAdapter adapter(0);
    // Walks the status values 0 to 11 by number, so that the gaps are covered as well: 3 and 4 lie
    // between accepted values and must answer false.
    for (int status = 0; status <= 11; ++status) {
        adapter.setBattery(static_cast<EnumBatteryStatus>(status));
        EXPECT_EQ(BaseRaidMonitor::isBatteryCacheInstalled(&adapter), status == 2 || (status >= 5 && status <= 9))
            << status;
    }
    EXPECT_FALSE(BaseRaidMonitor::isBatteryCacheInstalled(nullptr));

    struct Battery {
        int current, previous;
        bool normal;
    };
    // In these rows 5 and 7 act as the normal states. Arriving there from 6, 1 or 10 is a change
    // to normal; going from 7 to 5 or staying at 5 is not, because the previous state was normal
    // already.
    for (const Battery& b : {Battery{5, 7, false}, Battery{7, 6, true}, Battery{5, 5, false}, Battery{5, 1, true},
                             Battery{8, 6, false}, Battery{7, 10, true}}) {
        EXPECT_EQ(BaseRaidMonitor::batteryStatusChangedToNormal(static_cast<EnumBatteryStatus>(b.current),
                                                                static_cast<EnumBatteryStatus>(b.previous)),
                  b.normal)
            << b.current << " from " << b.previous;
    }

    struct Heat {
        bool sensor;
        int temperature, threshold;
        bool over;
    };
    // Reaching the threshold is enough: 80 against 80 is over, 79 is not. Without a sensor the
    // temperature is ignored, so 90 against 80 stays false. The negative rows check that the
    // comparison is signed.
    for (const Heat& h : {Heat{false, 90, 80, false}, Heat{true, 80, 80, true}, Heat{true, 79, 80, false},
                          Heat{true, -5, -10, true}, Heat{true, -10, -5, false}}) {
        adapter.setHeat(h.sensor, h.temperature, h.threshold);
        EXPECT_EQ(BaseRaidMonitor::isAdapterOverTemparature(&adapter), h.over) << h.temperature;
    }
    EXPECT_FALSE(BaseRaidMonitor::isAdapterOverTemparature(nullptr));

    EXPECT_FALSE(BaseRaidMonitor::checkBadStripes(&adapter));
    adapter.logical(0);
    TestLogicalDrive* second = adapter.logical(1);
    // A negative count must not pass for bad stripes, so a test for anything other than zero would
    // fail here.
    second->setBadStripes(-1);
    EXPECT_FALSE(BaseRaidMonitor::checkBadStripes(&adapter));
    // A drive nested below another one counts too.
    auto* nested = new TestLogicalDrive(&adapter, 2, RAID5, 0);
    // The parent keeps its -1, so the true answer below can come only from this drive, which is
    // found by descending into children.
    nested->setBadStripes(3);
    second->addChild(nested);
    EXPECT_TRUE(BaseRaidMonitor::checkBadStripes(&adapter));
    EXPECT_FALSE(BaseRaidMonitor::checkBadStripes(nullptr));
}

TEST_F(MonitorReadings, SafteReadingsOfLiveAndStoredEnclosures)
{
    TestAdapter adapter(0);
    Channel* channel = adapter.channel(0, SCSI);
    // 33 fans (more than a status holds), 4 power supplies.
    TestEnclosure* live = adapter.enclosure(channel, 14);
    SafteStatus& status = live->setSafte(33, 4, 6);
    // Entry i of these two arrays belongs to entry i of the expected lists further down. For
    // example, fan byte 0x80 must read as 1, just like 0x00, and supply byte 0x21 as 1 although
    // 0x20 reads as 3.
    const unsigned char fans[] = {0x00, 0x01, 0x02, 0x80};
    const unsigned char supplies[] = {0x11, 0x10, 0x20, 0x21};
    for (int i = 0; i < 4; ++i) {
        status.ucFanStatus[i] = fans[i];
        status.ucPowerSupplyStatus[i] = supplies[i];
    }
    status.ucSlotScsiId[3] = 6;
    TestEnclosure* invalid = adapter.enclosure(channel, 15);
    // The counts of 3 are set on purpose: with the last argument false the readings must still
    // report 0 fans and 0 supplies.
    invalid->setSafte(3, 3, 6, false);
    auto* stored = new NRMEnclosure(&adapter, channel);
    // Built only after the status bytes and the slot id are filled in, because the stored
    // enclosure has to give the same answers as the live one.
    stored->build(live);
    channel->addChild(stored);
    auto* storedInvalid = new NRMEnclosure(&adapter, channel);
    storedInvalid->build(invalid);
    channel->addChild(storedInvalid);

    // index: fan status, power-supply status
    const int indexes[] = {0, 1, 2, 3, 4, 31, 32, -1};
    const int fanStatus[] = {1, 2, 3, 1, 1, 1, 3, 3};
    const int supplyStatus[] = {1, 2, 3, 1, 3, 3, 3, 3};
    // The casts give both entries one type, which a braced list in a range-based for needs in
    // order to be deduced.
    for (Enclosure* e : {static_cast<Enclosure*>(live), static_cast<Enclosure*>(stored)}) {
        SCOPED_TRACE(e->typeName());
        EXPECT_TRUE(BaseRaidMonitor::isSafteDataValid(e));
        EXPECT_EQ(BaseRaidMonitor::getFanCount(e), 33);
        EXPECT_EQ(BaseRaidMonitor::getPowerSupplyCount(e), 4);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(BaseRaidMonitor::getFanStatus(e, indexes[i]), fanStatus[i]) << indexes[i];
            EXPECT_EQ(BaseRaidMonitor::getPowerSupplyStatus(e, indexes[i]), supplyStatus[i]) << indexes[i];
        }
        EXPECT_EQ(BaseRaidMonitor::getSlotNumberFromDeviceID(e, 6), 3u);
        EXPECT_EQ(BaseRaidMonitor::getSlotNumberFromDeviceID(e, 7), STORID_UNDEFINED);
    }
    for (Enclosure* e : std::vector<Enclosure*>{invalid, storedInvalid, nullptr}) {
        EXPECT_FALSE(BaseRaidMonitor::isSafteDataValid(e));
        EXPECT_EQ(BaseRaidMonitor::getFanCount(e), 0);
        EXPECT_EQ(BaseRaidMonitor::getPowerSupplyCount(e), 0);
        EXPECT_EQ(BaseRaidMonitor::getFanStatus(e, 0), ENCLOSURE_ELEMENT_ABSENT);
        EXPECT_EQ(BaseRaidMonitor::getPowerSupplyStatus(e, 0), ENCLOSURE_ELEMENT_ABSENT);
        EXPECT_EQ(BaseRaidMonitor::getSlotNumberFromDeviceID(e, 6), STORID_UNDEFINED);
    }

    // SES codes 0 to 7.
    const int ses[] = {1, 1, 2, 1, 2, 3, 1, 1};
    // These overloads take a status code instead of an enclosure and an index. Fans and power
    // supplies share one expected table, indexed by the code.
    for (int code = 0; code <= 7; ++code) {
        EXPECT_EQ(BaseRaidMonitor::getFanStatus(static_cast<EnumSESStatusCodes>(code)), ses[code]) << code;
        EXPECT_EQ(BaseRaidMonitor::getPowerSupplyStatus(static_cast<EnumSESStatusCodes>(code)), ses[code]) << code;
    }
}

TEST_F(MonitorReadings, VendorsAndTrimming)
{
    TestAdapter adapter(0);
    TestDrive* drive = adapter.drive(adapter.channel(0, SCSI), 1);
    struct Vendor {
        const char* text;
        bool supported;
    };
    // The match is made after blanks and tabs around the text are dropped. It is case-sensitive
    // and covers the whole name, so one extra letter at the end is enough to refuse it.
    for (const Vendor& v : {Vendor{"ZEQ-XJP ", true}, Vendor{"ZEQ-VRKD", true}, Vendor{"ZEQ-TWQM", true},
                            Vendor{" \tZEQ-XJP\t", true}, Vendor{"zeq-xjp", false}, Vendor{"        ", false},
                            Vendor{"", false}, Vendor{"ZEQ-XJPX", false}}) {
        drive->setVendor(v.text);
        EXPECT_EQ(BaseRaidMonitor::isVendorSupported(drive), v.supported) << '"' << v.text << '"';
    }
    EXPECT_FALSE(BaseRaidMonitor::isVendorSupported(adapter.getChannel(0)));
    EXPECT_FALSE(BaseRaidMonitor::isVendorSupported(nullptr));

    struct Trim {
        const char* text;
        const char* result;
        // What the caller's own string holds after the call, because trim changes its argument as
        // well as returning a result.
        const char* callerAfter;
    };
    // The caller's string loses trailing blanks only; the result also loses trailing tabs and the
    // leading blanks and tabs. In the second row the caller drops just the last blank, and the
    // result then drops the tab but keeps the two blanks that stood before it.
    for (const Trim& t : {Trim{" \t ABC", "ABC", " \t ABC"}, Trim{"  AB  \t ", "AB  ", "  AB  \t"},
                          Trim{"\t \t", "", "\t \t"}, Trim{"A B", "A B", "A B"}, Trim{"   ", "", ""}}) {
        std::string text = t.text;
        EXPECT_EQ(BaseRaidMonitor::trim(text), t.result) << '"' << t.text << '"';
        EXPECT_EQ(text, t.callerAfter);
    }
}

TEST_F(MonitorReadings, RaidFamilyAndSesElementLookup)
{
    // The position in this table is the numeric RAID level, so it needs an entry for each level
    // from 0 to 19. Levels 18 and 19 have no family and yield 0, like an unknown level or a null
    // drive.
    const uint32_t families[] = {0xF,        0xF0,       0xF0,       0xF,        0xF,        0xF00, 0xF00,
                                 0xF00,      0xF000000F, 0xF00000F0, 0xF00000F0, 0xF0000F00, 0xF0000F00,
                                 0xF,        0xF,        0xF,        0xF000,     0xF000F000, 0,     0};
    TestAdapter adapter(0);
    for (int level = 0; level <= 19; ++level) {
        TestLogicalDrive drive(&adapter, 0, static_cast<EnumRaidLevel>(level), 0);
        EXPECT_EQ(BaseRaidMonitor::getRaidFamily(&drive), families[level]) << level;
    }
    TestLogicalDrive unknown(&adapter, 0, RAID_UNKNOWN, 0);
    EXPECT_EQ(BaseRaidMonitor::getRaidFamily(&unknown), 0u);
    EXPECT_EQ(BaseRaidMonitor::getRaidFamily(nullptr), 0u);

    // The name and the last value decide a match, while the first value does not: wanted has 0x05
    // and still finds fan2 with 0x01. The supply shares the name but has 2 instead of 3, and it
    // stands before fan2 in the list, so a lookup by name alone would return the wrong element.
    SESElement fan1(0x01, "Fan 1", 3), fan2(0x01, "Fan 2", 3), supply(0x01, "Fan 2", 2), wanted(0x05, "Fan 2", 3);
    Channel notAnElement;
    // The null entry and the object of another class come first, so the search has to step over
    // both before it reaches an element.
    std::vector<RaidObject*> list = {nullptr, &notAnElement, &fan1, &supply, &fan2};
    EXPECT_EQ(BaseRaidMonitor::getSESElement(list, &wanted), &fan2);
    SESElement missing(0x01, "Fan 3", 3);
    EXPECT_EQ(BaseRaidMonitor::getSESElement(list, &missing), nullptr);
    EXPECT_EQ(BaseRaidMonitor::getSESElement(list, nullptr), nullptr);
}

class MonitorTasks : public tarnelltest::SimTest {
protected:
    MonitorDir dir;
};

TEST_F(MonitorTasks, TasksAreAskedOfTheLibrary)
{
    // Declared before the monitors, so it is destroyed after the one that holds its address. The
    // configuration has to be read successfully before adapters are looked up.
    TarnellLib lib;
    ASSERT_EQ(lib.getSystemConfig().getReturn(), 0);
    Adapter* adapter = lib.getAdapter(0);
    ASSERT_NE(adapter, nullptr);
    LogicalDrive* logical = adapter->getLogicalDrive(0);
    ASSERT_NE(logical, nullptr);
    HardDrive* drive = adapter->getHardDrive(0);
    ASSERT_NE(drive, nullptr);

    TestRaidMonitor withLibrary(&lib);
    TestRaidMonitor withoutLibrary(nullptr);
    EXPECT_TRUE(withLibrary.isTaskRunning(logical));
    EXPECT_FALSE(withoutLibrary.isTaskRunning(logical));
    // The cast picks the overload, since a bare nullptr would fit the logical drive and the
    // physical device alike.
    EXPECT_FALSE(withLibrary.isTaskRunning(static_cast<LogicalDrive*>(nullptr)));
    // Carries the number 77 and is never added to the adapter's children, so no running task is
    // found for it.
    TestLogicalDrive elsewhere(adapter, 77, RAID5, 0);
    EXPECT_FALSE(withLibrary.isTaskRunning(&elsewhere));

    // A device is asked about only while it is ready.
    drive->setStateProperty(DRIVE_ONLINE);
    // Emptying the call record here leaves only what the next two questions cause. The empty
    // record at the end then proves that both were answered without asking the library, which a
    // plain false could not show.
    tarnellsim::clearCalls();
    EXPECT_FALSE(withLibrary.isTaskRunning(drive));
    EXPECT_FALSE(withLibrary.isTaskRunning(static_cast<PhysicalDevice*>(nullptr)));
    EXPECT_TRUE(tarnellsim::calls().empty());
}

} // namespace
