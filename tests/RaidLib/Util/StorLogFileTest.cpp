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
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "support/LogChecks.h"
#include "support/LogClock.h"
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

    const testsupport::HeldLogClock clock;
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

// A second name given to a log's file, while the library keeps it or
// before it opens it: no entry and no older file is lost to it.
TEST_F(CoreLogs, ASecondNameCostsNoEntry)
{
    for (const LogUnderTest& log : coreLogs()) {
        testsupport::expectASecondNameCostsNoGeneration(log);
        testsupport::expectASecondNameAtOpeningCostsNoEntry(log);
    }
}

// Another user's thing at a log's name in a folder shared with everyone: the
// library takes the name back and writes its log.
TEST_F(CoreLogs, AnotherUsersThingAtItsNameIsMovedAside)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectAnotherUsersThingAtItsNameMovedAside(log);
}

// The writer of one log: the file it keeps, and how it finds the file the
// path names.
TEST(StorLogFile, KeepsItsFileWhileThePathNamesIt)
{
    const testsupport::HeldLogClock clock;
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
    const testsupport::HeldLogClock clock;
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
}

// A writer of a log by its path from "/" whose folder is moved away (to
// "<folder>.old", as a tool that rotates whole folders does): from the next
// second on, its entries go where the path leads then, never into the moved
// folder: into the file of a new folder of root's at the name, nowhere while
// there is none, or while another user's folder, or link to the folder
// moved away, lies there (in a folder shared with everyone, as /tmp).
TEST(StorLogFile, AWriterFollowsItsFolderMovedAwayWithinASecond)
{
    const testsupport::HeldLogClock clock;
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
            testsupport::HeldLogClock::Step();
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
    const testsupport::HeldLogClock clock;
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
    const testsupport::HeldLogClock clock;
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
    const testsupport::HeldLogClock clock;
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
    const testsupport::HeldLogClock clock;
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
    StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char*) {
        if (step == StorLogFile::ROLLING)
            (void)!write(rolloverMark, "r", 1);
    });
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

namespace {

// The files of the current directory whose names begin with one of the
// prefixes, once each (the names of one file counted once), and their text.
std::map<std::string, std::string> filesOf(const std::vector<std::string>& prefixes)
{
    std::map<std::string, std::string> files;
    std::set<ino_t> seen;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        struct stat st;
        bool wanted = false;
        for (const std::string& prefix : prefixes)
            wanted = wanted || name.compare(0, prefix.size(), prefix) == 0;
        if (wanted && lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && seen.insert(st.st_ino).second)
            files[name] = testsupport::readFile(name);
    }
    return files;
}

// How often the text is found in the files.
int timesFound(const std::map<std::string, std::string>& files, const std::string& text)
{
    int times = 0;
    for (const auto& file : files)
        for (size_t at = file.second.find(text); at != std::string::npos; at = file.second.find(text, at + 1))
            ++times;
    return times;
}

// What a test does at one step of a rollover, the first time it comes.
struct Meddling {
    const char* what;
    StorLogFile::RolloverStep step;
    void (*act)();
};

const Meddling* meddling = nullptr;
bool meddled = false;

void meddleOnce(StorLogFile::RolloverStep step, const char*)
{
    if (meddling && step == meddling->step && !meddled) {
        meddled = true;
        meddling->act();
    }
}

// A tool's "mv x.log x.log.1", as logrotate rotates a log.
void moveTheLogToItsOlderName() { ASSERT_EQ(rename("x.log", "x.log.1"), 0); }

} // namespace

// Renames that take no lock (a tool's "mv x.log x.log.1", another process's
// replacement of a file others could open) may move files between the
// log's two names at any step of a rollover. Whenever they come, no entry
// of the two generations is lost, and the older file is removed only once
// the file rolled over lies at the older name in its place; an older file
// that cannot go back is kept under a name of its own.
TEST(StorLogFile, ARolloverRemovesOnlyTheOlderFileItReplaced)
{
    const testsupport::HeldLogClock clock;
    const Meddling cases[] = {
        {"the log moved to its older name before the rollover", StorLogFile::ROLLING, moveTheLogToItsOlderName},
        {"the log moved to its older name once the older file was moved aside", StorLogFile::OLDER_ASIDE,
         moveTheLogToItsOlderName},
        {"a file put at the older name once the older file was moved aside", StorLogFile::OLDER_ASIDE,
         [] {
             ASSERT_TRUE(testsupport::writeFile("x.log.1", "put there\n"));
             ASSERT_EQ(chmod("x.log.1", 0600), 0);
         }},
        {"the file rolled over moved away from the older name", StorLogFile::RENAMED,
         [] { ASSERT_EQ(rename("x.log.1", "moved.log"), 0); }},
    };
    const std::string path = testsupport::inCurrentDirectory("x.log");
    for (const Meddling& meddle : cases) {
        SCOPED_TRACE(meddle.what);
        for (const auto& file : filesOf({"x.log", "moved.log"}))
            unlink(file.first.c_str());
        ASSERT_TRUE(testsupport::writeFile("x.log.1", "first generation\n"));
        ASSERT_EQ(chmod("x.log.1", 0400), 0);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(path.c_str()));
        log.SetBound(20, StorLogFile::ROLL_OVER);
        ASSERT_TRUE(log.Append("second generation\n", 18));
        meddling = &meddle;
        meddled = false;
        StorLogFile::SetRolloverHook(meddleOnce);
        EXPECT_TRUE(log.Append("third\n", 6));
        StorLogFile::SetRolloverHook(nullptr);
        EXPECT_TRUE(meddled);
        const auto files = filesOf({"x.log", "moved.log"});
        std::string names;
        for (const auto& file : files)
            names += file.first + " ";
        EXPECT_EQ(timesFound(files, "second generation\n"), 1) << names;
        EXPECT_EQ(timesFound(files, "third\n"), 1) << names;
        EXPECT_EQ(testsupport::readFile("x.log"), "third\n");
        // The older file goes only where the file rolled over took its name.
        if (timesFound(files, "first generation\n") == 0) {
            EXPECT_EQ(testsupport::readFile("x.log.1"), "second generation\n");
        } else {
            EXPECT_EQ(timesFound(files, "first generation\n"), 1) << names;
        }
    }
}

// A tool moves the log to its older name ("mv x.log x.log.1") while a
// writer keeps it; another writer fills the new file at the path and rolls
// it over within the second. The file the tool moved was made older by the
// tool, not by a rollover, and may still take the first writer's entries:
// the rollover keeps it aside, whole, rather than remove it.
TEST(StorLogFile, AFileAToolMovedToTheOlderNameIsNeverRemoved)
{
    const testsupport::HeldLogClock clock;
    const std::string path = testsupport::inCurrentDirectory("x.log");
    StorLogFile kept, other;
    ASSERT_TRUE(kept.SetPath(path.c_str()));
    ASSERT_TRUE(other.SetPath(path.c_str()));
    other.SetBound(16, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(kept.Append("moved by the tool\n", 18));
    ASSERT_EQ(rename("x.log", "x.log.1"), 0);
    ASSERT_TRUE(other.Append("the next file\n", 14));
    ASSERT_TRUE(other.Append("after\n", 6));
    const auto files = filesOf({"x.log"});
    EXPECT_EQ(timesFound(files, "moved by the tool\n"), 1);
    EXPECT_EQ(testsupport::readFile("x.log.1"), "the next file\n");
    EXPECT_EQ(testsupport::readFile("x.log"), "after\n");
}

// A rename of a rollover that fails for another cause than a folder at the
// older name (here the log is a mount point, which no rename moves) loses no
// entry: the file is written on past its bound, said once, and rolled over
// once the rename can be made.
TEST(StorLogFile, ARolloverThatCannotRenameLosesNoEntry)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a mount point needs root";
    const testsupport::HeldLogClock clock;
    const std::string path = testsupport::inCurrentDirectory("x.log");
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(path.c_str()));
    log.SetBound(20, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(log.Append("first entry\n", 12));
    ASSERT_EQ(mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(log.Append("second entry\n", 13));
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(umount2(path.c_str(), MNT_DETACH), 0);
    EXPECT_EQ(testsupport::readFile("x.log"), "first entry\nsecond entry\n");
    EXPECT_EQ(testsupport::linesNaming(said, "x.log: written on past its bound: x.log.1 cannot take it"), 1) << said;
    EXPECT_TRUE(log.Append("third\n", 6));
    EXPECT_EQ(testsupport::readFile("x.log.1"), "first entry\nsecond entry\n");
    EXPECT_EQ(testsupport::readFile("x.log"), "third\n");
}

// A refused log is tried again at the first entry of a later second of the
// core's clock, not at each entry: while the cause stays, its entries cost
// no walk of its path.
TEST(StorLogFile, ARefusedLogIsTriedAgainInALaterSecond)
{
    const testsupport::HeldLogClock clock;
    ASSERT_EQ(mkdir("open", 0755), 0);
    testsupport::openToEveryone("open");
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("open/x.log").c_str()));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(log.Append("refused\n", 8));
    EXPECT_EQ(log.LastOpen(), STOR_FOLDER_OTHERS_WRITE);
    ASSERT_EQ(chmod("open", 0755), 0);
    EXPECT_FALSE(log.Append("not tried\n", 10));
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("tried again\n", 12));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile("open/x.log"), "tried again\n");
    EXPECT_EQ(testsupport::linesNaming(said, "open/x.log: not used"), 1) << said;
}

namespace {

const int STRESS_PROCESSES = 3;
const int STRESS_THREADS = 3;
const int STRESS_ENTRIES = 400;
const size_t STRESS_ENTRY_SIZE = 40;
// About 50 entries a file.
const uint64_t STRESS_BOUND = 2000;

std::string stressEntry(int process, int thread, int number)
{
    char head[32];
    snprintf(head, sizeof head, "%d %d %04d ", process, thread, number);
    return head + std::string(STRESS_ENTRY_SIZE - strlen(head) - 1, 'e') + "\n";
}

std::atomic<int> stressSignals{0};

extern "C" void countStressSignal(int) { stressSignals++; }

// Keeps what lies at the older name before each rollover, under a name of
// its own, so that every generation can be counted.
void keepOlderForCounting(StorLogFile::RolloverStep step, const char* older)
{
    static std::atomic<int> kept{0};
    if (step == StorLogFile::ROLLING)
        rename(older, ("kept-rolled-" + std::to_string(getpid()) + "-" + std::to_string(kept++)).c_str());
}

// One writing process: each thread writes its entries through a writer of
// its own, while this thread fires SIGUSR1 at them (handled without
// SA_RESTART, as CIM servers install their handlers, so that lock waits end
// early) and moves the core's clock on, so that the writers' once-a-second
// look comes often. Halfway the threads wait until the pipe `resume` is
// closed (by the test, once it has linked and moved the log). Its exit
// code: how many entries were not written (at most 100), 101 when no signal
// arrived. Under the 32-bit lane's emulator no signal is sent: qemu-i386
// (7.2) corrupts the registers of a thread that a signal interrupts while it
// copies memory, so that its heap breaks whatever the code under test does.
int writeStressEntries(int process, const std::string& path, int resume)
{
    const bool signalled = !testsupport::underLaneEmulator();
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = countStressSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    std::atomic<int> done{0}, dropped{0};
    std::atomic<bool> go{false}, resumed{false};
    std::vector<std::thread> threads;
    const struct timespec pause = {0, 200 * 1000};
    for (int t = 0; t < STRESS_THREADS; t++)
        threads.emplace_back([&, t] {
            // They start once a signal has been taken: a sanitizer that
            // delivers signals only at its own points could otherwise let
            // them finish before any arrived.
            while (!go)
                nanosleep(&pause, nullptr);
            StorLogFile log;
            log.SetPath(path.c_str());
            log.SetBound(STRESS_BOUND, StorLogFile::ROLL_OVER);
            for (int n = 0; n < STRESS_ENTRIES; n++) {
                while (n == STRESS_ENTRIES / 2 && !resumed)
                    nanosleep(&pause, nullptr);
                const std::string entry = stressEntry(process, t, n);
                dropped += !log.Append(entry.data(), entry.size());
            }
            done++;
        });
    while (done < STRESS_THREADS) {
        if (signalled)
            for (std::thread& t : threads)
                pthread_kill(t.native_handle(), SIGUSR1);
        testsupport::HeldLogClock::Step();
        nanosleep(&pause, nullptr);
        if (stressSignals > 0 || !signalled)
            go = true;
        pollfd closed = {resume, POLLIN, 0};
        char none;
        if (!resumed && poll(&closed, 1, 0) == 1 && read(resume, &none, 1) == 0)
            resumed = true;
    }
    for (std::thread& t : threads)
        t.join();
    return signalled && stressSignals == 0 ? 101 : std::min(dropped.load(), 100);
}

} // namespace

// Many processes and threads write one log of a small bound, their lock
// waits cut short by signals, while the files are given other names (hard
// links) and the log is moved to its older name from outside, as a tool
// that rotates logs does (one that never renames over a file, so that the
// test can count what it moved). Every entry is found exactly once, whole,
// in the files of the log and in those the links and moves kept.
TEST(StorLogFile, ManyWritersLoseNoEntryToSignalsLinksOrAnOutsideMove)
{
    const testsupport::HeldLogClock clock;
    const std::string path = testsupport::inCurrentDirectory("x.log");
    StorLogFile::SetRolloverHook(keepOlderForCounting);
    int go[2], resume[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(resume), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < STRESS_PROCESSES; p++) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(resume[1]);
            char start;
            _exit(read(go[0], &start, 1) == 0 ? writeStressEntries(p, path, resume[0]) : 102);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    close(resume[0]);
    // Meanwhile, from outside: links to both files, and the log moved to its
    // older name once that is free (what lay there kept first). The writers
    // finish their second halves once both were done at least once.
    int links = 0, keptAside = 0, moves = 0;
    std::vector<int> statuses;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (statuses.size() < children.size() && std::chrono::steady_clock::now() < giveUp) {
        links += link("x.log", ("kept-link-" + std::to_string(links)).c_str()) == 0;
        links += link("x.log.1", ("kept-link-" + std::to_string(links)).c_str()) == 0;
        keptAside += rename("x.log.1", ("kept-moved-" + std::to_string(keptAside)).c_str()) == 0;
        moves += renameat2(AT_FDCWD, "x.log", AT_FDCWD, "x.log.1", RENAME_NOREPLACE) == 0;
        if (links > 0 && moves > 0 && resume[1] >= 0) {
            close(resume[1]);
            resume[1] = -1;
        }
        const struct timespec pause = {0, 300 * 1000};
        nanosleep(&pause, nullptr);
        int status = 0;
        for (pid_t pid = waitpid(-1, &status, WNOHANG); pid > 0; pid = waitpid(-1, &status, WNOHANG))
            statuses.push_back(status);
    }
    if (resume[1] >= 0)
        close(resume[1]);
    for (pid_t pid : children)
        kill(pid, SIGKILL);
    StorLogFile::SetRolloverHook(nullptr);
    ASSERT_EQ(statuses.size(), children.size()) << "the writers did not end within two minutes";
    for (int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "writer status " << status << " (exit code: entries not written, 101 no signal)";
    EXPECT_GT(links, 0);
    EXPECT_GT(moves, 0);

    std::map<std::string, int> found;
    int broken = 0;
    for (const auto& file : filesOf({"x.log", "kept-"})) {
        std::istringstream lines(file.second);
        for (std::string line; std::getline(lines, line);) {
            int p = -1, t = -1, n = -1;
            if (sscanf(line.c_str(), "%d %d %d", &p, &t, &n) != 3 || line + "\n" != stressEntry(p, t, n)) {
                ++broken;
                continue;
            }
            found[line]++;
        }
    }
    int lost = 0, doubled = 0;
    for (int p = 0; p < STRESS_PROCESSES; p++)
        for (int t = 0; t < STRESS_THREADS; t++)
            for (int n = 0; n < STRESS_ENTRIES; n++) {
                const auto entry = found.find(stressEntry(p, t, n).substr(0, STRESS_ENTRY_SIZE - 1));
                lost += entry == found.end();
                doubled += entry != found.end() && entry->second > 1;
            }
    EXPECT_EQ(broken, 0) << "entries broken";
    EXPECT_EQ(lost, 0) << "entries lost";
    EXPECT_EQ(doubled, 0) << "entries doubled";
}
