// The monitor base: construction and its files, the library directory, the
// configuration file, the debug log, the event hand-out and the pairing and
// validity filters. Each test has its own library directory (MonitorDir).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ModelBuilder.h"
#include "MonitorFixture.h"
#include "TestRaidMonitor.h"
#include "RaidLib/Util/StorLogFile.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMEventCollection.h"
#include "monitor/NRMProgress.h"

using namespace monitortest;
using testsupport::fileExists;
using testsupport::readFile;

namespace {

// The prefix of every debug line written at T0 (TZ=UTC).
const std::string AT_T0 = "[Tue Dec  8 22:11:35 2026]  ";

// A path that cannot be examined, such as a missing one, counts as no directory. stat follows
// symbolic links, so a link to a directory gives true.
bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class BaseRaidMonitorTest : public ::testing::Test {
protected:
    // Made before the monitors, which look for their catalogue and configuration in its library
    // directory. The tests mix dir.libDir with relative paths such as lib/NRMConfig.conf, so they
    // rely on the process running in dir.cwd.
    MonitorDir dir;
};

TEST_F(BaseRaidMonitorTest, ConstructionPlacesTheFilesAndSetsTheMembers)
{
    // The order counts: c.logs >= GIVEN below selects the cases that pass a log directory to the
    // constructor, so a new value without one has to go before GIVEN.
    enum Logs { NEW, EXISTING, FILE_IN_THE_WAY, GIVEN, GIVEN_MISSING };
    struct Case {
        const char* name;
        Logs logs;
        bool emptyNames;
        bool catalogue;
        // Relative to the test's directory; "" when none is written.
        const char* debugLog;
        // Looked at only when debugLog is not empty.
        const char* eventsLog;
        const char* snapshot;
        // 0 when krnalogs exists or could be made, and -1 when a file blocks it or when the caller
        // named a log directory, in which case krnalogs is not made at all.
        int32_t logDirStatus;
    };
    const Case cases[] = {
        {"krnalogs made", NEW, false, true, "lib/krnalogs/WATCHTESTDebug.log", "lib/krnalogs/WATCHTESTEvents.log",
         "lib/WATCHTESTConfig.xml", 0},
        {"krnalogs there", EXISTING, false, true, "lib/krnalogs/WATCHTESTDebug.log",
         "lib/krnalogs/WATCHTESTEvents.log", "lib/WATCHTESTConfig.xml", 0},
        {"krnalogs a file", FILE_IN_THE_WAY, false, true, "lib/WATCHTESTDebug.log", "lib/WATCHTESTEvents.log",
         "lib/WATCHTESTConfig.xml", -1},
        {"empty names", NEW, true, false, "lib/krnalogs/NRMDebug.log", "lib/krnalogs/NRMEvents.log",
         "lib/NRMConfig.xml", 0},
        {"log directory", GIVEN, false, false, "logs/WATCHTESTDebug.log", "logs/WATCHTESTEvents.log",
         "lib/WATCHTESTConfig.xml", -1},
        {"log directory, empty names", GIVEN, true, true, "logs/NRMDebug.log", "logs/NRMEvents.log",
         "lib/NRMConfig.xml", -1},
        {"missing log directory", GIVEN_MISSING, false, true, "", "", "lib/WATCHTESTConfig.xml", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty directories, since a krnalogs folder or catalogue left by
        // the case before would change what the constructor finds.
        ASSERT_EQ(std::system("rm -rf lib logs && mkdir lib logs"), 0);
        if (c.logs == EXISTING)
            mkdir((dir.libDir + "krnalogs").c_str(), 0755);
        // A plain file of that name keeps the directory from being made, and the logs then go into
        // lib/ itself.
        if (c.logs == FILE_IN_THE_WAY)
            writeFile(dir.libDir + "krnalogs", "");
        // Has to happen before the construction, which creates an empty catalogue when it finds
        // none.
        if (c.catalogue)
            dir.installCatalogue(testCatalogue());
        TestRaidMonitor::FileNames names;
        // Empty names select the defaults NRMDebug.log, NRMEvents.log and NRMConfig.xml.
        if (c.emptyNames)
            names = TestRaidMonitor::FileNames{"", "", ""};
        // Starts from a flag of 0, so that the error group found at the end of the block must have
        // been set by the construction.
        DebugMask mask(0);
        // Set again for each case because every construction moves the clock on by a second.
        FixedClock::set(T0);
        {
            const std::string logDir = dir.cwd + (c.logs == GIVEN_MISSING ? "/nowhere/" : "/logs/");
            std::unique_ptr<TestRaidMonitor> made(c.logs >= GIVEN ? new TestRaidMonitor(nullptr, logDir, names)
                                                                  : new TestRaidMonitor(nullptr, names));
            TestRaidMonitor& m = *made;

            EXPECT_EQ(m.nrmPath, dir.libDir);
            // The path is kept as given even when the directory is missing; only the log that is
            // not open tells of the failure.
            EXPECT_EQ(m.nrmLogPath, c.logs >= GIVEN ? logDir : "");
            EXPECT_EQ(m.logDirStatus, c.logDirStatus);
            ASSERT_NE(m.debugLog, nullptr);
            EXPECT_EQ(m.debugLog->IsOpen(), *c.debugLog != '\0');
            ASSERT_NE(m.configBuilder, nullptr);
            // The snapshot stays in the library directory even when the logs are sent elsewhere.
            EXPECT_EQ(m.configBuilder->configFileName, dir.cwd + "/" + c.snapshot);
            ASSERT_NE(m.eventQueue, nullptr);
            EXPECT_EQ(m.getNumberOfEvents(), 0);
            ASSERT_NE(m.progress, nullptr);
            EXPECT_EQ(m.progress->getNumChildren(), 0u);
            EXPECT_EQ(m.storLib, nullptr);
            EXPECT_FALSE(m.running);
            EXPECT_TRUE(m.isStopped());
            EXPECT_EQ(m.pollSeconds, 5);
            // The family constructor paused a second after the base's start
            // time and used up the timers' first firing.
            EXPECT_EQ(m.startTime, T0);
            EXPECT_EQ(FixedClock::now(), T0 + 1);
            // The expected 1 is the distance between the clock, T0 + 1, and startTime, T0. The
            // constructor has already used each timer once, so the first real report waits for a
            // full interval.
            for (const ReportTimer* t : {&m.unsupportedDrivesTimer, &m.criticalLogicalDrivesTimer,
                                         &m.sasDriveMapTimer, &m.badStripeTimer})
                EXPECT_EQ(t->lastReport, 1);
            // The clock counts in seconds, so this is 30 days of 86400; the 28800 of two other
            // timers is eight hours.
            EXPECT_EQ(m.unsupportedDrivesTimer.interval, 2592000);
            EXPECT_EQ(m.criticalLogicalDrivesTimer.interval, 28800);
            EXPECT_EQ(m.sasDriveMapTimer.interval, 86400);
            EXPECT_EQ(m.badStripeTimer.interval, 28800);
            EXPECT_TRUE(m.firstRefresh);
            EXPECT_TRUE(m.vendorCheck);
            EXPECT_EQ(m.eventQueueSize, 0);
            EXPECT_FALSE(m.alarm);
            EXPECT_EQ(NRMDebugFlag.load(), NRM_DEBUG_ERRORS);
        }
        // Looked at after the monitor is gone. A given log directory must not leave a krnalogs
        // folder behind as well.
        EXPECT_EQ(isDirectory(dir.libDir + "krnalogs"), c.logs == NEW || c.logs == EXISTING);
        if (*c.debugLog) {
            EXPECT_TRUE(fileExists(c.debugLog));
            EXPECT_TRUE(fileExists(c.eventsLog));
        }
        // A missing log directory is not created on the caller's behalf.
        EXPECT_FALSE(fileExists("nowhere"));
        // The catalogue and the configuration file lie in the library
        // directory; missing, they were created empty.
        EXPECT_TRUE(fileExists("lib/RaidNLS.properties"));
        EXPECT_EQ(readFile("lib/RaidNLS.properties").empty(), !c.catalogue);
        EXPECT_EQ(readFile("lib/NRMConfig.conf"), "");
    }
}

TEST_F(BaseRaidMonitorTest, DebugLogTellsOfAMissingCatalogueAndConfigurationFile)
{
    const std::string catalogue = dir.libDir + "RaidNLS.properties";
    const std::string config = dir.libDir + "NRMConfig.conf";
    {
        // Destroyed at once: its files and the debug mask it sets are what the rest of the test
        // builds on.
        TestRaidMonitor monitor(nullptr);
    }
    // The null-library line is written under the mask an earlier monitor
    // left: none at first, the error group for the second monitor.
    const std::string expected = AT_T0 + "ERROR: BaseRaidMonitor::BaseRaidMonitor() NLS File (" + catalogue +
                                 ") not found. Creating an empty file.\n" + AT_T0 +
                                 "ERROR: BaseRaidMonitor::readConfig() Config File (" + config +
                                 ") not found. Creating an empty file.\n";
    EXPECT_EQ(readFile(dir.logDir() + "WATCHTESTDebug.log"), expected);
    {
        // The first monitor already created both files, so this log has no lines about them and
        // holds just the one on the null library. Its time is a second later because the first
        // construction moved the clock from 35 to 36.
        TestRaidMonitor second(nullptr, dir.cwd + "/", TestRaidMonitor::FileNames{"second.log", "", ""});
        // Without a library, start() sets running, yet isStopped() stays true, and the log
        // compared below shows that it adds no line.
        second.start();
        EXPECT_TRUE(second.running);
        EXPECT_TRUE(second.isStopped());
    }
    EXPECT_EQ(readFile("second.log"),
              "[Tue Dec  8 22:11:36 2026]  ERROR: BaseRaidMonitor::BaseRaidMonitor Error constructing. "
              "StorLibPlugin handle is NULL!!!\n");
}

// The files a monitor keeps open (debug log, events log, catalogue) never
// take descriptors 0-2, which a program started with its standard output
// closed has free: its output would go into them, or theirs into what the
// program opens there.
TEST_F(BaseRaidMonitorTest, FilesItKeepsOpenLeaveTheStandardDescriptorsFree)
{
    dir.installCatalogue(testCatalogue());
    std::string phrase;
    // The monitor is returned, not dropped, so that its files are still open when the descriptors
    // are examined.
    const std::vector<int> taken = testsupport::standardDescriptorsTakenBy([&phrase] {
        auto monitor = std::make_shared<TestRaidMonitor>(nullptr);
        // Read while the standard descriptors are closed, to show that the catalogue still works
        // when its file has been given another descriptor.
        phrase = monitor->catalogue.get("RAID00");
        return monitor;
    });
    EXPECT_EQ(taken, std::vector<int>());
    EXPECT_EQ(phrase, "RAID00");
    // Written while the standard descriptors were closed: there is no
    // configuration file.
    EXPECT_NE(readFile(dir.logDir() + "WATCHTESTDebug.log").find("Config File"), std::string::npos);
}

TEST_F(BaseRaidMonitorTest, LibraryDirectoryIsTheMonitorLibrarysFolder)
{
    // The folder a test names stands in for the library's.
    TestRaidMonitor monitor(nullptr);
    EXPECT_EQ(monitor.nrmPath, dir.libDir);

    // Without it: the folder of the monitor library as the loader gave it,
    // the build's lib/ folder, where the catalogue lies beside the library.
    BaseRaidMonitor::setLibraryFolderForTest("");
    monitor.setNRMPath();
    // Put back before the first ASSERT, since a failing ASSERT leaves the test at once and the
    // changed folder would stay in force for later tests.
    BaseRaidMonitor::setLibraryFolderForTest(dir.libDir);
    ASSERT_EQ(monitor.nrmPath.back(), '/');
    // Both paths are resolved, so links in the build tree cannot make equal folders look
    // different. The buffers come from malloc and are freed once copied; the null checks must come
    // first, as a string cannot be made from a null pointer.
    char* real = realpath(monitor.nrmPath.c_str(), nullptr);
    char* catalogue = realpath(MONITOR_CATALOGUE, nullptr);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(catalogue, nullptr);
    const std::string folder = real, expected = catalogue;
    free(real);
    free(catalogue);
    // realpath drops the closing slash, so it is added here, while the expected side keeps
    // everything up to and including its last slash: "/b/lib/x" gives "/b/lib/".
    EXPECT_EQ(folder + "/", expected.substr(0, expected.rfind('/') + 1));
}

// What readConfig left, and the mask after setDebugFlag(debugMask), as the
// loop applies it.
struct Values {
    // debugMask is the number as read from the file; flag is the mask of groups that setDebugFlag
    // made of it, for example 2 becomes 0xFFFFFF.
    int32_t eventQueueSize, debugMask, osLoggingLevel;
    bool alarm;
    int32_t flag;
};

Values readAndApply(BaseRaidMonitor& m)
{
    m.readConfig();
    // The file may hold a number that is no level. 3 leaves the present mask in place, while -1
    // gives the error group, as 0 does.
    m.setDebugFlag(static_cast<EnumDebugNRM>(m.debugMask));
    return {m.eventQueueSize, m.debugMask, m.osLoggingLevel, m.alarm, NRMDebugFlag.load()};
}

// Compares field by field so that a failure names the value that differs.
void expectValues(const Values& got, const Values& want)
{
    EXPECT_EQ(got.eventQueueSize, want.eventQueueSize);
    EXPECT_EQ(got.debugMask, want.debugMask);
    EXPECT_EQ(got.osLoggingLevel, want.osLoggingLevel);
    EXPECT_EQ(got.alarm, want.alarm);
    EXPECT_EQ(got.flag, want.flag);
}

TEST_F(BaseRaidMonitorTest, ConfigurationFileReadingsReplaceEveryValue)
{
    dir.writeConfig("# monitor settings\nnrm.eventQueueSize = 500\nnrm.debugMask = 2\n"
                    "agent.OSLoggingLevel = 3\nagent.alarm = On\n");
    TestRaidMonitor monitor(nullptr);
    // Read straight from the members, without readAndApply, to show that the construction itself
    // reads the file and applies the mask.
    expectValues({monitor.eventQueueSize, monitor.debugMask, monitor.osLoggingLevel, monitor.alarm,
                  NRMDebugFlag.load()},
                 {500, 2, 3, true, 0xFFFFFF});

    struct Case {
        const char* text;
        Values values;
    };
    // The cases run in order on one monitor. The first relies on the 0xFFFFFF left by the
    // construction, because level 3 does not touch the mask; moved behind a case with another mask
    // it would fail. The alarm is on for "on", "On" and "ON", but not for "oN" or "yes".
    const Case cases[] = {
        // Level 3 leaves the mask; a missing key reads 0 or false.
        {"nrm.debugMask = 3\n", {0, 3, 0, false, 0xFFFFFF}},
        {"nrm.debugMask=1\nagent.alarm = on\n", {0, 1, 0, true, 0xFF0000}},
        {"agent.alarm\t= ON \n", {0, 0, 0, true, NRM_DEBUG_ERRORS}},
        {"agent.alarm = oN\nnrm.debugMask = 2\n", {0, 2, 0, false, 0xFFFFFF}},
        {"agent.alarm = yes\n", {0, 0, 0, false, NRM_DEBUG_ERRORS}},
        {"agent.alarm =\n", {0, 0, 0, false, NRM_DEBUG_ERRORS}},
        // Numbers as a 32-bit strtol reads them.
        {"nrm.eventQueueSize = 150 events\nagent.OSLoggingLevel = -4\n", {150, 0, -4, false, NRM_DEBUG_ERRORS}},
        {"nrm.eventQueueSize = 99999999999\nnrm.debugMask = x2\n", {INT32_MAX, 0, 0, false, NRM_DEBUG_ERRORS}},
        {"# nrm.debugMask = 2\nnrm.debugMaskX = 2\n", {0, 0, 0, false, NRM_DEBUG_ERRORS}},
        {"nrm.debugMask = -1\n", {0, -1, 0, false, NRM_DEBUG_ERRORS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.writeConfig(c.text);
        expectValues(readAndApply(monitor), c.values);
    }
}

TEST_F(BaseRaidMonitorTest, DeletedConfigurationFileKeepsTheValuesUntilTheNextReading)
{
    dir.writeConfig("nrm.debugMask = 2\nagent.alarm = ON\nagent.OSLoggingLevel = 7\n");
    TestRaidMonitor monitor(nullptr);
    const std::string config = dir.libDir + "NRMConfig.conf";
    // Removed only after the construction, so the monitor holds values from a file that is gone.
    ASSERT_EQ(remove(config.c_str()), 0);
    const std::string before = readFile(dir.logDir() + "WATCHTESTDebug.log");

    // This reading finds no file, writes the error line, creates an empty file and leaves the
    // values alone. The queue size is 0 because the file never named it.
    expectValues(readAndApply(monitor), {0, 2, 7, true, 0xFFFFFF});
    EXPECT_EQ(readFile(dir.logDir() + "WATCHTESTDebug.log"),
              before + "[Tue Dec  8 22:11:36 2026]  ERROR: BaseRaidMonitor::readConfig() Config File (" + config +
                  ") not found. Creating an empty file.\n");
    EXPECT_TRUE(fileExists(config));
    // Now the empty file is found and read, and every missing key falls back to 0 or false, which
    // also returns the mask to the error group.
    expectValues(readAndApply(monitor), {0, 0, 0, false, NRM_DEBUG_ERRORS});
}

// The capacity of a monitor's queue: it holds capacity events, and the one
// after them makes room by a tenth of the capacity less one, plus the
// marker in place of the oldest.
void expectCapacity(BaseRaidMonitor& m, int capacity)
{
    // In this overload 0 means no limit, so the call empties the queue and the count below starts
    // from nothing.
    m.getEvents(0);
    NRMEvent event(301, NRM_EVENT_ERROR, "text", "EVENT");
    for (int i = 0; i < capacity; ++i)
        m.eventQueue->addEvent(event);
    EXPECT_EQ(m.getNumberOfEvents(), capacity);
    m.eventQueue->addEvent(event);
    // For a capacity of 200 the tenth is 20, so 19 events go and one is added: 200 - 19 + 1 = 182.
    // For 500 it is 500 - 49 + 1 = 452.
    EXPECT_EQ(m.getNumberOfEvents(), capacity - (capacity / 10 - 1) + 1);
}

TEST_F(BaseRaidMonitorTest, QueueCapacityComesFromTheFileAndOnlyGrowsAbove200)
{
    struct Case {
        const char* atConstruction;
        int capacity;
        const char* later;
        int capacityLater;
    };
    // 200 is the least capacity: a file asking for 150 still gets 200. A later, smaller number
    // does not shrink the queue, so 500 stays 500 when the file changes to 150.
    const Case cases[] = {
        {"nrm.eventQueueSize = 500\n", 500, "nrm.eventQueueSize = 150\n", 500},
        {"", 200, "nrm.eventQueueSize = 300\n", 300},
        {"nrm.eventQueueSize = 150\n", 200, "nrm.eventQueueSize = 200\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atConstruction);
        dir.writeConfig(c.atConstruction);
        TestRaidMonitor monitor(nullptr);
        expectCapacity(monitor, c.capacity);
        dir.writeConfig(c.later);
        monitor.readConfig();
        // readConfig only stores the number; the queue keeps its old capacity until it is handed
        // over here.
        monitor.eventQueue->setMaxSize(monitor.eventQueueSize);
        expectCapacity(monitor, c.capacityLater);
    }
}

TEST_F(BaseRaidMonitorTest, DebugLinesCarryTheTimeAndAreCutAt1023Characters)
{
    TestRaidMonitor monitor(nullptr, dir.cwd + "/", TestRaidMonitor::FileNames{"debug.log", "", ""});
    // 40 days and 3661 seconds after 8 December 22:11:35 is 17 January 23:12:36. The new time also
    // sets these lines apart from those written during the construction.
    FixedClock::set(T0 + 86400 * 40 + 3661);
    monitor.logDebugMsg("       Discarding %s (LD: %d)\n", "drive", 7);
    const std::string longText(2000, 'x');
    monitor.logDebugMsg("%s\n", longText.c_str());
    // A group that is off writes nothing.
    monitor.logDebugGroup(NRM_DEBUG_TRACE, "trace\n");
    const std::string prefix = "[Sun Jan 17 23:12:36 2027]  ";
    const std::string log = readFile("debug.log");
    // The limit includes the time stamp: the prefix has 28 characters, so 995 of the 2000 x remain
    // and the closing line break is cut off too. Comparing to the end of the file also proves that
    // the trace line was not written.
    EXPECT_EQ(log.substr(log.find(prefix)),
              prefix + "       Discarding drive (LD: 7)\n" + prefix + longText.substr(0, 1023 - prefix.size()));
}

TEST_F(BaseRaidMonitorTest, EventsAreHandedOutOldestFirst)
{
    TestRaidMonitor monitor(nullptr);
    struct Case {
        int queued;
        bool array;
        int max;
        int moved;
    };
    // A null array or a maximum of 0 or less moves nothing and leaves the queue as it was;
    // otherwise the smaller of the maximum and the queued number is moved.
    const Case cases[] = {
        {3, true, 5, 3}, {8, true, 5, 5}, {8, false, 5, 0}, {8, true, 0, 0}, {8, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.queued) + " " + std::to_string(c.max));
        monitor.getEvents(0);
        for (int i = 0; i < c.queued; ++i) {
            NRMEvent event(300 + i, NRM_EVENT_WARNING, "text " + std::to_string(i), "EVENT");
            event.objectType = NRM_OBJECT_LOGICAL_DRIVE;
            event.address.setLogicalDriveID(i);
            event.deviceSerial = "D" + std::to_string(i);
            monitor.eventQueue->addEvent(event);
        }
        std::vector<NRMEvent> out(6);
        // A mark one place behind the largest maximum, 5, which shows whether more was written
        // than asked for.
        out[5].eventId = -7;
        EXPECT_EQ(monitor.getEvents(c.array ? out.data() : nullptr, c.max), c.moved);
        for (int i = 0; i < c.moved; ++i) {
            EXPECT_EQ(out[i].eventId, 300 + i);
            EXPECT_EQ(out[i].severity, NRM_EVENT_WARNING);
            EXPECT_EQ(out[i].text, "text " + std::to_string(i));
            EXPECT_EQ(out[i].objectType, NRM_OBJECT_LOGICAL_DRIVE);
            EXPECT_EQ(out[i].address.getLogicalDriveID(), static_cast<uint32_t>(i));
            EXPECT_EQ(out[i].deviceSerial, "D" + std::to_string(i));
        }
        EXPECT_EQ(out[5].eventId, -7);
        EXPECT_EQ(monitor.getNumberOfEvents(), c.queued - c.moved);
    }
    EXPECT_EQ(monitor.getEvents(2).size(), 2u);
    // The last case left its eight events queued. Two were taken above, and 0 asks this overload
    // for all the rest, whereas in the array form 0 moves none.
    EXPECT_EQ(monitor.getEvents(0).size(), 6u);

    EXPECT_TRUE(monitor.setEventTypeLevel(NRM_EVENT_INFORMATION));
    EXPECT_EQ(monitor.getEventTypeLevel(), NRM_EVENT_INFORMATION);
    // 8 is not accepted as a level, and the caller learns of it only through the return value.
    EXPECT_FALSE(monitor.setEventTypeLevel(static_cast<EnumEventType>(8)));
}

TEST_F(BaseRaidMonitorTest, MonitorWithoutQueueHandsOutNothing)
{
    TestRaidMonitor monitor(nullptr, dir.cwd + "/", TestRaidMonitor::FileNames{"debug.log", "", ""});
    delete monitor.eventQueue;
    // Has to follow the delete, because the methods below recognise a missing queue by the null
    // pointer.
    monitor.eventQueue = nullptr;
    NRMEvent out[2];
    EXPECT_EQ(monitor.getNumberOfEvents(), 0);
    EXPECT_EQ(monitor.getEvents(out, 2), 0);
    EXPECT_TRUE(monitor.getEvents(0).empty());
    EXPECT_FALSE(monitor.setEventTypeLevel(NRM_EVENT_ERROR));
    // Without a queue the getter has no level to read and answers NRM_EVENT_TASK, besides writing
    // an error line.
    EXPECT_EQ(monitor.getEventTypeLevel(), NRM_EVENT_TASK);
    const std::string log = readFile("debug.log");
    EXPECT_NE(log.find("ERROR: BaseRaidMonitor::setEventTypeLevel() EventCollection is NULL!!\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR: BaseRaidMonitor::getEventTypeLevel() EventCollection is NULL!!\n"), std::string::npos);
}

TEST_F(BaseRaidMonitorTest, FiltersAndPairingFollowTheIds)
{
    TestRaidMonitor monitor(nullptr, dir.cwd + "/", TestRaidMonitor::FileNames{"debug.log", "", ""});
    // The construction leaves only the error group on, and the Discarding lines looked for at the
    // end are not errors.
    monitor.setDebugFlag(NRM_DEBUG_LEVEL_ALL);
    TestAdapter adapter(1);
    adapter.setLimit(MAX_LOGICAL_DRIVES, 8);
    Channel* channel = adapter.channel(2, SCSI);

    struct LogicalCase {
        unsigned long id;
        bool valid;
    };
    // The limit itself is still valid: with a limit of 8, ids 0 and 8 pass and 9 is discarded.
    for (const LogicalCase& c : {LogicalCase{0, true}, LogicalCase{8, true}, LogicalCase{9, false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(monitor.isValidLogicalDrive(&adapter, adapter.logical(c.id)), c.valid);
    }
    struct DriveCase {
        unsigned long id;
        bool valid;
    };
    // The results fit a comparison of the low 16 bits with 0xFF: 0x100FF is cut to 0xFF and
    // discarded, while 0x1FF stays 0x1FF and passes although its last byte is FF.
    for (const DriveCase& c : {DriveCase{0xFE, true}, DriveCase{0xFF, false}, DriveCase{0x100FF, false},
                               DriveCase{0x1FF, true}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(monitor.isValidPhysicalDrive(&adapter, adapter.drive(channel, c.id)), c.valid);
    }
    EXPECT_FALSE(monitor.isValidLogicalDrive(nullptr, adapter.logical(1)));
    EXPECT_FALSE(monitor.isValidPhysicalDrive(&adapter, nullptr));

    // Pairing: the same ids in another adapter; a drive without a channel
    // finds only a device whose channel id is unset.
    TestAdapter other(1);
    Channel* otherChannel = other.channel(2, SCSI);
    TestDrive* onChannel = other.drive(otherChannel, 5);
    TestDrive* noChannel = other.drive(nullptr, 5);
    TestLogicalDrive* logical = other.logical(9);
    // The drive exists only in the other adapter so far. Once its twin is made below, the same
    // call finds it by its ids, not by the object.
    EXPECT_EQ(monitor.findPD(onChannel, &adapter), nullptr);
    TestDrive* paired = adapter.drive(channel, 5);
    EXPECT_EQ(monitor.findPD(onChannel, &adapter), paired);
    // Drive 5 on channel 2 is no match for a drive without a channel, although the drive ids are
    // equal.
    EXPECT_EQ(monitor.findPD(noChannel, &adapter), nullptr);
    TestDrive* pairedNoChannel = adapter.drive(nullptr, 5);
    EXPECT_EQ(monitor.findPD(noChannel, &adapter), pairedNoChannel);
    // Logical drive 9 exists in this adapter because the filter cases above created it. Pairing
    // finds it even though the filter discards it, so the two tests are independent; 12 was made
    // only in the other adapter and is not found.
    EXPECT_EQ(monitor.findLD(logical, &adapter), adapter.getObject(1, STORID_UNDEFINED, 9, STORID_UNDEFINED,
                                                                   STORID_UNDEFINED));
    EXPECT_NE(monitor.findLD(logical, &adapter), nullptr);
    EXPECT_EQ(monitor.findLD(other.logical(12), &adapter), nullptr);
    EXPECT_EQ(monitor.findLD(nullptr, &adapter), nullptr);
    EXPECT_EQ(monitor.findPD(onChannel, nullptr), nullptr);

    const std::string log = readFile("debug.log");
    // The ids are written in decimal: 255 is 0xFF and 65791 is 0x100FF, so the log shows the full
    // id and not the cut one.
    for (const char* line : {"       Discarding logical drive as spurious (&ecIN, LD: 9) State = 2.\n",
                             "       Discarding physical drive as spurious (&ecIN, PD: 255) State = 1.\n",
                             "       Discarding physical drive as spurious (&ecIN, PD: 65791) State = 1.\n",
                             "ERROR: BaseRaidMonitor::isValidLogicalDrive object is NULL!!!\n",
                             "ERROR: BaseRaidMonitor::isValidPhysicalDrive object is NULL!!!\n",
                             "ERROR: BaseRaidMonitor::findLD logicalDrive is NULL!!!\n",
                             "ERROR: BaseRaidMonitor::findPD adapter is NULL!!!\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The base hooks.
    EXPECT_EQ(monitor.compareRelativeChanges(&adapter, &other), 0);
    EXPECT_EQ(monitor.getLogicalName(logical), "");
}

} // namespace
