// The core library's logs that are appended to (the error, trace and event
// logs of a library type, the Tarnell family's log), and the writer of every
// log of the libraries (StorLogFile): each log within its bound, every entry
// one write, a rollover one rename under one lock, every wait bounded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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
#include "support/Sanitizers.h"
#include "support/TestUtil.h"

using testsupport::LogUnderTest;

// Where the program runs under a sanitizer: gives its allocator's cached and
// quarantined memory back to the system.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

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

// An earlier version's log, mode 0644, that another user holds open: the
// library writes its entries into a new file of its own.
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

// A current directory that others may write, sticky or not: no log is
// written there, and that is said once.
TEST_F(CoreLogs, AFolderOthersMayWriteIsRefused)
{
    for (const LogUnderTest& log : coreLogs())
        testsupport::expectRefusedInAFolderOthersMayWrite(log);
}

// The family log where the build fixes no folder (the current directory)
// is the process's own: emptied as it is opened, and only then (a first
// opening that failed empties nothing later, when others may have written
// to it). In a fixed folder every process shares it: it is opened at its
// first line, never emptied.
TEST_F(CoreLogs, TheFamilyLogIsEmptiedAtItsOpeningOnlyWhereTheProcessOwnsIt)
{
    struct Case {
        const char* what;
        bool fixed;
        bool refusedAtOpening;
        // What the file holds before the first line.
        const char* before;
    };
    const Case cases[] = {
        {"the current directory", false, false, ""},
        {"the current directory, the first opening refused", false, true, "earlier\nanother's\n"},
        {"a fixed folder", true, false, "earlier\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::error_code ignored;
        std::filesystem::remove_all("family", ignored);
        ASSERT_EQ(mkdir("family", 0755), 0);
        ASSERT_TRUE(testsupport::writeFile("family/TARNELLlog.txt", "earlier\n"));
        ASSERT_EQ(chmod("family/TARNELLlog.txt", 0600), 0);
        if (test.refusedAtOpening)
            testsupport::openToEveryone("family");
        ::testing::internal::CaptureStderr();
        if (test.fixed) {
            TarnellUtils::openLogIn(testsupport::inCurrentDirectory("family/").c_str());
        } else {
            ASSERT_EQ(chdir("family"), 0);
            TarnellUtils::openLogIn("");
            ASSERT_EQ(chdir(".."), 0);
        }
        ::testing::internal::GetCapturedStderr();
        if (test.refusedAtOpening) {
            ASSERT_EQ(chmod("family", 0755), 0);
            const int fd = open("family/TARNELLlog.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
            EXPECT_EQ(write(fd, "another's\n", 10), 10);
            close(fd);
        }
        EXPECT_EQ(testsupport::readFile("family/TARNELLlog.txt"), test.before);
        testsupport::HeldLogClock::Step();
        TarnellUtils::logMessage(WARNING_INFO, "the first line");
        const std::string text = testsupport::readFile("family/TARNELLlog.txt");
        EXPECT_EQ(text.compare(0, strlen(test.before), test.before), 0) << text;
        EXPECT_EQ(testsupport::linesNaming(text, "<Warning> the first line"), 1) << text;
        TarnellUtils::closeLog();
    }
}

// The writer of one log: the file it keeps, and how it finds the file the
// path names.
// What an entry quotes from a controller cannot drive a terminal (the
// event log holds the XML of events, escaped as XML).
TEST_F(CoreLogs, WhatTheyQuoteCannotDriveATerminal)
{
    for (const LogUnderTest& log : coreLogs())
        if (log.path != "tarnellevents.txt")
            testsupport::expectQuotedControlsEscaped(log);
}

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
    const std::string path = testsupport::inCurrentDirectory("both.log");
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

// Every regular file under the folders, once however many names it has, and
// its text.
std::map<std::string, std::string> filesIn(const std::vector<std::string>& folders)
{
    std::map<std::string, std::string> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& folder : folders)
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().string();
            struct stat st;
            if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && seen.insert({st.st_dev, st.st_ino}).second)
                files[name] = testsupport::readFile(name);
        }
    return files;
}

std::set<std::string> nameSetIn(const std::string& folder)
{
    const std::vector<std::string> names = testsupport::namesIn(folder);
    return std::set<std::string>(names.begin(), names.end());
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// Links each file that a rollover is about to replace at the older name
// into the folder "removed" of the test, so that what it held can still be
// counted. It is named by its inode number, which no other file has while
// this name keeps it: a name taken means that file is kept already (by a
// writer killed before its rename). (A name made of the writer's process id
// is taken by an earlier writer's where process ids wrap, and the file it
// should keep is then lost to the count.)
void keepReplaced(StorLogFile::RolloverStep step, const char* path)
{
    struct stat older;
    if (step != StorLogFile::REPLACING || lstat(path, &older) != 0)
        return;
    const std::string kept = "removed/" + std::to_string(older.st_ino);
    if (link(path, kept.c_str()) != 0 && errno != EEXIST && errno != ENOENT)
        fprintf(stderr, "%s cannot be kept as %s: %s\n", path, kept.c_str(), strerror(errno));
}

// A log "x.log" in the test's folder "logs", each file its rollovers
// replace kept in "removed".
struct LogFolder {
    LogFolder()
    {
        std::error_code ignored;
        for (const char* folder : {"logs", "removed"}) {
            std::filesystem::remove_all(folder, ignored);
            mkdir(folder, 0755);
        }
        StorLogFile::SetRolloverHook(keepReplaced);
    }
    ~LogFolder() { StorLogFile::SetRolloverHook(nullptr); }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    std::set<std::string> names() const { return nameSetIn("logs"); }

    const std::string path = testsupport::inCurrentDirectory("logs/x.log");
};

// How often the text is found in the files.
int timesFoundIn(const std::map<std::string, std::string>& files, const std::string& text)
{
    int times = 0;
    for (const auto& file : files)
        for (size_t at = file.second.find(text); at != std::string::npos; at = file.second.find(text, at + 1))
            ++times;
    return times;
}

// A tool's "mv x.log x.log.1" in the log's folder "logs", never over a
// file, taking the log's lock for it: a rename that comes between a
// rollover's look and its own rename (as a tool's may) would have the
// rollover replace the file the tool moved, which the test could not count.
bool moveLogAsATool()
{
    const int fd = open("logs/x.log", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat locked, named;
    const bool moved = flock(fd, LOCK_EX) == 0 && fstat(fd, &locked) == 0 && stat("logs/x.log", &named) == 0 &&
                       locked.st_ino == named.st_ino &&
                       renameat2(AT_FDCWD, "logs/x.log", AT_FDCWD, "logs/x.log.1", RENAME_NOREPLACE) == 0;
    close(fd);
    return moved;
}

// A line the writer says in a log of the default form: "[<ctime>] [warn]
// x.log: <text>".
bool inTheLogsForm(const std::string& line)
{
    return line.size() > 2 && line[0] == '[' && line.find("] [warn]  ") != std::string::npos;
}

} // namespace

// A process forked from one that opened the log shares that open file, and
// would share its lock: at a rollover it opens the file anew and takes a
// lock of its own, which the lock held here keeps from it; so it writes on
// past the bound (said in the log) rather than rolling the file over. So
// too for an earlier version's log that the first process writes on, its
// lock having been held by another in the second it tried.
TEST(StorLogFile, AForkedProcessRollsOverUnderALockOfItsOwn)
{
    const testsupport::HeldLogClock clock;
    for (const mode_t mode : {0600, 0644}) {
        SCOPED_TRACE(mode == 0600 ? "mode 0600" : "mode 0644");
        const std::string name = "forked" + std::to_string(mode) + ".log";
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(name.c_str()));
        log.SetBound(8, StorLogFile::ROLL_OVER);
        std::string first = "first\n";
        if (mode != 0600) {
            first = "earlier\n";
            ASSERT_TRUE(testsupport::writeFile(name, first));
            ASSERT_EQ(chmod(name.c_str(), mode), 0);
            const int other = open(name.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(other, LOCK_EX), 0);
            EXPECT_TRUE(log.Append("written on\n", 11));
            close(other);
            testsupport::HeldLogClock::Step();
        } else {
            ASSERT_TRUE(log.Append(first.data(), first.size()));
        }
        const int kept = descriptorOn(name);
        ASSERT_GE(kept, 0);
        ASSERT_EQ(flock(kept, LOCK_EX), 0);
        // (A minute is a guard against a hang only.)
        const testsupport::ChildEnd child =
            testsupport::runChild([&](int) { _exit(log.Append("second\n", 7) ? 0 : 1); }, std::chrono::minutes(1),
                                  std::chrono::minutes(1));
        flock(kept, LOCK_UN);
        EXPECT_EQ(child.status, 0);
        EXPECT_FALSE(testsupport::fileExists(name + ".1")) << "rolled over under the lock another process held";
        const std::string text = testsupport::readFile(name);
        EXPECT_EQ(text.find(first), 0u) << text;
        EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(
            text, name + ": written on past its bound: another writer has held its lock for more than a second")))
            << text;
        EXPECT_NE(text.find("second\n"), std::string::npos) << text;
    }
}

// A tool moves the log to its older name ("mv x.log x.log.1", as logrotate
// does) while a writer keeps it; another writer makes the next file and
// rolls it over within the second. The tool's file is marked, so that the
// writer that keeps it leaves it at its next entry, and replaced.
TEST(StorLogFile, ALogAToolMovedToTheOlderNameGoesAtTheNextRollover)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    StorLogFile kept, other;
    ASSERT_TRUE(kept.SetPath(folder.path.c_str()));
    ASSERT_TRUE(other.SetPath(folder.path.c_str()));
    other.SetBound(16, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(kept.Append("moved by the tool\n", 18));
    ASSERT_EQ(rename("logs/x.log", "logs/x.log.1"), 0);
    ASSERT_TRUE(other.Append("the next file\n", 14));
    ASSERT_TRUE(other.Append("after\n", 6));
    ASSERT_TRUE(kept.Append("kept's next\n", 12));
    EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "the next file\n");
    EXPECT_EQ(testsupport::readFile("logs/x.log"), "after\nkept's next\n");
    const auto removed = filesIn({"removed"});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.begin()->second, "moved by the tool\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
}

// A rollover that cannot rename the file (here the log is a mount point,
// which no rename moves) loses no entry: the file is written on past its
// bound, said once on standard error and in the log, and rolled over once
// it can be, in a later second.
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
    EXPECT_TRUE(log.Append("more\n", 5));
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(umount2(path.c_str(), MNT_DETACH), 0);
    const std::string notice = "x.log: written on past its bound: it cannot be rolled over to x.log.1";
    EXPECT_EQ(testsupport::linesNaming(said, notice), 1) << said;
    const std::string text = testsupport::readFile("x.log");
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
    EXPECT_EQ(text.find("first entry\n"), 0u) << text;
    EXPECT_NE(text.find("second entry\nmore\n"), std::string::npos) << text;
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("third\n", 6));
    EXPECT_EQ(testsupport::readFile("x.log.1"), text);
    EXPECT_EQ(testsupport::readFile("x.log"), "third\n");
    EXPECT_EQ(nameSetIn("."), (std::set<std::string>{"x.log", "x.log.1"}));
}

// A log that cannot be used is tried again at the first entry of a later
// second of the core's clock, whatever the cause, never at each entry: a
// thousand entries within a second walk to it once; the cause is said
// once, and the entries dropped are counted in the log as it is written
// again.
TEST(StorLogFile, ALogNotUsedIsTriedAgainInALaterSecond)
{
    const testsupport::HeldLogClock clock;
    const bool root = testsupport::runningAsRoot();
    const struct {
        const char* what;
        // Makes the cause in the folder "logs", and takes it away.
        std::function<void()> make, end;
        StorFileRefusal why;
        const char* said;
    } causes[] = {
        {"its folder shared with everyone, as /tmp", [] { testsupport::shareWithEveryone("logs"); },
         [] { chmod("logs", 0755); }, STOR_FOLDER_OTHERS_WRITE, "not used: the folder "},
        {"its folder open to everyone", [] { testsupport::openToEveryone("logs"); }, [] { chmod("logs", 0755); },
         STOR_FOLDER_OTHERS_WRITE, "not used: the folder "},
        {"a FIFO of root's at its name", [] { mkfifo("logs/3.log", 0600); }, [] { unlink("logs/3.log"); },
         STOR_FILE_NOT_REGULAR, "not used: it is not a regular file"},
        {"a link of root's at its name", [] { symlink("elsewhere", "logs/4.log"); }, [] { unlink("logs/4.log"); },
         STOR_FILE_LINK, "not used: it is a symbolic link"},
        {"its folder missing", [] { rmdir("logs"); }, [] { mkdir("logs", 0755); }, STOR_FILE_UNAVAILABLE,
         "not used: it cannot be opened (No such file or directory)"},
        {"its folder read-only",
         [root] {
             if (root) {
                 mount("logs", "logs", nullptr, MS_BIND, nullptr);
                 mount(nullptr, "logs", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
             } else {
                 chmod("logs", 0555);
             }
         },
         [root] { root ? umount2("logs", MNT_DETACH) : chmod("logs", 0755); }, STOR_FILE_UNAVAILABLE,
         root ? "not used: it cannot be opened (Read-only file system)"
              : "not used: it cannot be opened (Permission denied)"},
    };
    int index = 0;
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.what);
        const LogFolder folder;
        // A log of its own for each cause, whose refusal is said anew.
        const std::string name = std::to_string(++index) + ".log";
        static std::atomic<int> openings;
        openings = 0;
        StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char*) {
            openings += step == StorLogFile::OPENING;
        });
        cause.make();
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("logs/" + name).c_str()));
        ::testing::internal::CaptureStderr();
        for (int entry = 0; entry < 1000; ++entry)
            ASSERT_FALSE(log.Append("not used\n", 9));
        EXPECT_EQ(log.LastOpen(), cause.why);
        EXPECT_LE(openings, 1) << "entries that cost a walk to the log";
        cause.end();
        EXPECT_FALSE(log.Append("not tried\n", 10));
        testsupport::HeldLogClock::Step();
        EXPECT_TRUE(log.Append("tried again\n", 12));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::linesNaming(said, "logs/" + name + ": not used"), 1) << said;
        EXPECT_EQ(testsupport::linesNaming(said, cause.said), 1) << said;
        // The cause as the episode's line gives it: the refusal, or the error.
        const std::string why = cause.why == STOR_FILE_UNAVAILABLE
                                    ? std::string(strchr(cause.said, '(') + 1, strrchr(cause.said, ')'))
                                    : StorRefusalText(cause.why);
        const std::string text = testsupport::readFile("logs/" + name);
        const std::string episode = name + ": 1001 entries could not be written since ";
        EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, episode))) << text;
        EXPECT_NE(testsupport::lineWith(text, episode).find(" (" + why + ")"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.find('\n') + 1), "tried again\n");
    }
}

// What lies at a log's name that is not 0600 is not written: one that
// others could open (an earlier version's log, a file made with "touch")
// is rolled over at once, said in the log; a marked one (a rollover's,
// which a tool put back) is rolled over at once too; an empty one that
// only lacks its owner's bits (a umask took them) is made 0600 and written.
TEST(StorLogFile, AFileAtItsNameThatIsNot0600IsRolledOverAtOnce)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        mode_t mode;
        const char* text;
        bool rolled;
        bool said;
    } found[] = {
        {"an earlier version's log", 0644, "earlier\n", true, true},
        {"an empty file others may read", 0640, "", true, true},
        {"a marked file", 0400, "marked\n", true, false},
        {"an empty file without its owner's bits", 0000, "", false, false},
        {"an empty file its owner may only read", 0400, "", false, false},
    };
    for (const auto& at : found) {
        SCOPED_TRACE(at.what);
        const LogFolder folder;
        ASSERT_TRUE(testsupport::writeFile("logs/x.log", at.text));
        ASSERT_EQ(chmod("logs/x.log", at.mode), 0);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(log.Append("entry\n", 6));
        const std::string said = ::testing::internal::GetCapturedStderr();
        struct stat st;
        ASSERT_EQ(stat("logs/x.log", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        const std::string text = testsupport::readFile("logs/x.log");
        const std::string notice = "x.log: rolled over at once to x.log.1: other users could open it";
        EXPECT_EQ(testsupport::linesNaming(text, notice), at.said ? 1 : 0) << text;
        EXPECT_EQ(testsupport::linesNaming(said, notice), at.said ? 1 : 0) << said;
        if (at.said) {
            EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
        }
        EXPECT_NE(text.find("entry\n"), std::string::npos) << text;
        if (at.rolled) {
            EXPECT_EQ(testsupport::readFile("logs/x.log.1"), at.text);
            ASSERT_EQ(stat("logs/x.log.1", &st), 0);
            EXPECT_EQ(st.st_mode & 07777, at.mode) << "its mode was changed";
        } else {
            EXPECT_EQ(folder.names(), std::set<std::string>{"x.log"});
        }
    }
}

// A file found marked at the log's name, which is gone from it once the
// writer has the lock to roll it over at once, is the file another writer
// has just rolled over (the writer opened it as it was renamed): the writer
// takes the file at the name then, however often that comes, and writes.
TEST(StorLogFile, AFileRolledOverAsItWasOpenedIsLeftToItsRollover)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    ASSERT_TRUE(testsupport::writeFile("logs/x.log", "rolled 0\n"));
    ASSERT_EQ(chmod("logs/x.log", 0400), 0);
    static int rolled;
    rolled = 0;
    StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char*) {
        if (step != StorLogFile::LOCKED)
            return;
        // The other writer's rollover: the file goes to a name of its own
        // here, and the next one it rolls over comes as the first did.
        rename("logs/x.log", ("logs/rolled-" + std::to_string(rolled)).c_str());
        if (++rolled < 5) {
            testsupport::writeFile("logs/x.log", "rolled " + std::to_string(rolled) + "\n");
            chmod("logs/x.log", 0400);
        }
    });
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    EXPECT_TRUE(log.Append("entry\n", 6));
    StorLogFile::SetRolloverHook(nullptr);
    EXPECT_EQ(rolled, 5);
    EXPECT_EQ(testsupport::readFile("logs/x.log"), "entry\n");
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(testsupport::readFile("logs/rolled-" + std::to_string(n)), "rolled " + std::to_string(n) + "\n");
    EXPECT_FALSE(testsupport::fileExists("logs/x.log.1"));
}

namespace {

// Two writers of one log in one process: the second starts when the first
// holds the lock for its rollover, and the first goes on once the second
// waits for that lock.
struct TwoWriters {
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id first;
    bool secondWaits = false;
    std::thread second;
    std::function<void()> secondWrites;
};
TwoWriters* twoWriters = nullptr;

void twoWritersHook(StorLogFile::RolloverStep step, const char* path)
{
    keepReplaced(step, path);
    TwoWriters& both = *twoWriters;
    std::unique_lock<std::mutex> hold(both.lock);
    if (step == StorLogFile::WAITING && std::this_thread::get_id() != both.first) {
        both.secondWaits = true;
        both.changed.notify_all();
    } else if (step == StorLogFile::LOCKED && std::this_thread::get_id() == both.first && !both.second.joinable()) {
        both.second = std::thread(both.secondWrites);
        both.changed.wait_for(hold, testsupport::hangLimit(std::chrono::minutes(1)), [&] { return both.secondWaits; });
    }
}

} // namespace

// Two writers that find the log's file to be rolled over at once, full, or
// not 0600 (as at the start after an earlier version): the second waits
// for the first's lock, and once it has it, finds the file gone from the
// log's name and writes into the new file. The file is rolled over once:
// neither file is lost.
TEST(StorLogFile, TwoWritersRollingOneFileOverRollItOverOnce)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        mode_t mode;
    } found[] = {
        {"a full file", 0600},
        {"an earlier version's log", 0644},
    };
    for (const auto& at : found) {
        SCOPED_TRACE(at.what);
        const LogFolder folder;
        const std::string full = std::string(296, 'f') + "\n";
        ASSERT_TRUE(testsupport::writeFile("logs/x.log", full));
        ASSERT_EQ(chmod("logs/x.log", at.mode), 0);
        ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "older\n"));
        StorLogFile first, second;
        for (StorLogFile* log : {&first, &second}) {
            ASSERT_TRUE(log->SetPath(folder.path.c_str()));
            log->SetBound(300, StorLogFile::ROLL_OVER);
        }
        TwoWriters both;
        both.first = std::this_thread::get_id();
        bool secondWritten = false;
        both.secondWrites = [&] { secondWritten = second.Append("second\n", 7); };
        twoWriters = &both;
        StorLogFile::SetRolloverHook(twoWritersHook);
        EXPECT_TRUE(first.Append("first\n", 6));
        if (both.second.joinable())
            both.second.join();
        StorLogFile::SetRolloverHook(nullptr);
        twoWriters = nullptr;
        EXPECT_TRUE(both.secondWaits) << "the second writer did not wait for the first";
        EXPECT_TRUE(secondWritten);
        EXPECT_EQ(testsupport::readFile("logs/x.log.1"), full);
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_NE(text.find("first\n"), std::string::npos) << text;
        EXPECT_NE(text.find("second\n"), std::string::npos) << text;
        EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
    }
}

namespace {

// Fills the log to its bound less a few bytes, as one entry.
void fillLog(const std::string& path, size_t size)
{
    ASSERT_TRUE(testsupport::writeFile(path, std::string(size - 1, 'f') + "\n"));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

} // namespace

// A writer stopped (SIGSTOP, a debugger) at any step of a rollover holds no
// other writer back for more than about a second: another process's writer
// writes on (past the bound while the lock stays held, said once), and
// once the stopped one goes on, its rollover ends and no entry is lost;
// nothing but the log and its older file is left.
TEST(StorLogFile, AWriterStoppedInARolloverHoldsNoOtherBack)
{
    const testsupport::HeldLogClock clock;
    const StorLogFile::RolloverStep stops[] = {StorLogFile::LOCKED, StorLogFile::REPLACING, StorLogFile::ROLLED};
    for (const StorLogFile::RolloverStep stopAt : stops) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        const LogFolder folder;
        const uint64_t bound = 200;
        fillLog("logs/x.log", bound - 4);
        static StorLogFile::RolloverStep stopStep;
        stopStep = stopAt;
        const pid_t stopped = fork();
        if (stopped == 0) {
            StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char* path) {
                keepReplaced(step, path);
                if (step == stopStep)
                    raise(SIGSTOP);
            });
            StorLogFile log;
            log.SetPath(testsupport::inCurrentDirectory("logs/x.log").c_str());
            log.SetBound(bound, StorLogFile::ROLL_OVER);
            _exit(log.Append("the stopped writer's entry\n", 27) ? 0 : 1);
        }
        ASSERT_GT(stopped, 0);
        int status = 0;
        ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        // Another process's writer, meanwhile: every entry written.
        const testsupport::BoundedRun run = testsupport::runBounded(
            [&] {
                StorLogFile log;
                log.SetPath(folder.path.c_str());
                log.SetBound(bound, StorLogFile::ROLL_OVER);
                for (int n = 0; n < 40; ++n) {
                    const std::string entry = "other " + std::to_string(n) + "\n";
                    if (!log.Append(entry.data(), entry.size()))
                        return false;
                    if (n == 20)
                        testsupport::HeldLogClock::Step();
                }
                return true;
            },
            1, std::chrono::minutes(2));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(waitpid(stopped, &status, WNOHANG), 0) << "the stopped writer went on meanwhile";
        kill(stopped, SIGCONT);
        ASSERT_EQ(waitpid(stopped, &status, 0), stopped);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const auto files = filesIn({"logs", "removed"});
        EXPECT_EQ(timesFoundIn(files, "the stopped writer's entry\n"), 1);
        for (int n = 0; n < 40; ++n)
            EXPECT_EQ(timesFoundIn(files, "other " + std::to_string(n) + "\n"), 1) << n;
        EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"})) << joined(folder.names());
    }
}

namespace {

// A tool that takes no lock, acting once at a rollover's step.
struct ToolAtAStep {
    const char* what;
    StorLogFile::RolloverStep at;
    void (*act)();
    // What the writer says of it; null: nothing.
    const char* said;
    // The entries it costs: those of the file it copied, moved or removed
    // (replaced by the rename, or removed by the tool), which the writer
    // cannot keep without the tool taking the log's lock; else none.
    bool costsTheCopy;
    // A file it leaves in the log's folder besides the log's two; null:
    // none.
    const char* leaves;
};
const ToolAtAStep* toolNow = nullptr;
bool toolActed = false;

void actAtTheToolsStep(StorLogFile::RolloverStep step, const char*)
{
    if (step == toolNow->at && !toolActed) {
        toolActed = true;
        toolNow->act();
    }
}

// logrotate's "copytruncate": x.log copied to x.log.1, then emptied.
void copyTruncate()
{
    std::filesystem::copy_file("logs/x.log", "logs/x.log.1", std::filesystem::copy_options::overwrite_existing);
    truncate("logs/x.log", 0);
}

// Another writer's entries, appended to x.log.
void appendOthersEntries(int count)
{
    const int fd = open("logs/x.log", O_WRONLY | O_APPEND | O_CLOEXEC);
    for (int n = 0; n < count; ++n)
        EXPECT_EQ(write(fd, "another writer's entry\n", 23), 23);
    close(fd);
}

// logrotate's "mv x.log x.log.1", and then another writer's new x.log (or
// the tool's "create").
void moveAndMakeANewLog()
{
    rename("logs/x.log", "logs/x.log.1");
    testsupport::writeFile("logs/x.log", "another writer's entry\n");
    chmod("logs/x.log", 0600);
}

// An entry of the log of 40 bytes.
std::string fortyBytes(int n)
{
    const std::string head = "entry " + std::to_string(n) + " of the log ";
    return head + std::string(39 - head.size(), '.') + "\n";
}

} // namespace

// A tool that takes no lock acts in a rollover: logrotate's "mv x.log
// x.log.1" or "copytruncate" before the rollover's last looks or after
// them, just before its rename. Every entry is found once in the log's
// folder but those the tool costs; the next entry goes to the file at
// x.log; what is known of the file at the rename is said, and only that: a
// move leaves the rename nothing to move; a "copytruncate" after the looks
// costs the entries of its copy, which the rename replaces, whatever the
// writers add to the log meanwhile; a file left with no name (removed, or
// moved and removed, as a rotation that compresses it does) is said with
// what it held; a move to x.log.1 there followed by a new x.log, which the
// rename puts over the file moved, is said as the rename's loss.
TEST(StorLogFile, AToolActingInARolloverLosesNothingUnsaid)
{
    const testsupport::HeldLogClock clock;
    const char* const nameless = "x.log: gone from every name as it was rolled over (400 bytes, 10 lines): another "
                                 "tool removed it, or moved it and then removed it";
    const char* const emptied =
        "x.log: emptied by another tool as it was rolled over: the copy it made at x.log.1 was replaced";
    static const ToolAtAStep tools[] = {
        {"a move after the last looks", StorLogFile::REPLACING, [] { rename("logs/x.log", "logs/x.log.1"); },
         "x.log: gone from its name as it was rolled over (another tool moved it)", false, nullptr},
        {"a copytruncate before them", StorLogFile::LOCKED, copyTruncate, nullptr, false, nullptr},
        {"a copytruncate after them", StorLogFile::REPLACING, copyTruncate, emptied, true, nullptr},
        {"a copytruncate after them, and more written than the file held", StorLogFile::REPLACING,
         [] {
             copyTruncate();
             appendOthersEntries(20);
         },
         emptied, true, nullptr},
        {"a move, a new log and a compression after them", StorLogFile::REPLACING,
         [] {
             moveAndMakeANewLog();
             std::filesystem::copy_file("logs/x.log.1", "logs/x.log.1.gz");
             unlink("logs/x.log.1");
         },
         nameless, false, "x.log.1.gz"},
        {"a removal after them", StorLogFile::REPLACING, [] { unlink("logs/x.log"); }, nameless, true, nullptr},
        {"a move and a new log after them", StorLogFile::REPLACING, moveAndMakeANewLog,
         "x.log: moved to x.log.1 by another tool as it was rolled over, then replaced there by the file made at "
         "its name, which the rollover's rename put over it (400 bytes, 10 lines lost)",
         true, nullptr},
    };
    for (const ToolAtAStep& tool : tools) {
        SCOPED_TRACE(tool.what);
        // (What two tools have the writer say alike is said anew.)
        StorForgetSaidForTest();
        const LogFolder folder;
        ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "older\n"));
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        log.SetBound(400, StorLogFile::ROLL_OVER);
        toolNow = &tool;
        toolActed = false;
        StorLogFile::SetRolloverHook(actAtTheToolsStep);
        ::testing::internal::CaptureStderr();
        // Ten fill the file; the eleventh rolls it over, the tool acting.
        std::vector<std::string> entries;
        for (int n = 10; n < 22; ++n) {
            entries.push_back(fortyBytes(n));
            EXPECT_TRUE(log.Append(entries.back().data(), entries.back().size())) << n;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        StorLogFile::SetRolloverHook(nullptr);
        EXPECT_TRUE(toolActed);
        const auto files = filesIn({"logs"});
        // Those of the copy: the ten that filled the file.
        for (size_t n = tool.costsTheCopy ? 10 : 0; n < entries.size(); ++n)
            EXPECT_EQ(timesFoundIn(files, entries[n]), 1) << entries[n];
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_NE(text.find(entries[10] + entries[11]), std::string::npos) << text;
        EXPECT_EQ(testsupport::linesNaming(said, "x.log: "), tool.said ? 1 : 0) << said;
        if (tool.said) {
            EXPECT_EQ(testsupport::linesNaming(said, tool.said), 1) << said;
            EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, tool.said))) << text;
        }
        std::set<std::string> names{"x.log", "x.log.1"};
        if (tool.leaves)
            names.insert(tool.leaves);
        EXPECT_EQ(folder.names(), names);
    }
}

// A file that cannot be rolled over, whatever its mode (one that others
// could open is to be rolled over at once), is written on past its bound
// for as many seconds as that lasts: its lock held by another for more
// than the second a writer waits (never rolled over without it), or its
// rename refused (a folder at its older name). That is said once, in the
// log and on standard error; once the file can be rolled over, it is,
// whole.
TEST(StorLogFile, AFileThatCannotBeRolledOverIsWrittenOnPastItsBound)
{
    const testsupport::HeldLogClock clock;
    const char* const lockHeld = "written on past its bound: another writer has held its lock for more than a second";
    const char* const renameRefused = "written on past its bound: it cannot be rolled over to ";
    const struct {
        const char* what;
        mode_t mode;
        const char* said;
    } found[] = {
        {"a full file, its lock held", 0600, lockHeld},
        {"an earlier version's log, its lock held", 0644, lockHeld},
        {"a full file, a folder at its older name", 0600, renameRefused},
        {"an earlier version's log, a folder at its older name", 0644, renameRefused},
    };
    int index = 0;
    for (const auto& at : found) {
        SCOPED_TRACE(at.what);
        // A log of its own for each, whose line is said anew.
        const std::string name = std::to_string(++index) + ".log";
        const std::string older = name + ".1";
        const std::string earlier = std::string(99, 'f') + "\n";
        ASSERT_TRUE(testsupport::writeFile(name, earlier));
        ASSERT_EQ(chmod(name.c_str(), at.mode), 0);
        int held = -1;
        if (at.said == lockHeld) {
            held = open(name.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        } else {
            ASSERT_EQ(mkdir(older.c_str(), 0755), 0);
        }
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory(name).c_str()));
        log.SetBound(100, StorLogFile::ROLL_OVER);
        ::testing::internal::CaptureStderr();
        std::string written;
        for (int second = 0; second < 3; ++second) {
            for (int n = 0; n < 2; ++n) {
                const std::string entry = "entry " + std::to_string(second) + "-" + std::to_string(n) + "\n";
                EXPECT_TRUE(log.Append(entry.data(), entry.size())) << entry;
                written += entry;
            }
            testsupport::HeldLogClock::Step();
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string text = testsupport::readFile(name);
        EXPECT_EQ(text.find(earlier), 0u) << text;
        EXPECT_NE(text.find(written), std::string::npos) << text;
        const std::string notice = name + ": " + at.said;
        EXPECT_EQ(testsupport::linesNaming(text, notice), 1) << text;
        EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
        EXPECT_EQ(testsupport::linesNaming(said, notice), 1) << said;
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, at.mode);
        if (held >= 0) {
            close(held);
        } else {
            ASSERT_EQ(rmdir(older.c_str()), 0);
        }
        EXPECT_TRUE(log.Append("after\n", 6));
        EXPECT_EQ(testsupport::readFile(older), text);
        EXPECT_NE(testsupport::readFile(name).find("after\n"), std::string::npos);
    }
}

// A writer whose rollover is paused (the lock of its full file held by
// another for more than a second) and that finds another file at the log's
// name within that second, one others could open, rolls that file over at
// once all the same: the pause was the other file's.
TEST(StorLogFile, APausedRolloverHoldsBackNoOtherFile)
{
    const testsupport::HeldLogClock clock;
    fillLog("x.log", 100);
    const int held = open("x.log", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("x.log").c_str()));
    log.SetBound(100, StorLogFile::ROLL_OVER);
    ASSERT_TRUE(log.Append("paused\n", 7));
    EXPECT_NE(testsupport::readFile("x.log").find("paused\n"), std::string::npos);
    // The file kept loses its name (its count of names changes, which the
    // writer sees at its next entry); an earlier version's log takes it.
    ASSERT_EQ(unlink("x.log"), 0);
    ASSERT_TRUE(testsupport::writeFile("x.log", "earlier\n"));
    ASSERT_EQ(chmod("x.log", 0644), 0);
    EXPECT_TRUE(log.Append("next\n", 5));
    close(held);
    EXPECT_EQ(testsupport::readFile("x.log.1"), "earlier\n");
    EXPECT_NE(testsupport::readFile("x.log").find("next\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat("x.log", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A rollover that replaces a file at the older name that has other names
// (a hard link kept it elsewhere, where the bound does not count it) says
// so, in the log and on standard error; one over a file of one name says
// nothing.
TEST(StorLogFile, ARolloverOverAFileOfOtherNamesSaysSo)
{
    const testsupport::HeldLogClock clock;
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "one name");
        const std::string name = linked ? "linked.log" : "single.log";
        ASSERT_TRUE(testsupport::writeFile(name + ".1", "older\n"));
        if (linked) {
            ASSERT_EQ(link((name + ".1").c_str(), "kept-elsewhere"), 0);
        }
        fillLog(name, 100);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory(name).c_str()));
        log.SetBound(100, StorLogFile::ROLL_OVER);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(log.Append("entry\n", 6));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string text = testsupport::readFile(name);
        const std::string notice = name + ": rolled over to " + name + ".1 over a file that has other names";
        EXPECT_EQ(testsupport::linesNaming(said, notice), linked ? 1 : 0) << said;
        EXPECT_EQ(testsupport::linesNaming(text, notice), linked ? 1 : 0) << text;
        if (linked) {
            EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
            EXPECT_EQ(testsupport::readFile("kept-elsewhere"), "older\n");
        }
    }
}

namespace {

// The writer whose rollover forks a child that writes through it, and what
// was found once that child had ended, the rollover still under way: the
// child's status, and what a lock of the log's file taken anew gave (0, or
// the error).
StorLogFile* forkingWriter = nullptr;
int forkedChildStatus = -2;
int lockTakenAfterTheChild = -1;

void forkInTheRollover(StorLogFile::RolloverStep step, const char* path)
{
    if (step != StorLogFile::LOCKED || forkingWriter == nullptr)
        return;
    StorLogFile& log = *forkingWriter;
    forkingWriter = nullptr;
    // (A minute is a guard against a hang only.)
    forkedChildStatus = testsupport::runChild([&](int) { _exit(log.Append("child's\n", 8) ? 0 : 1); },
                                              std::chrono::minutes(1), std::chrono::minutes(1))
                            .status;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    lockTakenAfterTheChild = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    close(fd);
}

} // namespace

// A process forked while a writer holds its file's lock for a rollover
// shares that open file, and its lock: the child's writer leaves the file
// for one it opens anew, and lets go of no lock as it does, so that the
// rollover still holds its own once the child has ended.
TEST(StorLogFile, AChildForkedInARolloverLeavesItsParentsLockHeld)
{
    const testsupport::HeldLogClock clock;
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("x.log").c_str()));
    ASSERT_TRUE(log.Append("parent's\n", 9));
    forkingWriter = &log;
    forkedChildStatus = -2;
    lockTakenAfterTheChild = -1;
    StorLogFile::SetRolloverHook(forkInTheRollover);
    log.RollOver();
    StorLogFile::SetRolloverHook(nullptr);
    EXPECT_EQ(forkedChildStatus, 0);
    EXPECT_EQ(lockTakenAfterTheChild, EWOULDBLOCK) << "the rollover's lock was let go by the child";
    EXPECT_EQ(testsupport::readFile("x.log.1"), "parent's\nchild's\n");
}

namespace {

// The audit architecture of this build's system calls (0: none known here).
#if defined(__x86_64__)
const uint32_t OWN_AUDIT_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
const uint32_t OWN_AUDIT_ARCH = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
const uint32_t OWN_AUDIT_ARCH = AUDIT_ARCH_AARCH64;
#else
const uint32_t OWN_AUDIT_ARCH = 0;
#endif

// From now on flock answers ENOLCK in this process, as on a file system
// without locks (NFS without its lock manager): a seccomp filter, every
// other system call allowed. False where seccomp cannot be had (a kernel
// without it; qemu-i386, which keeps it for itself).
bool flockAsWithoutLocks()
{
    if (OWN_AUDIT_ARCH == 0)
        return false;
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, OWN_AUDIT_ARCH, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

// On a file system without locks (flock answers ENOLCK) a rollover's steps
// run unlocked: the file is rolled over at its bound, and no lock is said
// to be held.
TEST(StorLogFile, OnAFileSystemWithoutLocksARolloverRunsUnlocked)
{
    const testsupport::HeldLogClock clock;
    const std::string path = testsupport::inCurrentDirectory("x.log");
    // (A minute is a guard against a hang only.)
    const testsupport::ChildEnd child = testsupport::runChild(
        [&](int) {
            if (!flockAsWithoutLocks())
                _exit(3);
            StorLogFile log;
            log.SetPath(path.c_str());
            log.SetBound(10, StorLogFile::ROLL_OVER);
            _exit(log.Append("12345678\n", 9) && log.Append("after\n", 6) ? 0 : 1);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    if (child.status == 3)
        GTEST_SKIP() << "no seccomp filter can be had here";
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(testsupport::readFile("x.log.1"), "12345678\n");
    EXPECT_EQ(testsupport::readFile("x.log"), "after\n") << "written on past its bound, as if its lock were held";
}

// A rollover marks the file it finds at the older name (0400), so that a
// writer that keeps it leaves it, only where that file is the log's own:
// the writer's user's, 0600, of that one name. Another user's file, or one
// that has other names, keeps its mode as the rename replaces it there.
TEST(StorLogFile, ARolloverMarksOnlyAnOlderFileOfItsOwn)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        bool nobodys;
        bool linked;
        mode_t after;
    } found[] = {
        {"the writer's own, of one name", false, false, 0400},
        {"nobody's", true, false, 0600},
        {"the writer's own, of another name too", false, true, 0600},
    };
    for (const auto& at : found) {
        SCOPED_TRACE(at.what);
        if (at.nobodys && !testsupport::runningAsRoot())
            continue;
        const LogFolder folder;
        if (at.nobodys) {
            ASSERT_TRUE(testsupport::writeAsNobody("logs/x.log.1", "older\n", 0600));
        } else {
            ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "older\n"));
            ASSERT_EQ(chmod("logs/x.log.1", 0600), 0);
        }
        if (at.linked) {
            ASSERT_EQ(link("logs/x.log.1", "removed/elsewhere"), 0);
        }
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        ASSERT_TRUE(log.Append("entry\n", 6));
        // Held open, so that it is found once the rename has taken its name.
        const int older = open("logs/x.log.1", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(older, 0);
        ::testing::internal::CaptureStderr();
        log.RollOver();
        ::testing::internal::GetCapturedStderr();
        struct stat st;
        const bool seen = fstat(older, &st) == 0;
        close(older);
        ASSERT_TRUE(seen);
        EXPECT_EQ(st.st_mode & 07777, at.after);
        EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "entry\n");
    }
}

namespace {

// How often a tool made a file others could open at the log's name, as the
// writer took the lock to roll the one found there over at once; how often
// it does at most.
int madeAtTheName = 0;
const int MADE_AT_MOST = 20;

void makeAFileAtTheNameAtLock(StorLogFile::RolloverStep step, const char*)
{
    if (step != StorLogFile::LOCKED || madeAtTheName >= MADE_AT_MOST)
        return;
    ++madeAtTheName;
    testsupport::writeFile("logs/made", "made " + std::to_string(madeAtTheName) + "\n");
    chmod("logs/made", 0644);
    rename("logs/made", "logs/x.log");
}

} // namespace

// A file others could open at the log's name, which another takes again and
// again as the writer takes the lock to roll it over at once (a tool that
// keeps making one): the writer gives up after eight turns, the log refused
// as open to others, and the entry is not written but counted in the
// episode that the next entry written ends.
TEST(StorLogFile, AFileMadeAgainAndAgainAtItsNameIsGivenUpAfterEightTurns)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    ASSERT_TRUE(testsupport::writeFile("logs/x.log", "earlier\n"));
    ASSERT_EQ(chmod("logs/x.log", 0644), 0);
    madeAtTheName = 0;
    StorLogFile::SetRolloverHook(makeAFileAtTheNameAtLock);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(log.Append("not written\n", 12));
    StorLogFile::SetRolloverHook(nullptr);
    EXPECT_EQ(madeAtTheName, 8) << "turns";
    EXPECT_EQ(log.LastOpen(), STOR_FILE_OPEN_TO_OTHERS);
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("written\n", 8));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(timesFoundIn(filesIn({"logs", "removed"}), "not written\n"), 0);
    const std::string text = testsupport::readFile("logs/x.log");
    const std::string episode = "x.log: 1 entry could not be written since ";
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, episode))) << text;
    EXPECT_NE(testsupport::lineWith(text, episode).find(std::string(" (") +
                                                        StorRefusalText(STOR_FILE_OPEN_TO_OTHERS) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 8), "written\n") << text;
}

namespace {

// A tool that empties the log (": > x.log") as a rollover takes its lock,
// once, when set.
bool emptyAtTheLock = false;

void emptyTheLogAtTheLock(StorLogFile::RolloverStep step, const char* path)
{
    if (step == StorLogFile::LOCKED && emptyAtTheLock) {
        emptyAtTheLock = false;
        EXPECT_EQ(truncate(path, 0), 0);
    }
}

} // namespace

// A rollover paused (its lock held by another for more than a second) is
// tried again in a later second without a wait; once one has the lock, the
// pause is over, whatever it finds then (here the file emptied by a tool,
// kept): the next rollover whose lock another holds waits for it again and
// says again that the file is written on past its bound.
TEST(StorLogFile, ARolloverThatHadItsLockWaitsForItAgain)
{
    const testsupport::HeldLogClock clock;
    const std::string notice =
        "x.log: written on past its bound: another writer has held its lock for more than a second";
    fillLog("x.log", 100);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("x.log").c_str()));
    log.SetBound(100, StorLogFile::ROLL_OVER);
    emptyAtTheLock = false;
    StorLogFile::SetRolloverHook(emptyTheLogAtTheLock);
    ::testing::internal::CaptureStderr();
    int held = open("x.log", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_TRUE(log.Append("paused\n", 7));
    close(held);
    EXPECT_EQ(testsupport::linesNaming(testsupport::readFile("x.log"), notice), 1);
    testsupport::HeldLogClock::Step();
    emptyAtTheLock = true;
    EXPECT_TRUE(log.Append("kept\n", 5));
    EXPECT_FALSE(emptyAtTheLock) << "the rollover did not take the lock";
    EXPECT_EQ(testsupport::readFile("x.log"), "kept\n");
    held = open("x.log", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string full = std::string(98, 'f') + "\n";
    EXPECT_TRUE(log.Append(full.data(), full.size()));
    close(held);
    StorLogFile::SetRolloverHook(nullptr);
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("x.log");
    EXPECT_EQ(testsupport::linesNaming(text, notice), 1) << text;
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
    EXPECT_EQ(text.substr(text.size() - full.size()), full) << text;
}

// A rollover asked for with no file at the log's name does nothing: it
// makes none there to roll over, and leaves the older file as it was (here
// one the writer's entry went to, which a tool moved there, "mv x.log
// x.log.1").
TEST(StorLogFile, ARolloverWithoutAFileAtItsNameDoesNothing)
{
    const testsupport::HeldLogClock clock;
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "the writer's file moved to the older name" : "nothing written");
        const LogFolder folder;
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        if (written) {
            ASSERT_TRUE(log.Append("older\n", 6));
            ASSERT_EQ(rename("logs/x.log", "logs/x.log.1"), 0);
        } else {
            ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "older\n"));
            ASSERT_EQ(chmod("logs/x.log.1", 0600), 0);
        }
        log.RollOver();
        EXPECT_EQ(folder.names(), std::set<std::string>{"x.log.1"}) << joined(folder.names());
        EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "older\n");
        struct stat st;
        ASSERT_EQ(stat("logs/x.log.1", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

namespace {

// (Defined with the episodes' tests below.)
void longNoticeForm(StorLogText& line, const char* text);

} // namespace

// What the writer has to say before an entry is kept as far as its room
// for such lines (1 KiB) goes: of two lines of 600 bytes (a file others
// could open rolled over at once, over an older file that has other names)
// the first is written before the entry, the second is said on standard
// error alone (not captured here, so that a sanitizer's report of a write
// past the room shows).
TEST(StorLogFile, WhatTheWriterHasToSayKeepsToItsRoom)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    ASSERT_TRUE(testsupport::writeFile("logs/x.log", "earlier\n"));
    ASSERT_EQ(chmod("logs/x.log", 0644), 0);
    ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "older\n"));
    ASSERT_EQ(link("logs/x.log.1", "removed/elsewhere"), 0);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    log.SetNoticeForm(longNoticeForm);
    EXPECT_TRUE(log.Append("entry\n", 6));
    const std::string text = testsupport::readFile("logs/x.log");
    EXPECT_EQ(testsupport::linesNaming(text, "[long] x.log: rolled over at once to x.log.1"), 1) << text;
    EXPECT_EQ(testsupport::linesNaming(text, "[long] "), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "entry\n") << text;
}

namespace {

// A small file system of its own (tmpfs) in the folder "small", unmounted
// at the end; `mounted` false where none can be (not root, or refused).
struct SmallFileSystem {
    explicit SmallFileSystem(size_t bytes)
    {
        if (!testsupport::runningAsRoot()) {
            why = "a small file system needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mkdir("small", 0755) != 0 || mount("tmpfs", "small", "tmpfs", 0, options.c_str()) != 0) {
            why = std::string("no file system can be mounted here: ") + strerror(errno);
            return;
        }
        mounted = true;
    }
    ~SmallFileSystem()
    {
        if (mounted && umount2("small", MNT_DETACH) == 0)
            rmdir("small");
    }
    // Fills what room is left with "small/ballast".
    void fill()
    {
        const int fd = open("small/ballast", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        static const char page[4096] = {};
        while (fd >= 0 && write(fd, page, sizeof page) > 0) {
        }
        while (fd >= 0 && write(fd, page, 1) > 0) {
        }
        close(fd);
    }
    void makeRoom() { unlink("small/ballast"); }

    bool mounted = false;
    std::string why;
};

// An entry of `size` bytes, its number first, a line of its own.
std::string numberedEntry(int n, size_t size)
{
    const std::string head = "entry " + std::to_string(n) + " ";
    return head + std::string(size - head.size() - 1, static_cast<char>('a' + n % 26)) + "\n";
}

// Appends `count` entries of 1,000 bytes, numbered from 0, to the log in
// "small" of three pages, one taken by its ballast: the first eight fill
// the log's two pages but 192 bytes, the ninth is cut short, any after it
// find the log resting. What each Append answered.
std::vector<bool> appendThousands(StorLogFile& log, int count, std::vector<std::string>& entries)
{
    std::vector<bool> written;
    for (int n = 0; n < count; ++n) {
        entries.push_back(numberedEntry(n, 1000));
        written.push_back(log.Append(entries.back().data(), entries.back().size()));
    }
    return written;
}

// Each line of the text: a writer's notice, one of the entries whole
// (counted), or the first part of one that a full file system cut short,
// ended by a line end of its own (counted in `pieces`); a line that is none
// of these (parts of two entries, an entry's end) fails.
std::map<std::string, int> wholeEntriesIn(const std::string& text, const std::vector<std::string>& entries,
                                          int& pieces)
{
    std::map<std::string, int> found;
    pieces = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (inTheLogsForm(line))
            continue;
        const auto beginsWithIt = [&](const std::string& entry) {
            return !line.empty() && line.size() + 1 < entry.size() && entry.compare(0, line.size(), line) == 0;
        };
        if (std::find(entries.begin(), entries.end(), line + "\n") != entries.end())
            found[line]++;
        else if (std::any_of(entries.begin(), entries.end(), beginsWithIt))
            ++pieces;
        else
            ADD_FAILURE() << "a line of no entry, or of two: " << line;
    }
    return found;
}

} // namespace

// A full file system cuts an entry short: the next entry of another
// process, after room is made, begins with a line end, so that what the
// write left is a line of its own and the entry starts one of its own; the failure is said once on
// standard error, and in the log, as the log is written again, with the
// count of entries it could not write.
TEST(StorLogFile, AnEntryAFullFileSystemCutShortJoinsNoOther)
{
    // Three pages: one for the ballast, two for the log.
    SmallFileSystem small(12288);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    ASSERT_TRUE(testsupport::writeFile("small/ballast", std::string(4096, 'b')));
    const std::string path = testsupport::inCurrentDirectory("small/x.log");
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(path.c_str()));
    ::testing::internal::CaptureStderr();
    // The ninth is cut short, the tenth finds the log resting. Then there is
    // room again, in a later second, and another process writes first.
    std::vector<std::string> entries;
    std::vector<bool> written = appendThousands(log, 10, entries);
    small.makeRoom();
    testsupport::HeldLogClock::Step();
    entries.push_back("the other process's entry\n");
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        StorLogFile its;
        _exit(its.SetPath(path.c_str()) && its.Append(entries.back().data(), entries.back().size()) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(status, 0);
    entries.push_back(numberedEntry(11, 1000));
    written.push_back(log.Append(entries.back().data(), entries.back().size()));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, (std::vector<bool>{true, true, true, true, true, true, true, true, false, false, true}));
    const std::string text = testsupport::readFile("small/x.log");
    int pieces = 0;
    const auto found = wholeEntriesIn(text, entries, pieces);
    EXPECT_EQ(found.size(), 10u) << text;
    EXPECT_EQ(pieces, 1) << text;
    EXPECT_EQ(found.count("the other process's entry"), 1u) << text;
    const std::string episode = "x.log: 2 entries could not be written since ";
    EXPECT_EQ(testsupport::linesNaming(text, "] [warn]  "), 1) << text;
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, episode))) << text;
    EXPECT_NE(testsupport::lineWith(text, episode).find(" (No space left on device)"), std::string::npos) << text;
    EXPECT_EQ(testsupport::linesNaming(said, "x.log: an entry could not be written (No space left on device)"), 1)
        << said;
}

// Three episodes of a full file system in one process: each is said as it
// starts, and in the log as it ends, with the count of the entries it
// could not write (those cut short, those dropped while the log rested);
// lines written whole stay whole.
TEST(StorLogFile, EachEpisodeOfALogThatCannotBeWrittenIsSaidWithItsCount)
{
    SmallFileSystem small(65536);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("small/x.log").c_str()));
    ::testing::internal::CaptureStderr();
    std::vector<std::string> entries;
    int n = 0;
    const auto append = [&] {
        // More than a page: never held by what room the last page has left.
        entries.push_back(numberedEntry(n++, 5000));
        return log.Append(entries.back().data(), entries.back().size());
    };
    for (int episode = 0; episode < 3; ++episode) {
        SCOPED_TRACE(episode);
        EXPECT_TRUE(append());
        small.fill();
        testsupport::HeldLogClock::Step();
        // The first fails, those after it within the second are dropped,
        // one more fails in the next second: 3, 4 and 5 entries.
        for (int lost = 0; lost < episode + 2; ++lost)
            EXPECT_FALSE(append());
        testsupport::HeldLogClock::Step();
        EXPECT_FALSE(append());
        small.makeRoom();
        testsupport::HeldLogClock::Step();
    }
    EXPECT_TRUE(append());
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("small/x.log");
    int pieces = 0;
    EXPECT_EQ(wholeEntriesIn(text, entries, pieces).size(), 4u) << text;
    for (const char* count : {"3 entries", "4 entries", "5 entries"}) {
        const std::string episode = std::string("x.log: ") + count + " could not be written since ";
        EXPECT_EQ(testsupport::linesNaming(text, episode), 1) << text;
        EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, episode))) << text;
    }
    EXPECT_EQ(testsupport::linesNaming(text, "] [warn]  "), 3) << text;
    EXPECT_EQ(testsupport::linesNaming(said, "x.log: an entry could not be written (No space left on device)"), 3)
        << said;
}

// Another writer appends an entry just after a write of this one was cut
// short, before the writer deals with what the write left (room made in
// that moment): the other's entry begins with a line end, the writer
// changes none of the other's bytes, its piece becomes a line of its own,
// and the other's entry stays whole.
TEST(StorLogFile, AnEntryAppendedAfterACutShortWriteStaysWhole)
{
    SmallFileSystem small(12288);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    ASSERT_TRUE(testsupport::writeFile("small/ballast", std::string(4096, 'b')));
    const std::string path = testsupport::inCurrentDirectory("small/x.log");
    static SmallFileSystem* room;
    room = &small;
    StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char* at) {
        if (step != StorLogFile::CUT_SHORT)
            return;
        room->makeRoom();
        StorLogFile other;
        EXPECT_TRUE(other.SetPath(at) && other.Append("the other process's entry\n", 26));
    });
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(path.c_str()));
    ::testing::internal::CaptureStderr();
    // The ninth is cut short.
    std::vector<std::string> entries;
    EXPECT_EQ(appendThousands(log, 9, entries),
              (std::vector<bool>{true, true, true, true, true, true, true, true, false}));
    StorLogFile::SetRolloverHook(nullptr);
    ::testing::internal::GetCapturedStderr();
    entries.push_back("the other process's entry\n");
    const std::string text = testsupport::readFile("small/x.log");
    int pieces = 0;
    const auto found = wholeEntriesIn(text, entries, pieces);
    EXPECT_EQ(found.size(), 9u) << text;
    EXPECT_EQ(found.count("the other process's entry"), 1u) << text;
    EXPECT_EQ(pieces, 1) << text;
}

namespace {

// What the step hook does at CUT_SHORT in ACutShortWriteIsEndedByAppendsAlone.
int othersAfterTheEmptying = 0;

void emptyTheLogAtTheCut(StorLogFile::RolloverStep step, const char* at)
{
    if (step != StorLogFile::CUT_SHORT)
        return;
    // ": > x.log", room made, then others' entries appended, as a tool that
    // empties the log and writers that go on would.
    EXPECT_EQ(truncate(at, 0), 0);
    unlink("small/ballast");
    const int fd = open(at, O_WRONLY | O_APPEND | O_CLOEXEC);
    for (int n = 0; n < othersAfterTheEmptying; ++n)
        EXPECT_EQ(write(fd, numberedEntry(100 + n, 100).data(), 100), 100);
    close(fd);
}

} // namespace

// A write cut short by a full disk, then the log emptied (and written by
// others) before the writer goes on: the writer never writes at an offset,
// so the file holds no byte it did not append (no NUL), every other's entry
// stays whole, and the writer's next entry is whole after them.
TEST(StorLogFile, ACutShortWriteIsEndedByAppendsAlone)
{
    for (const int others : {0, 9}) {
        SCOPED_TRACE(std::to_string(others) + " entries of others after the emptying");
        SmallFileSystem small(12288);
        if (!small.mounted)
            GTEST_SKIP() << small.why;
        const testsupport::HeldLogClock clock;
        ASSERT_TRUE(testsupport::writeFile("small/ballast", std::string(4096, 'b')));
        othersAfterTheEmptying = others;
        StorLogFile::SetRolloverHook(emptyTheLogAtTheCut);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("small/x.log").c_str()));
        ::testing::internal::CaptureStderr();
        std::vector<std::string> entries;
        // The ninth is cut short; the tool acts then.
        EXPECT_EQ(appendThousands(log, 9, entries).back(), false);
        StorLogFile::SetRolloverHook(nullptr);
        testsupport::HeldLogClock::Step();
        entries.push_back(numberedEntry(50, 1000));
        EXPECT_TRUE(log.Append(entries.back().data(), entries.back().size()));
        ::testing::internal::GetCapturedStderr();
        std::string expected;
        for (int n = 0; n < others; ++n)
            expected += numberedEntry(100 + n, 100);
        const std::string text = testsupport::readFile("small/x.log");
        EXPECT_EQ(text.find('\0'), std::string::npos) << text.size() << " bytes";
        EXPECT_EQ(text.compare(0, expected.size(), expected), 0) << text;
        EXPECT_EQ(text.substr(text.size() - 1000), entries.back()) << text;
    }
}

namespace {

// The writer's lines in a form of 600 bytes: two of them do not fit the
// writer's 1 KiB of what it has to say before the next entry.
void longNoticeForm(StorLogText& line, const char* text)
{
    const std::string padded = std::string("[long] ") + text + " ";
    line.AddFormat("%s%s\n", padded.c_str(), std::string(padded.size() < 599 ? 599 - padded.size() : 0, '.').c_str());
}

} // namespace

// An episode's count is written with the entry that ends it whatever the
// writer holds to say besides: here a rollover's line (a file others could
// open, rolled over at once as the episode began) that fills the room for
// such lines, each in a long form.
TEST(StorLogFile, AnEpisodesCountIsWrittenWhateverElseIsToBeSaid)
{
    SmallFileSystem small(12288);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    ASSERT_TRUE(testsupport::writeFile("small/x.log", "earlier\n"));
    ASSERT_EQ(chmod("small/x.log", 0644), 0);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("small/x.log").c_str()));
    log.SetNoticeForm(longNoticeForm);
    ::testing::internal::CaptureStderr();
    small.fill();
    EXPECT_FALSE(log.Append("not written\n", 12));
    small.makeRoom();
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("written\n", 8));
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("small/x.log");
    EXPECT_EQ(testsupport::linesNaming(text, "[long] x.log: 1 entry could not be written since "), 1) << text;
    EXPECT_EQ(testsupport::linesNaming(text, "[long] x.log: rolled over at once to x.log.1"), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "written\n") << text;
}

namespace {

// An episode of "logs/x.log" of the current directory, written once: its
// folder opened to everyone, so that the log is refused, and three entries
// lost (one tried, two dropped within its second); the folder made safe
// again where the log is to be written again.
void startAnEpisode(StorLogFile& log, bool writableIN)
{
    std::error_code ignored;
    std::filesystem::remove_all("logs", ignored);
    ASSERT_EQ(mkdir("logs", 0755), 0);
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("logs/x.log").c_str()));
    ASSERT_TRUE(log.Append("first\n", 6));
    testsupport::openToEveryone("logs");
    testsupport::HeldLogClock::Step();
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(log.Append("lost\n", 5));
    if (writableIN) {
        ASSERT_EQ(chmod("logs", 0755), 0);
    }
}

} // namespace

// An episode under way when no entry of its writer will say its count (the
// log closed, or its writer pointed at another path) says it where its start
// was said (standard error here), whether the log could be written by then
// or not.
TEST(StorLogFile, AnEpisodesCountIsSaidWhenNoEntryWillSayIt)
{
    const testsupport::HeldLogClock clock;
    for (const bool closed : {true, false})
        for (const bool writable : {true, false}) {
            SCOPED_TRACE(std::string(closed ? "closed" : "pointed elsewhere") +
                         (writable ? ", the log written again" : ", the log still refused"));
            StorForgetSaidForTest();
            ::testing::internal::CaptureStderr();
            {
                StorLogFile log;
                startAnEpisode(log, writable);
                if (closed)
                    log.Close();
                else
                    log.SetPath(testsupport::inCurrentDirectory("elsewhere.log").c_str());
            }
            const std::string said = ::testing::internal::GetCapturedStderr();
            const std::string count = "x.log: 3 entries could not be written since ";
            EXPECT_EQ(testsupport::linesNaming(testsupport::readFile("logs/x.log"), count), 0);
            EXPECT_EQ(testsupport::linesNaming(said, count), 1) << said;
            chmod("logs", 0755);
        }
}

// While an episode lasts, its count so far is said where its start was, at
// its first lost entry a minute or more after it was last said there: a
// process that ends, however it ends (nothing is said then), leaves the
// count of the last minute's entries at most unsaid. The entry that ends the
// episode says its whole count in the log.
TEST(StorLogFile, AnEpisodesCountSoFarIsSaidEachMinute)
{
    const testsupport::HeldLogClock clock;
    StorForgetSaidForTest();
    ::testing::internal::CaptureStderr();
    StorLogFile log;
    startAnEpisode(log, false);
    // One more lost each second, 150 seconds long.
    for (int n = 0; n < 150; ++n) {
        testsupport::HeldLogClock::Step();
        EXPECT_FALSE(log.Append("lost\n", 5));
    }
    ASSERT_EQ(chmod("logs", 0755), 0);
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("written\n", 8));
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (const char* count : {"x.log: 63 entries", "x.log: 123 entries"}) {
        EXPECT_EQ(testsupport::linesNaming(said, std::string(count) + " could not be written since "), 1) << said;
    }
    EXPECT_EQ(testsupport::linesNaming(said, " could not be written since "), 2) << said;
    EXPECT_EQ(testsupport::linesNaming(said, ") so far (said each minute while entries are lost)"), 2) << said;
    const std::string text = testsupport::readFile("logs/x.log");
    EXPECT_EQ(testsupport::linesNaming(text, "x.log: 153 entries could not be written since "), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "written\n") << text;
}

// A process forked while an episode is under way leaves its count to the
// process it was forked from: the child's first entry written, and its end,
// say nothing of it, so that the count is said once, by the parent.
TEST(StorLogFile, AForkedChildLeavesItsParentsEpisodeToItsParent)
{
    const testsupport::HeldLogClock clock;
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "the child writes an entry" : "the log still refused");
        StorForgetSaidForTest();
        StorLogFile log;
        startAnEpisode(log, writable);
        ::testing::internal::CaptureStderr();
        // (A minute is a guard against a hang only.)
        const testsupport::ChildEnd ended = testsupport::runChild(
            [&](int) {
                testsupport::HeldLogClock::Step();
                if (writable && !log.Append("child's\n", 8))
                    _exit(2);
                exit(0);
            },
            std::chrono::minutes(1), std::chrono::minutes(1));
        EXPECT_EQ(ended.status, 0);
        log.Close();
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string text = testsupport::readFile("logs/x.log");
        const std::string count = "x.log: 3 entries could not be written since ";
        EXPECT_EQ(testsupport::linesNaming(text, count) + testsupport::linesNaming(said, count), 1)
            << text << said;
        if (writable) {
            EXPECT_EQ(testsupport::linesNaming(text, "child's"), 1) << text;
        }
        chmod("logs", 0755);
    }
}

// Many logs in an episode, and a fork: the child's entries say none of its
// parent's counts, the parent's next entries say each once.
TEST(StorLogFile, EachCountIsSaidOnceHoweverManyLogsAndWhicheverProcessWrites)
{
    const testsupport::HeldLogClock clock;
    StorForgetSaidForTest();
    std::error_code ignored;
    std::filesystem::remove_all("logs", ignored);
    ASSERT_EQ(mkdir("logs", 0755), 0);
    std::vector<std::unique_ptr<StorLogFile>> logs;
    for (int n = 0; n < 65; ++n) {
        logs.push_back(std::make_unique<StorLogFile>());
        ASSERT_TRUE(logs.back()->SetPath(testsupport::inCurrentDirectory("logs/x" + std::to_string(n) + ".log").c_str()));
        ASSERT_TRUE(logs.back()->Append("first\n", 6));
    }
    testsupport::openToEveryone("logs");
    testsupport::HeldLogClock::Step();
    ::testing::internal::CaptureStderr();
    for (auto& log : logs)
        EXPECT_FALSE(log->Append("lost\n", 5));
    ASSERT_EQ(chmod("logs", 0755), 0);
    testsupport::HeldLogClock::Step();
    // (A minute is a guard against a hang only.)
    const testsupport::ChildEnd ended = testsupport::runChild(
        [&](int) {
            for (auto& log : logs)
                if (!log->Append("child's\n", 8))
                    _exit(2);
            exit(0);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    EXPECT_EQ(ended.status, 0);
    for (auto& log : logs)
        EXPECT_TRUE(log->Append("parent's\n", 9));
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (int n = 0; n < 65; ++n) {
        const std::string text = testsupport::readFile("logs/x" + std::to_string(n) + ".log");
        const std::string count = "x" + std::to_string(n) + ".log: 1 entry could not be written since ";
        EXPECT_EQ(testsupport::linesNaming(text, count) + testsupport::linesNaming(said, count), 1) << n << text;
        EXPECT_EQ(testsupport::linesNaming(text, "child's"), 1) << n;
    }
}

// A server stops its provider's process by exit() from a signal handler,
// once, or five times at once on two threads (sfcb signals again until the
// process is gone, and each handler calls exit): the process ends whatever
// its logs are doing. Here one thread writes to a log that cannot
// be used, an episode under way, another allocates without end, so that the
// signals find it inside the heap's functions, and a third holds the lock
// that the debug logs are written under for good, as a write of one that
// never returns (a file system that stopped answering) would; the log's path is
// absolute, or relative from a current folder longer than a getcwd system
// call can give. Nothing of the libraries runs at the end, so that none of
// it waits for what an interrupted thread holds; each run ends with exit's
// status, the episode said as it started, and its count so far said at
// least once, the last count leaving unsaid no more than the entries of the
// minute after it (ten seconds an entry here). (Under the 32-bit lane's
// emulator a signal that interrupts a thread copying memory corrupts its
// registers.)
TEST(StorLogFile, AProcessEndsAtOnceWhateverItsLogsAreDoing)
{
    if (testsupport::underLaneEmulator())
        GTEST_SKIP() << "qemu-i386 corrupts a thread that a signal interrupts while it copies memory";
    const std::string here = testsupport::inCurrentDirectory("");
    for (const char* path : {"absolute", "relative"})
        for (int run = 0; run < 50; ++run) {
            const int signals = run % 2 ? 5 : 1;
            SCOPED_TRACE(std::string(path) + " path, " + std::to_string(signals) + " signals, run " +
                         std::to_string(run));
            unlink("ready");
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // (AddressSanitizer's leak check at exit waits for its
                // allocator's lock, which the interrupted thread may hold: no
                // server has it.)
                const char* options = getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
                testsupport::execInLane(EXIT_AT_A_SIGNAL, {here, path});
                _exit(127);
            }
            // (The waits are guards against a hang only.)
            const auto guard = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(1));
            int status = -1;
            pid_t ended = 0;
            while (access("ready", F_OK) != 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::istringstream ids(testsupport::readFile("ready"));
            pid_t writing = 0, allocating = 0;
            ids >> writing >> allocating;
            EXPECT_GT(writing, 0) << testsupport::readFile("said.txt");
            EXPECT_GT(allocating, 0);
            for (int n = 0; n < signals && ended == 0 && writing > 0; ++n)
                syscall(SYS_tgkill, pid, n % 2 ? writing : allocating, SIGUSR1);
            while (ended == 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ended == 0) {
                testsupport::printStacksOfTree(pid);
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the process did not end";
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            const std::string said = testsupport::readFile("said.txt");
            EXPECT_EQ(testsupport::linesNaming(said, "x.log: not used: "), 1) << said;
            const size_t so = said.rfind(" so far (said each minute");
            ASSERT_NE(so, std::string::npos) << said;
            const unsigned long long counted = strtoull(said.c_str() + said.rfind("x.log: ", so) + 7, nullptr, 10);
            unsigned long long attempted = 0;
            const std::string kept = testsupport::readFile("attempted");
            ASSERT_GE(kept.size(), sizeof attempted);
            memcpy(&attempted, kept.data(), sizeof attempted);
            EXPECT_GT(counted, 0u) << said;
            EXPECT_LE(counted, attempted + 1) << said;
            EXPECT_LT(attempted, counted + 6) << said;
        }
}

// A tool's "mv x.log x.log.1" as a rollover takes its lock, before its last
// looks: the look at x.log.1 comes first and marks the file found there,
// so that another writer that keeps it, its name seen within this second,
// leaves it at its next entry, which goes to the log's new file.
TEST(StorLogFile, AFileAToolMovedAsARolloverBeganIsLeftByEveryWriter)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    StorLogFile first, second;
    ASSERT_TRUE(first.SetPath(folder.path.c_str()));
    ASSERT_TRUE(second.SetPath(folder.path.c_str()));
    ASSERT_TRUE(first.Append("first's\n", 8));
    ASSERT_TRUE(second.Append("second's\n", 9));
    StorLogFile::SetRolloverHook([](StorLogFile::RolloverStep step, const char*) {
        if (step == StorLogFile::LOCKED)
            rename("logs/x.log", "logs/x.log.1");
    });
    first.RollOver();
    StorLogFile::SetRolloverHook(nullptr);
    ASSERT_TRUE(second.Append("second's next\n", 14));
    struct stat st;
    ASSERT_EQ(stat("logs/x.log.1", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "first's\nsecond's\n");
    EXPECT_EQ(testsupport::readFile("logs/x.log"), "second's next\n");
}

// A rotation that moves the log and compresses it (logrotate's "compress")
// removes the file while the writer, which looks at the name once a second,
// may still write to it: what it wrote since it last saw the name is lost
// where it was written after the tool read the file, which is said. A file
// read after its last write (compressed a run later, "delaycompress", its
// writers idle meanwhile) lost nothing, and nothing is said. The file's times
// say which, as the file system records the tool's read (relatime).
TEST(StorLogFile, AFileRemovedWhileItIsWrittenIsSaidWhereItWasWrittenAfterItWasRead)
{
    for (const bool readLast : {false, true}) {
        SCOPED_TRACE(readLast ? "read after its last write" : "written after it was read");
        const testsupport::HeldLogClock clock;
        const LogFolder folder;
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        ::testing::internal::CaptureStderr();
        StorForgetSaidForTest();
        ASSERT_TRUE(log.Append("first\n", 6));
        ASSERT_EQ(rename("logs/x.log", "logs/x.log-moved"), 0);
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(log.Append("after the move\n", 15));
        std::filesystem::copy_file("logs/x.log-moved", "logs/x.log-moved.gz");
        struct stat st;
        ASSERT_EQ(stat("logs/x.log-moved", &st), 0);
        const struct timespec times[2] = {{st.st_mtime + (readLast ? 1 : -1), 0}, {st.st_mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "logs/x.log-moved", times, 0), 0);
        ASSERT_EQ(unlink("logs/x.log-moved"), 0);
        ASSERT_TRUE(log.Append("next\n", 5));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string notice = "x.log: gone from every name while it was written (another tool removed it, or "
                                   "moved it and then removed it, as a rotation that compresses it at once does): "
                                   "of the 4 entries written to it since ";
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_EQ(testsupport::linesNaming(text, notice), readLast ? 0 : 1) << text;
        EXPECT_EQ(testsupport::linesNaming(said, notice), readLast ? 0 : 1) << said;
        if (!readLast) {
            EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, notice))) << text;
        }
        EXPECT_EQ(text.substr(text.size() - 5), "next\n") << text;
    }
}

namespace {

const int STRESS_PROCESSES = 8;
const int STRESS_THREADS = 4;

// Many writers of one log.
struct Stress {
    const char* what;
    uint64_t bound;
    // Entries of each thread, and their size.
    int entries;
    size_t entrySize;
    // Meanwhile, from outside, the log's files are given other names and
    // the log is rotated as logrotate rotates it.
    bool fromOutside;
};

std::string stressEntry(int process, int thread, int number, size_t size)
{
    char head[32];
    snprintf(head, sizeof head, "%d %d %04d ", process, thread, number);
    return head + std::string(size - strlen(head) - 1, 'e') + "\n";
}

std::atomic<int> stressSignals{0};

extern "C" void countStressSignal(int) { stressSignals++; }

// One writing process: each thread writes its entries through a writer of
// its own, while this thread fires SIGUSR1 at them about every 100 µs
// (handled without SA_RESTART, as CIM servers install their handlers, so
// that lock waits end early) and moves the core's clock on, so that the
// writers' once-a-second look comes often. With outside work, the threads
// wait halfway until the pipe `resume` is closed (by the test, once it has
// done its work at least once). Its exit code: how many entries were not
// written (at most 100), 101 when no signal arrived. Under the 32-bit
// lane's emulator no signal is sent: qemu-i386 (7.2) corrupts the
// registers of a thread that a signal interrupts while it copies memory,
// so that its heap breaks whatever the code under test does.
int writeStressEntries(const Stress& stress, int process, const std::string& path, int resume)
{
    const bool signalled = !testsupport::underLaneEmulator();
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = countStressSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    std::atomic<int> done{0}, dropped{0};
    std::atomic<bool> go{false}, resumed{!stress.fromOutside};
    std::vector<std::thread> threads;
    const struct timespec pause = {0, 100 * 1000};
    for (int t = 0; t < STRESS_THREADS; t++)
        threads.emplace_back([&, t] {
            // They start once a signal has been taken: a sanitizer that
            // delivers signals only at its own points could otherwise let
            // them finish before any arrived.
            while (!go)
                nanosleep(&pause, nullptr);
            StorLogFile log;
            log.SetPath(path.c_str());
            log.SetBound(stress.bound, StorLogFile::ROLL_OVER);
            for (int n = 0; n < stress.entries; n++) {
                while (n == stress.entries / 2 && !resumed)
                    nanosleep(&pause, nullptr);
                const std::string entry = stressEntry(process, t, n, stress.entrySize);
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

// The entries found in the files, whole, and how often; lines said by the
// writers ("[<time>] [warn]  x.log: ...") are not entries, any other line
// is counted as broken.
std::map<std::string, int> entriesIn(const std::map<std::string, std::string>& files, size_t entrySize,
                                     int& broken)
{
    std::map<std::string, int> found;
    for (const auto& file : files) {
        std::istringstream lines(file.second);
        for (std::string line; std::getline(lines, line);) {
            int p = -1, t = -1, n = -1;
            if (line.find("] [warn]  x.log: ") != std::string::npos)
                continue;
            if (sscanf(line.c_str(), "%d %d %d", &p, &t, &n) != 3 || p < 0 || t < 0 || n < 0 ||
                line + "\n" != stressEntry(p, t, n, entrySize)) {
                ++broken;
                continue;
            }
            found[line + "\n"]++;
        }
    }
    return found;
}

} // namespace

// Many processes and threads write one log, their lock waits cut short by
// signals: at a small bound while the files are given other names (hard
// links, as "cp -al" makes) and the log is rotated from outside ("mv
// x.log.1 ...; mv x.log x.log.1", as logrotate does, by moveLogAsATool),
// and at the bound of the libraries' logs. Every entry is found exactly once, whole, in the
// log's files, in those the links and moves kept and in those the
// rollovers replaced (each kept by the hook); the log's folder holds the
// log and its older file alone.
TEST(StorLogFile, ManyWritersLoseNoEntry)
{
    const Stress stresses[] = {
        {"a bound of 2,000 bytes, the log linked and rotated from outside", 2000, 150, 40, true},
        {"a bound of 1,024,000 bytes", STOR_LOG_MAX_SIZE, 250, 1000, false},
    };
    for (const Stress& stress : stresses) {
        SCOPED_TRACE(stress.what);
        const testsupport::HeldLogClock clock;
        const LogFolder folder;
        std::error_code ignored;
        for (const char* kept : {"linked", "rotated"}) {
            std::filesystem::remove_all(kept, ignored);
            ASSERT_EQ(mkdir(kept, 0755), 0);
        }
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
                _exit(read(go[0], &start, 1) == 0 ? writeStressEntries(stress, p, folder.path, resume[0]) : 102);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        close(resume[0]);
        int links = 0, rotated = 0, moves = 0;
        std::vector<int> statuses;
        const auto giveUp = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(5));
        while (statuses.size() < children.size() && std::chrono::steady_clock::now() < giveUp) {
            if (stress.fromOutside) {
                links += link("logs/x.log", ("linked/" + std::to_string(links)).c_str()) == 0;
                links += link("logs/x.log.1", ("linked/" + std::to_string(links)).c_str()) == 0;
                rotated += rename("logs/x.log.1", ("rotated/" + std::to_string(rotated)).c_str()) == 0;
                moves += moveLogAsATool();
                if (links > 0 && moves > 0 && resume[1] >= 0) {
                    close(resume[1]);
                    resume[1] = -1;
                }
            }
            const struct timespec pause = {0, 300 * 1000};
            nanosleep(&pause, nullptr);
            int status = 0;
            for (pid_t pid = waitpid(-1, &status, WNOHANG); pid > 0; pid = waitpid(-1, &status, WNOHANG))
                statuses.push_back(status);
        }
        if (resume[1] >= 0)
            close(resume[1]);
        for (pid_t pid : children) {
            // A writer still running at the guard's end: where it waited.
            if (statuses.size() < children.size() && waitpid(pid, nullptr, WNOHANG) == 0)
                testsupport::printStacksOfTree(pid);
            kill(pid, SIGKILL);
        }
        ASSERT_EQ(statuses.size(), children.size()) << "the writers did not end within five minutes";
        for (int status : statuses)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "writer status " << status << " (exit code: entries not written, 101 no signal)";
        if (stress.fromOutside) {
            EXPECT_GT(links, 0);
            EXPECT_GT(moves, 0);
        }

        int broken = 0;
        const auto found = entriesIn(filesIn({"logs", "removed", "linked", "rotated"}), stress.entrySize, broken);
        int lost = 0, doubled = 0;
        for (int p = 0; p < STRESS_PROCESSES; p++)
            for (int t = 0; t < STRESS_THREADS; t++)
                for (int n = 0; n < stress.entries; n++) {
                    const auto at = found.find(stressEntry(p, t, n, stress.entrySize));
                    lost += at == found.end();
                    doubled += at != found.end() && at->second > 1;
                }
        EXPECT_EQ(broken, 0) << "entries broken";
        EXPECT_EQ(lost, 0) << "entries lost";
        EXPECT_EQ(doubled, 0) << "entries doubled";
        for (const std::string& name : folder.names())
            EXPECT_TRUE(name == "x.log" || name == "x.log.1") << name;
        const auto removed = filesIn({"removed"});
        EXPECT_FALSE(removed.empty()) << "no rollover";
        // Without outside renames, every generation was full when it was
        // rolled over: none was rolled over early, or replaced before its
        // time in another's place.
        if (!stress.fromOutside) {
            auto generations = removed;
            generations["logs/x.log.1"] = testsupport::readFile("logs/x.log.1");
            for (const auto& file : generations)
                EXPECT_GT(file.second.size() + stress.entrySize, stress.bound) << file.first << " not full";
        }
    }
}

namespace {

// Writing processes of "logs/x.log" at a bound of 2,000 bytes (or the one
// given), entries of 40 bytes numbered by process, a pause of `pause` µs
// after each; each writes until the pipe `stop` is closed, looking at the
// path often (its clock moved on every ten entries), then says how many it
// wrote on the pipe `counts`. Paced by `steps` (shared with the test), it
// writes ten entries for each step the test has taken since it started, so
// that what all write is bounded by the test's steps, not by how long a
// loaded machine takes over them.
pid_t startCountedWriter(const std::string& path, int process, const int stop[2], const int counts[2],
                         long pause = 0, uint64_t bound = 2000, const std::atomic<int>* steps = nullptr)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    close(stop[1]);
    close(counts[0]);
    StorLogFile log;
    log.SetPath(path.c_str());
    log.SetBound(bound, StorLogFile::ROLL_OVER);
    const int first = steps ? steps->load() : 0;
    int written = 0;
    for (pollfd stopped = {stop[0], POLLIN, 0}; poll(&stopped, 1, 0) == 0;) {
        if (steps && written >= (steps->load() - first + 1) * 10) {
            usleep(pause > 0 ? pause : 50);
            continue;
        }
        if (written % 10 == 0)
            testsupport::HeldLogClock::Step();
        const std::string entry = stressEntry(process, 0, written, 40);
        if (!log.Append(entry.data(), entry.size()))
            _exit(1);
        ++written;
        if (pause > 0)
            usleep(pause);
    }
    const int said[2] = {process, written};
    _exit(write(counts[1], said, sizeof said) == sizeof said ? 0 : 2);
}

// Ends the counted writers and checks that every entry they wrote is found
// once, whole, in the folders.
void expectEveryCountedEntryKept(const std::vector<pid_t>& writers, int stop, int counts,
                                 const std::vector<std::string>& folders)
{
    close(stop);
    std::map<int, int> written;
    int said[2];
    while (read(counts, said, sizeof said) == sizeof said)
        written[said[0]] = said[1];
    close(counts);
    for (pid_t pid : writers) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(written.size(), writers.size());
    int broken = 0, lost = 0, doubled = 0;
    const auto found = entriesIn(filesIn(folders), 40, broken);
    for (const auto& process : written)
        for (int n = 0; n < process.second; n++) {
            const auto at = found.find(stressEntry(process.first, 0, n, 40));
            lost += at == found.end();
            doubled += at != found.end() && at->second > 1;
        }
    EXPECT_EQ(broken, 0) << "entries broken";
    EXPECT_EQ(lost, 0) << "entries lost";
    EXPECT_EQ(doubled, 0) << "entries doubled";
}

} // namespace

// A hundred outside rotations as logrotate makes them, while processes
// write the log: "mv x.log.1 x.log.2; mv x.log x.log.1" (the tool's older
// .2 kept elsewhere first); "copytruncate" (the log copied to x.log.1 and
// emptied, the writers stopped meanwhile, since what is written between
// the copy and the emptying is lost by the tool's own design); and root's
// backups of hard links ("cp -al"). No entry is lost or doubled; the log's
// folder holds the log, its older file and the tool's .2 alone.
TEST(StorLogFile, OutsideRotationsKeepEveryEntryAndTheFolderToItsBound)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    for (const char* kept : {"rotated", "backup"})
        ASSERT_EQ(mkdir(kept, 0755), 0);
    int stop[2], counts[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(counts), 0);
    std::vector<pid_t> writers;
    for (int p = 0; p < 4; p++)
        writers.push_back(startCountedWriter(folder.path, p, stop, counts));
    close(stop[0]);
    close(counts[1]);
    int moved = 0, copied = 0, backups = 0;
    for (int rotation = 0; rotation < 100; ++rotation) {
        const std::string n = std::to_string(rotation);
        // Done once the tool finds the log as it needs it (ten seconds are
        // a guard against a hang), entries coming in between.
        bool done = false;
        for (int attempt = 0; !done && attempt < 20000; ++attempt) {
            usleep(500);
            const std::string aside = "rotated/" + n + "-" + std::to_string(attempt);
            if (rotation % 3 == 0) {
                rename("logs/x.log.2", aside.c_str());
                rename("logs/x.log.1", "logs/x.log.2");
                done = moveLogAsATool();
                moved += done;
            } else if (rotation % 3 == 1) {
                // Between the copy and the emptying no entry may come: what
                // comes then is lost by the tool's own design. And no
                // rollover may be under way (its lock free, as for the move).
                for (pid_t pid : writers) {
                    int status;
                    kill(pid, SIGSTOP);
                    waitpid(pid, &status, WUNTRACED);
                }
                const int fd = open("logs/x.log", O_RDONLY | O_CLOEXEC);
                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    rename("logs/x.log.1", aside.c_str());
                    std::error_code failed;
                    done = std::filesystem::copy_file("logs/x.log", "logs/x.log.1", failed) &&
                           truncate("logs/x.log", 0) == 0;
                    copied += done;
                }
                if (fd >= 0)
                    close(fd);
                for (pid_t pid : writers)
                    kill(pid, SIGCONT);
            } else {
                ASSERT_EQ(mkdir(("backup/" + n).c_str(), 0755), 0);
                done = link("logs/x.log", ("backup/" + n + "/x.log").c_str()) == 0 &&
                       link("logs/x.log.1", ("backup/" + n + "/x.log.1").c_str()) == 0;
                backups += done;
                if (!done)
                    std::filesystem::remove_all("backup/" + n);
            }
        }
    }
    EXPECT_EQ(moved, 34);
    EXPECT_EQ(copied, 33);
    EXPECT_EQ(backups, 33);
    std::vector<std::string> folders = {"logs", "removed", "rotated"};
    for (const auto& entry : std::filesystem::directory_iterator("backup"))
        folders.push_back(entry.path().string());
    expectEveryCountedEntryKept(writers, stop[1], counts[0], folders);
    for (const std::string& name : folder.names())
        EXPECT_TRUE(name == "x.log" || name == "x.log.1" || name == "x.log.2") << name;
}

// A thousand writers killed (SIGKILL) at random moments, six at a time,
// while two others write, all at a bound of 300 bytes, so that a rollover
// comes every seven entries or so and many a writer is killed in one:
// whatever step a writer was in, it leaves nothing in the log's folder but
// the log and its older file, and no entry of the writers that were never
// killed is lost.
TEST(StorLogFile, WritersKilledAtAnyMomentLeaveOnlyTheLogAndItsOlderFile)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    int stop[2], counts[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(counts), 0);
    // The writers' pace: the kills so far, in memory the writers share.
    void* const shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                              -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::atomic<int>& steps = *new (shared) std::atomic<int>(0);
    std::vector<pid_t> survivors;
    for (int p = 0; p < 2; p++)
        survivors.push_back(startCountedWriter(folder.path, p, stop, counts, 50, 300, &steps));
    // The kills in each lane: 1000 in x64, whose sanitizers see a file or
    // an entry a killed writer leaves wherever it was killed; 100 in m32,
    // under whose emulator a process starts a hundred times slower; 20 in
    // tsan: ThreadSanitizer sees races between the threads of one process,
    // and each writer has one thread, so that more kills show it nothing
    // more.
#if defined(TARNELL_UNDER_TSAN)
    const int kills = 20;
#else
    const int kills = testsupport::underLaneEmulator() ? 100 : 1000;
#endif
    // What the sanitizer's allocator keeps of an earlier run's freed memory
    // (its quarantine) is given back first: a process that holds much is
    // slow to fork and to end, so that each run in one process would fork
    // slower than the last, its survivors write more and it keeps more.
    if (__sanitizer_purge_allocator)
        __sanitizer_purge_allocator();
    std::mt19937 random(20261216);
    std::vector<pid_t> killable, dying;
    // Kept open here: the writers to be killed never stop of themselves, nor
    // say how much they wrote.
    int never[2], unsaid[2];
    ASSERT_EQ(pipe(never), 0);
    ASSERT_EQ(pipe(unsaid), 0);
    for (int killed = 0; killed < kills; ++killed) {
        while (killable.size() < 6) {
            const pid_t pid = startCountedWriter(folder.path, 100 + killed, never, unsaid, 50, 300, &steps);
            ASSERT_GT(pid, 0);
            killable.push_back(pid);
        }
        usleep(random() % 2000);
        const size_t victim = random() % killable.size();
        kill(killable[victim], SIGKILL);
        steps++;
        dying.push_back(killable[victim]);
        killable.erase(killable.begin() + static_cast<long>(victim));
        // Reaped as they end: the end of a process takes a while.
        dying.erase(std::remove_if(dying.begin(), dying.end(),
                                   [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }),
                    dying.end());
    }
    for (pid_t pid : killable)
        kill(pid, SIGKILL);
    dying.insert(dying.end(), killable.begin(), killable.end());
    for (pid_t pid : dying)
        waitpid(pid, nullptr, 0);
    for (const int fd : {never[0], never[1], unsaid[0], unsaid[1], stop[0]})
        close(fd);
    close(counts[1]);
    expectEveryCountedEntryKept(survivors, stop[1], counts[0], {"logs", "removed"});
    munmap(shared, sizeof(std::atomic<int>));
    for (const std::string& name : folder.names())
        EXPECT_TRUE(name == "x.log" || name == "x.log.1") << name;
}

namespace {

// Gives the file the times of one written since it was last read: its last
// write ten seconds ago, its last read twenty.
void plantWrittenAfterRead(const std::string& path)
{
    struct timespec now;
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
    const struct timespec times[2] = {{now.tv_sec - 20, 0}, {now.tv_sec - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << strerror(errno);
}

// What the writer says of the file it keeps that lost every name, written
// to since it last saw the name: "of the <entries> written to it since ".
std::string goneWhileWritten(const std::string& entries)
{
    return "x.log: gone from every name while it was written (another tool removed it, or moved it and then "
           "removed it, as a rotation that compresses it at once does): of the " +
           entries + " written to it since ";
}

} // namespace

// Another writer of the log reads the file's last bytes as it tries to roll
// it over (here it cannot: a folder lies at x.log.1) and writes nothing;
// then a tool removes the file, which was written after the tool last read
// it. A writer's read is no tool's: the file's access time stays as it was,
// and the writer that keeps the file says what may be lost. (The small file
// system records reads as the relatime default does: a read of a file
// written since it was last read sets its access time.)
TEST(StorLogFile, AWritersReadOfTheFileHidesNoLossFromItsRemoval)
{
    SmallFileSystem small(65536);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    const std::string path = testsupport::inCurrentDirectory("small/x.log");
    ASSERT_EQ(mkdir("small/x.log.1", 0755), 0);
    StorLogFile kept, other;
    ASSERT_TRUE(kept.SetPath(path.c_str()));
    ASSERT_TRUE(other.SetPath(path.c_str()));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(kept.Append("written\n", 8));
    plantWrittenAfterRead("small/x.log");
    other.RollOver();
    ASSERT_EQ(unlink("small/x.log"), 0);
    EXPECT_TRUE(kept.Append("next\n", 5));
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("small/x.log");
    EXPECT_EQ(testsupport::linesNaming(text, goneWhileWritten("1 entry")), 1) << text;
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, goneWhileWritten("1 entry")))) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "next\n") << text;
}

// A file removed while it is kept, its name seen by the writer in a later
// second than its first entries: what is said lost counts the entries
// written to it since that look, as of that second, not those before it.
TEST(StorLogFile, AFileRemovedIsSaidWithTheEntriesWrittenSinceItsNameWasLastSeen)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(log.Append("one\n", 4));
    ASSERT_TRUE(log.Append("two\n", 4));
    testsupport::HeldLogClock::Step();
    ASSERT_TRUE(log.Append("three\n", 6));
    char looked[STOR_CTIME_SIZE];
    ASSERT_TRUE(StorCtime(StorClockSeconds(), looked));
    plantWrittenAfterRead("logs/x.log");
    ASSERT_EQ(unlink("logs/x.log"), 0);
    EXPECT_TRUE(log.Append("next\n", 5));
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("logs/x.log");
    const std::string notice = goneWhileWritten("1 entry") + looked + ", ";
    EXPECT_EQ(testsupport::linesNaming(text, notice), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "next\n") << text;
}

// A second name given to the file kept is seen at the writer's next entry
// (its count of names changed) by a look at the folder, and only there: the
// entries after it within the second take the file kept without a walk to
// the folder, as every entry does until the next second. Here the folder is
// opened to everyone meanwhile: it is seen, and refused, from the next
// second on.
TEST(StorLogFile, ASecondNameGivenToTheFileCostsOneLookAtItsFolder)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(log.Append("one\n", 4));
    ASSERT_EQ(link("logs/x.log", "logs/x.log-linked"), 0);
    EXPECT_TRUE(log.Append("two\n", 4));
    testsupport::openToEveryone("logs");
    EXPECT_TRUE(log.Append("three\n", 6));
    testsupport::HeldLogClock::Step();
    EXPECT_FALSE(log.Append("four\n", 5));
    log.Close();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(chmod("logs", 0755), 0);
    EXPECT_EQ(testsupport::readFile("logs/x.log-linked"), "one\ntwo\nthree\n");
}

// Lines written together (one write: they fit below the bound) that a full
// file system cuts short in the middle of the second: the first, written
// whole, is no loss; the count the log says as it is written again is that
// of the two not written whole.
TEST(StorLogFile, ACutShortWriteOfLinesCountsTheLinesNotWrittenWhole)
{
    // Three pages: one for the ballast, two for the log, which leaves room
    // for a line and a half.
    SmallFileSystem small(12288);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    ASSERT_TRUE(testsupport::writeFile("small/ballast", std::string(4096, 'b')));
    fillLog("small/x.log", 8192 - 1500);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("small/x.log").c_str()));
    log.SetBound(STOR_LOG_MAX_SIZE, StorLogFile::ROLL_OVER);
    std::string lines;
    for (int n = 0; n < 3; ++n)
        lines += numberedEntry(n, 1000);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(log.AppendLines(lines.data(), lines.size()));
    small.makeRoom();
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("next\n", 5));
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("small/x.log");
    EXPECT_NE(text.find(numberedEntry(0, 1000)), std::string::npos) << text;
    const std::string episode = "x.log: 2 entries could not be written since ";
    EXPECT_EQ(testsupport::linesNaming(text, episode), 1) << text;
    EXPECT_TRUE(inTheLogsForm(testsupport::lineWith(text, episode))) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "next\n") << text;
}

// A write that a full file system cut short rests the log for the rest of
// its second, whatever room is made meanwhile: an entry of that second is
// dropped (and counted) without a try, and the log is written again at the
// first entry of a later second.
TEST(StorLogFile, AFailedWriteRestsTheLogUntilALaterSecond)
{
    SmallFileSystem small(12288);
    if (!small.mounted)
        GTEST_SKIP() << small.why;
    const testsupport::HeldLogClock clock;
    ASSERT_TRUE(testsupport::writeFile("small/ballast", std::string(4096, 'b')));
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("small/x.log").c_str()));
    ::testing::internal::CaptureStderr();
    // The ninth is cut short.
    std::vector<std::string> entries;
    EXPECT_FALSE(appendThousands(log, 9, entries).back());
    small.makeRoom();
    EXPECT_FALSE(log.Append("dropped\n", 8));
    EXPECT_TRUE(log.Resting());
    testsupport::HeldLogClock::Step();
    EXPECT_TRUE(log.Append("written\n", 8));
    ::testing::internal::GetCapturedStderr();
    const std::string text = testsupport::readFile("small/x.log");
    EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
    EXPECT_EQ(testsupport::linesNaming(text, "x.log: 2 entries could not be written since "), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "written\n") << text;
}

// The path the writer has, given again (as it was, or relative, taken from
// the current directory), changes nothing: an episode under way is said by
// the log's next entry written, not on standard error as where the writer
// is pointed elsewhere.
TEST(StorLogFile, ThePathItHasGivenAgainLeavesItsEpisodeToTheLog)
{
    const testsupport::HeldLogClock clock;
    for (const bool fromHere : {false, true}) {
        SCOPED_TRACE(fromHere ? "relative, taken from the current directory" : "as it was given");
        StorForgetSaidForTest();
        ::testing::internal::CaptureStderr();
        StorLogFile log;
        startAnEpisode(log, true);
        EXPECT_TRUE(fromHere ? log.SetPath("logs/x.log", true)
                             : log.SetPath(testsupport::inCurrentDirectory("logs/x.log").c_str()));
        testsupport::HeldLogClock::Step();
        EXPECT_TRUE(log.Append("written\n", 8));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string count = "x.log: 3 entries could not be written since ";
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_EQ(testsupport::linesNaming(text, count), 1) << text;
        EXPECT_EQ(testsupport::linesNaming(said, count), 0) << said;
    }
}

// A log refused rests for the rest of its second; the writer pointed at
// another path within that second tries the new one at once.
TEST(StorLogFile, AWriterPointedElsewhereTriesTheNewPathAtOnce)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    testsupport::openToEveryone("logs");
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(log.Append("refused\n", 8));
    EXPECT_TRUE(log.Resting());
    ASSERT_TRUE(log.SetPath(testsupport::inCurrentDirectory("elsewhere.log").c_str()));
    EXPECT_TRUE(log.Append("written\n", 8));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(chmod("logs", 0755), 0);
    EXPECT_EQ(testsupport::readFile("elsewhere.log"), "written\n");
}

namespace {

// The core's clock as the held one gives it, less `back` seconds: a clock
// set back (by hand, or stepped by a time service).
struct ClockSetBack {
    ClockSetBack()
    {
        back = 0;
        held = StorSetClock(&read);
    }
    ~ClockSetBack() { StorSetClock(held); }
    ClockSetBack(const ClockSetBack&) = delete;
    ClockSetBack& operator=(const ClockSetBack&) = delete;

    static int read(struct timeval* now, struct timezone* zone)
    {
        const int got = held(now, zone);
        now->tv_sec -= back.load();
        return got;
    }

    static inline std::atomic<time_t> back{0};
    static inline StorClockFunc held = nullptr;
};

} // namespace

// A clock set back an hour while an episode lasts: its count so far is
// said where its start was at the next entry lost, not held back until the
// clock has passed the second it was last said there by a minute.
TEST(StorLogFile, AnEpisodesCountSoFarIsSaidAtOnceAfterTheClockWentBack)
{
    const testsupport::HeldLogClock clock;
    const ClockSetBack setBack;
    StorForgetSaidForTest();
    ::testing::internal::CaptureStderr();
    StorLogFile log;
    startAnEpisode(log, false);
    ClockSetBack::back = 3600;
    EXPECT_FALSE(log.Append("lost\n", 5));
    log.Close();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(chmod("logs", 0755), 0);
    const std::string soFar = ") so far (said each minute while entries are lost)";
    EXPECT_EQ(testsupport::linesNaming(said, soFar), 1) << said;
    EXPECT_NE(testsupport::lineWith(said, soFar).find("x.log: 4 entries could not be written since "),
              std::string::npos)
        << said;
}

namespace {

// The writer's tries to have the lock of the log's full file that another
// holds, in LinesPastABoundThatCannotBeRolledOverStayTogether.
int lockTries = 0;

// At each try: another writer appends an entry, and the clock moves on a
// second, as it does while a writer waits a second for the lock. A writer
// that goes on trying without writing its lines ends its process (exit code
// 3) rather than going round for ever.
void anotherWritesAtEachTry(StorLogFile::RolloverStep step, const char*)
{
    if (step != StorLogFile::WAITING)
        return;
    if (++lockTries > 10)
        _exit(3);
    appendOthersEntries(1);
    testsupport::HeldLogClock::Step();
}

} // namespace

// Lines given together to a log at its bound whose lock another holds for
// longer than a writer waits go past the bound, all of them by one write:
// another writer's entry appended meanwhile comes before them or after
// them, never between two of them (as it would if the writer wrote them one
// at a time, trying the rollover again before each).
TEST(StorLogFile, LinesPastABoundThatCannotBeRolledOverStayTogether)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    fillLog("logs/x.log", 100);
    const int held = open("logs/x.log", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string lines = "line one\nline two\nline three\n";
    // (A minute is a guard against a hang only.)
    const testsupport::ChildEnd child = testsupport::runChild(
        [&](int) {
            lockTries = 0;
            StorLogFile::SetRolloverHook(anotherWritesAtEachTry);
            StorLogFile log;
            log.SetPath(folder.path.c_str());
            log.SetBound(100, StorLogFile::ROLL_OVER);
            // (What it says on standard error goes to a file of the test's.)
            const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (said < 0 || dup2(said, STDERR_FILENO) < 0)
                _exit(2);
            _exit(log.AppendLines(lines.data(), lines.size()) ? 0 : 1);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    close(held);
    EXPECT_EQ(child.status, 0) << "(3: the writer tried the rollover again and again without writing)";
    const std::string text = testsupport::readFile("logs/x.log");
    EXPECT_NE(text.find("another writer's entry\n"), std::string::npos) << text;
    EXPECT_NE(text.find(lines), std::string::npos) << text;
    EXPECT_EQ(testsupport::linesNaming(text, "x.log: written on past its bound: another writer has held its lock"), 1)
        << text;
    EXPECT_FALSE(testsupport::fileExists("logs/x.log.1"));
}
