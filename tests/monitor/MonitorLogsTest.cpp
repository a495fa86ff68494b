// The monitor's debug and events logs, as the writer of every log of the
// libraries keeps them: each within its bound (rolled over to one older
// file), every line one write, and an earlier version's file that others
// could open replaced rather than narrowed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "MonitorFixture.h"
#include "RaidLib/Util/StorLogFile.h"
#include "TestRaidMonitor.h"
#include "monitor/NRMDebug.h"
#include "monitor/NRMEventCollection.h"
#include "support/LogChecks.h"
#include "support/LogClock.h"
#include "support/Planting.h"

using namespace monitortest;
using testsupport::LogUnderTest;

namespace {

class MonitorLogs : public ::testing::Test {
protected:
    void SetUp() override { mkdir(dir.logDir().c_str(), 0755); }

    // The logs of a monitor made anew by each opening.
    std::vector<LogUnderTest> logs()
    {
        const auto open = [this] {
            monitor.reset();
            monitor.reset(new TestRaidMonitor(nullptr));
        };
        return {
            {"the debug log", dir.logDir() + "WATCHTESTDebug.log", STOR_LOG_MAX_SIZE, true,
             [this](const std::string& text) { monitor->logDebugMsg("%s\n", text.c_str()); }, open},
            {"the events log", dir.logDir() + "WATCHTESTEvents.log", STOR_LOG_MAX_SIZE, true,
             [this](const std::string& text) {
                 DebugMask events(NRM_DEBUG_EVENTS);
                 monitor->eventQueue->addEvent(text.c_str());
             },
             open},
        };
    }

    const testsupport::HeldLogClock clock;
    MonitorDir dir;
    std::unique_ptr<TestRaidMonitor> monitor;
};

} // namespace

// Written past its bound, each log holds at most its bound and one line,
// and one older file as much.
TEST_F(MonitorLogs, EachKeepsToItsBound)
{
    // A debug line is cut at 1023 characters.
    for (const LogUnderTest& log : logs())
        testsupport::expectBounded(log, 900);
}

// Events of 10 KB and 100 KB offered by four processes at once: no line of
// the events log is cut by another's.
TEST_F(MonitorLogs, LongEventsOfSeveralProcessesStayWhole)
{
    const LogUnderTest events = logs()[1];
    for (const size_t size : {10000, 100000})
        testsupport::expectEntriesWhole(events, 4, size);
}

// An earlier version's log, mode 0644, that another user holds open: the
// monitor writes its lines into a new file of its own.
TEST_F(MonitorLogs, ADescriptorOpenedOnAnEarlierVersionsLogReadsNothingNew)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "reading as another user needs root";
    for (const LogUnderTest& log : logs())
        testsupport::expectEarlierReadersReadNothingNew(log);
}

// A second name given to a log's file, while the monitor keeps it or before
// it opens it: no line and no older file is lost to it.
TEST_F(MonitorLogs, ASecondNameCostsNoLine)
{
    for (const LogUnderTest& log : logs()) {
        testsupport::expectASecondNameCostsNoGeneration(log);
        testsupport::expectASecondNameAtOpeningCostsNoEntry(log);
    }
}

// The log's folder writable by others, sticky or not: the monitor writes no
// line there, and says so once.
TEST_F(MonitorLogs, AFolderOthersMayWriteIsRefused)
{
    for (const LogUnderTest& log : logs())
        testsupport::expectRefusedInAFolderOthersMayWrite(log);
}

// What a line or an event quotes from a controller cannot drive a terminal.
TEST_F(MonitorLogs, WhatTheyQuoteCannotDriveATerminal)
{
    for (const LogUnderTest& log : logs())
        testsupport::expectQuotedControlsEscaped(log);
}
