// The core library's logs that are appended to (the error, trace and event
// logs of a library type, the Tarnell family's log), as the writer of every
// log of the libraries keeps them (StorLogFile): each within its bound,
// every entry one write, and an earlier version's file that others could
// open replaced rather than narrowed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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

// An earlier version's log, mode 0644, that another user holds open,
// whatever that user left at its older name: the library writes its entries
// into a new file of its own.
TEST_F(CoreLogs, ADescriptorOpenedOnAnEarlierVersionsLogReadsNothingNew)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "reading as another user needs root";
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectEarlierReadersReadNothingNew(log);
}

// A second name given to a log's file while the library keeps it: the next
// entry goes to a new file, and the other name keeps only what was there.
TEST_F(CoreLogs, ASecondNameTakesNoLaterEntry)
{
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectASecondNameTakesNoLaterEntry(log);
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

// Two writers of one file by its path from "/", within one second (of the
// core's clock): once one rolled the file over, or another tool removed it,
// the other's next entry goes to the file at the path.
TEST(StorLogFile, AWriterFollowsAFileAnotherRolledOverOrRemovedAtOnce)
{
    static std::atomic<time_t> seconds{1796738709};
    const StorClockFunc previous = StorSetClock([](struct timeval* now, struct timezone* zone) {
        now->tv_sec = seconds.load();
        now->tv_usec = 0;
        if (zone)
            zone->tz_minuteswest = zone->tz_dsttime = 0;
        return 0;
    });
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string path = std::string(here) + "/both.log";
    StorLogFile first, second;
    ASSERT_TRUE(first.SetPath(path.c_str()));
    ASSERT_TRUE(second.SetPath(path.c_str()));
    ASSERT_TRUE(first.Append("a\n", 2));
    ASSERT_TRUE(second.Append("b\n", 2));
    first.RollOver();
    ASSERT_TRUE(second.Append("c\n", 2));
    EXPECT_EQ(testsupport::readFile("both.log.1"), "a\nb\n");
    EXPECT_EQ(testsupport::readFile("both.log"), "c\n");
    ASSERT_EQ(unlink("both.log"), 0);
    ASSERT_TRUE(first.Append("d\n", 2));
    EXPECT_EQ(testsupport::readFile("both.log"), "d\n");
    StorSetClock(previous);
}

namespace {

std::atomic<time_t> logClockSeconds{1796738709};

// The core's clock at logClockSeconds, which the test steps, while the
// object lives.
class LogClock {
public:
    LogClock()
        : previous(StorSetClock([](struct timeval* now, struct timezone* zone) {
              now->tv_sec = logClockSeconds.load();
              now->tv_usec = 0;
              if (zone)
                  zone->tz_minuteswest = zone->tz_dsttime = 0;
              return 0;
          }))
    {
    }
    ~LogClock() { StorSetClock(previous); }
    LogClock(const LogClock&) = delete;
    LogClock& operator=(const LogClock&) = delete;

private:
    StorClockFunc previous;
};

} // namespace

// A writer of a log by its path from "/" whose folder is moved away (to
// "<folder>.old", as a tool that rotates whole folders does): from the next
// second on, its entries go where the path leads then, never into the moved
// folder: into the file of a new folder of root's at the name, nowhere while
// there is none, or while another user's folder, or link to the folder
// moved away, lies there (in a folder shared with everyone, as /tmp).
TEST(StorLogFile, AWriterFollowsItsFolderMovedAwayWithinASecond)
{
    const LogClock clock;
    enum Left { ROOTS_FOLDER, NOTHING, NOBODYS_FOLDER, NOBODYS_LINK };
    struct AtTheName {
        const char* what;
        Left left;
    };
    const AtTheName cases[] = {
        {"a new folder of root's", ROOTS_FOLDER},
        {"nothing", NOTHING},
        {"a folder of nobody's", NOBODYS_FOLDER},
        {"a link of nobody's to the folder moved away", NOBODYS_LINK},
    };
    testsupport::shareWithEveryone(".");
    const std::string path = testsupport::inCurrentDirectory("logs/x.log");
    for (const AtTheName& at : cases) {
        SCOPED_TRACE(std::string("at the folder's name: ") + at.what);
        if ((at.left == NOBODYS_FOLDER || at.left == NOBODYS_LINK) && !testsupport::runningAsRoot())
            continue;
        std::error_code ignored;
        std::filesystem::remove_all("logs", ignored);
        std::filesystem::remove_all("logs.old", ignored);
        ASSERT_EQ(mkdir("logs", 0755), 0);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(path.c_str()));
        ASSERT_TRUE(log.Append("a\n", 2));
        ASSERT_EQ(rename("logs", "logs.old"), 0);
        if (at.left == ROOTS_FOLDER) {
            ASSERT_EQ(mkdir("logs", 0755), 0);
        } else if (at.left == NOBODYS_FOLDER) {
            ASSERT_TRUE(testsupport::makeFolderAsNobody("logs", 0755));
        } else if (at.left == NOBODYS_LINK) {
            ASSERT_TRUE(testsupport::symlinkAsNobody("logs.old", "logs"));
        }
        for (const char* entry : {"b\n", "c\n"}) {
            logClockSeconds += 1;
            EXPECT_EQ(log.Append(entry, 2), at.left == ROOTS_FOLDER) << entry;
        }
        EXPECT_EQ(testsupport::readFile("logs.old/x.log"), "a\n");
        if (at.left == ROOTS_FOLDER) {
            EXPECT_EQ(testsupport::readFile("logs/x.log"), "b\nc\n");
        } else if (at.left != NOBODYS_LINK) {
            EXPECT_FALSE(testsupport::fileExists("logs/x.log"));
        }
    }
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

// Lines written together go into the file as far as they fit below the
// bound, whole; the file is rolled over between two of them, and a line
// longer than the bound goes whole into an empty file.
TEST(StorLogFile, LinesWrittenTogetherAreSplitAtTheBoundBetweenLines)
{
    StorLogFile log;
    ASSERT_TRUE(log.SetPath("lines.log"));
    log.SetBound(10, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(log.Append("abc\n", 4));
    const std::string first = "de\nfgh\n";
    ASSERT_TRUE(log.AppendLines(first.data(), first.size()));
    EXPECT_EQ(testsupport::readFile("lines.log.1"), "abc\nde\n");
    EXPECT_EQ(testsupport::readFile("lines.log"), "fgh\n");
    const std::string second = "ijklmnopqrst\nu\n";
    ASSERT_TRUE(log.AppendLines(second.data(), second.size()));
    EXPECT_EQ(testsupport::readFile("lines.log.1"), "ijklmnopqrst\n");
    EXPECT_EQ(testsupport::readFile("lines.log"), "u\n");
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

namespace {

// The descriptor of this process open on the file at the path; -1 for none.
int descriptorOn(const std::string& path)
{
    struct stat file;
    if (stat(path.c_str(), &file) != 0)
        return -1;
    int found = -1;
    DIR* dir = opendir("/proc/self/fd");
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        struct stat st;
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != dirfd(dir) && fstat(fd, &st) == 0 && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino)
            found = fd;
    }
    if (dir)
        closedir(dir);
    return found;
}

// Whether a process waits for an flock on the file at the path
// (/proc/locks shows it "->").
bool someoneWaitsToLock(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    char file[64];
    snprintf(file, sizeof file, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
             static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(file) != std::string::npos)
            return true;
    return false;
}

int rolloverMark = -1;

} // namespace

// A process forked from one that opened the log shares that open file, and
// would share its lock: at a rollover it opens the file anew and waits for
// the lock that the other process holds.
TEST(StorLogFile, AForkedProcessRollsOverUnderALockOfItsOwn)
{
    StorLogFile log;
    ASSERT_TRUE(log.SetPath("forked.log"));
    log.SetBound(8, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(log.Append("first\n", 6));
    const int kept = descriptorOn("forked.log");
    ASSERT_GE(kept, 0);
    ASSERT_EQ(flock(kept, LOCK_EX), 0);
    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    rolloverMark = reached[1];
    StorLogFile::SetRolloverHook([](const char*) { (void)!write(rolloverMark, "r", 1); });
    const pid_t child = fork();
    if (child == 0)
        _exit(log.Append("second\n", 7) ? 0 : 1);
    // The child either renames the file while the lock is held here, or
    // waits for it; ten minutes are a guard against a hang only.
    bool waits = false, renamed = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!waits && !renamed && std::chrono::steady_clock::now() < giveUp) {
        pollfd mark = {reached[0], POLLIN, 0};
        renamed = poll(&mark, 1, 10) == 1;
        waits = !renamed && someoneWaitsToLock("forked.log");
    }
    flock(kept, LOCK_UN);
    int status = -1;
    waitpid(child, &status, 0);
    StorLogFile::SetRolloverHook(nullptr);
    close(reached[0]);
    close(reached[1]);
    EXPECT_TRUE(waits);
    EXPECT_FALSE(renamed) << "renamed under the lock another process held";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(testsupport::readFile("forked.log.1"), "first\n");
    EXPECT_EQ(testsupport::readFile("forked.log"), "second\n");
}
