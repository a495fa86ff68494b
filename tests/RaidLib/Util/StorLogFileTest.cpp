// The core library's logs that are appended to (the error, trace and event
// logs of a library type, the Tarnell family's log), as the writer of every
// log of the libraries keeps them (StorLogFile): each within its bound,
// every entry one write, and an earlier version's file that others could
// open replaced rather than narrowed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "support/LogChecks.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

using testsupport::LogUnderTest;

namespace {

class CoreLogs : public ::testing::Test {
protected:
    void SetUp() override { doStorDebugInitialization(STORLIB_TARNELL); }
    void TearDown() override
    {
        TarnellUtils::closeLog();
        doStorDebugCleanup(STORLIB_TARNELL);
    }
};

std::vector<LogUnderTest> coreLogs()
{
    return {
        {"the error log", "tarnellerror.txt", MAX_ERROR_FILE_SIZE, false,
         [](const std::string& text) { StorErrorPrintf(STORLIB_TARNELL, "a.cpp", 1, "%s", text.c_str()); }, nullptr},
        {"the trace log", "tarnelltrace.txt", MAX_TRACE_FILE_SIZE, false,
         [](const std::string& text) {
             StorDebugTracer scope(STORLIB_TARNELL, STOR_DEBUG_TRACE, "Scope()");
             StorTracePrintf(STORLIB_TARNELL, STOR_DEBUG_TRACE, "%s", text.c_str());
         },
         nullptr, true},
        {"the event log", "tarnellevents.txt", MAX_EVENT_FILE_SIZE, false,
         [](const std::string& text) { StorEventPrintf(STORLIB_TARNELL, (text + "\n").c_str()); }, nullptr, true},
        {"the family log", TarnellUtils::LOG_FILE_NAME, STOR_LOG_MAX_SIZE, true,
         [](const std::string& text) { TarnellUtils::logMessage(WARNING_INFO, text); },
         [] { TarnellUtils::openLog(); }},
    };
}

} // namespace

// Written past its bound, each log holds at most its bound and one entry;
// the family log rolls over to one older file, the others stop.
TEST_F(CoreLogs, EachKeepsToItsBound)
{
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectBounded(log, log.bound > 1048576 ? 65536 : 16384);
}

// Entries of 10 KB and 100 KB written by four processes at once: none is
// cut by another's.
TEST_F(CoreLogs, LongEntriesOfSeveralProcessesStayWhole)
{
    for (const LogUnderTest& log : coreLogs())
        for (const size_t size : {10000, 100000})
            testsupport::expectEntriesWhole(log, 4, size);
}

// An earlier version's log, mode 0644, that another user holds open: the
// library writes its entries into a new file of its own.
TEST_F(CoreLogs, ADescriptorOpenedOnAnEarlierVersionsLogReadsNothingNew)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "reading as another user needs root";
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectEarlierReadersReadNothingNew(log);
}

// The writer of one log: the file it keeps, and how it finds the file the
// path names.
TEST(StorLogFile, KeepsItsFileWhileThePathNamesIt)
{
    StorLogFile log;
    ASSERT_TRUE(log.SetPath("kept.log"));
    ASSERT_TRUE(log.Append("one\n", 4));
    ASSERT_TRUE(log.IsOpen());
    // Moved away: the next entry goes to a new file at the path.
    ASSERT_EQ(rename("kept.log", "moved.log"), 0);
    ASSERT_TRUE(log.Append("two\n", 4));
    EXPECT_EQ(testsupport::readFile("moved.log"), "one\n");
    EXPECT_EQ(testsupport::readFile("kept.log"), "two\n");
    // Removed: likewise.
    ASSERT_EQ(unlink("kept.log"), 0);
    ASSERT_TRUE(log.Append("three\n", 6));
    EXPECT_EQ(testsupport::readFile("kept.log"), "three\n");
    // A relative path names the file in the current directory of each
    // entry, unless it was taken from the current directory when set.
    StorLogFile fixed;
    ASSERT_TRUE(fixed.SetPath("fixed.log", true));
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    ASSERT_EQ(chdir("elsewhere"), 0);
    EXPECT_TRUE(log.Append("four\n", 5));
    EXPECT_TRUE(fixed.Append("here\n", 5));
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(testsupport::readFile("elsewhere/kept.log"), "four\n");
    EXPECT_EQ(testsupport::readFile("fixed.log"), "here\n");
    EXPECT_FALSE(testsupport::fileExists("elsewhere/fixed.log"));
}

// A writer that stops takes entries while the file is below its bound; one
// that rolls over renames a file an entry would take past it, and writes
// an entry longer than the bound whole into an empty file.
TEST(StorLogFile, StopsOrRollsOverAtItsBound)
{
    StorLogFile stops;
    ASSERT_TRUE(stops.SetPath("stops.log"));
    stops.SetBound(10, StorLogFile::STOP);
    EXPECT_TRUE(stops.Append("123456789", 9));
    EXPECT_TRUE(stops.Append("abcdef", 6));
    EXPECT_FALSE(stops.Append("x", 1));
    EXPECT_EQ(testsupport::readFile("stops.log"), "123456789abcdef");

    StorLogFile rolls;
    ASSERT_TRUE(rolls.SetPath("rolls.log"));
    rolls.SetBound(10, StorLogFile::ROLL_OVER);
    EXPECT_TRUE(rolls.Append("12345", 5));
    EXPECT_TRUE(rolls.Append("67890", 5));
    EXPECT_TRUE(rolls.Append("a", 1));
    EXPECT_TRUE(rolls.Append("a longer entry", 14));
    EXPECT_TRUE(rolls.Append("b", 1));
    EXPECT_EQ(testsupport::readFile("rolls.log.1"), "a longer entry");
    EXPECT_EQ(testsupport::readFile("rolls.log"), "b");
}

// A writer that is not to make its file writes nothing while there is none,
// and looks for it with one look at the path.
TEST(StorLogFile, OneThatDoesNotMakeItsFileWaitsForIt)
{
    StorLogFile log;
    ASSERT_TRUE(log.SetPath("waits.log"));
    log.SetMake(false);
    EXPECT_EQ(log.Ready(), -1);
    EXPECT_FALSE(log.Append("none\n", 5));
    EXPECT_FALSE(testsupport::fileExists("waits.log"));
    ASSERT_TRUE(testsupport::writeFile("waits.log", "there\n"));
    ASSERT_EQ(chmod("waits.log", 0600), 0);
    EXPECT_EQ(log.Ready(), 6);
    EXPECT_TRUE(log.Append("more\n", 5));
    EXPECT_EQ(testsupport::readFile("waits.log"), "there\nmore\n");
}
