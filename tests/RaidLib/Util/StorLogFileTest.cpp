// The core library's logs that are appended to (the error, trace and event
// logs of a library type, the Tarnell family's log), and the writer of every
// log of the libraries (StorLogFile): each log within its bound, every entry
// one write, and whatever a writer meets at a log's two names decided by
// one rule that every writer of every process keeps.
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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
         [] { TarnellUtils::openLog(); }, false, true},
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
        if (step == StorLogFile::MARKED)
            (void)!write(rolloverMark, "r", 1);
    });
    const pid_t child = fork();
    if (child == 0)
        _exit(log.Append("second\n", 7) ? 0 : 1);
    // The child either rolls the file over while the lock is held here, or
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
    EXPECT_FALSE(renamed) << "rolled over under the lock another process held";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(testsupport::readFile("forked.log.1"), "first\n");
    EXPECT_EQ(testsupport::readFile("forked.log"), "second\n");
}


namespace {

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

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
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

// Links each file that a step is about to remove into the folder "removed"
// of the test, so that what it held can still be counted.
void keepRemoved(StorLogFile::RolloverStep step, const char* path)
{
    static std::atomic<int> kept{0};
    if (step == StorLogFile::REMOVING)
        link(path, ("removed/" + std::to_string(getpid()) + "-" + std::to_string(kept++)).c_str());
}

// A log "x.log" in the test's folder "logs" (shared with everyone, as /tmp,
// when asked), each file its steps remove kept in "removed".
struct LogFolder {
    explicit LogFolder(bool shared = false)
    {
        std::error_code ignored;
        for (const char* folder : {"logs", "removed"}) {
            std::filesystem::remove_all(folder, ignored);
            mkdir(folder, 0755);
        }
        if (shared)
            testsupport::shareWithEveryone("logs");
        StorLogFile::SetRolloverHook(keepRemoved);
    }
    ~LogFolder() { StorLogFile::SetRolloverHook(nullptr); }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    std::set<std::string> names() const { return namesIn("logs"); }
    // The lines said in the log's files, and in those it removed (and in
    // the other folders given), that contain the text.
    int said(const std::string& text, std::vector<std::string> folders = {}) const
    {
        folders.insert(folders.end(), {"logs", "removed"});
        int lines = 0;
        for (const auto& file : filesIn(folders))
            lines += testsupport::linesNaming(file.second, path + ": " + text);
        return lines;
    }

    const std::string path = testsupport::inCurrentDirectory("logs/x.log");
};

} // namespace

// A tool moves the log to its older name ("mv x.log x.log.1", as logrotate
// does) while a writer keeps it; another writer makes the next file and
// rolls it over within the second. The tool's file is marked, so that the
// writer that keeps it leaves it at its next entry, then removed, and that
// is said in the log.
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
    const std::string current = testsupport::readFile("logs/x.log");
    EXPECT_NE(current.find("after\nkept's next\n"), std::string::npos) << current;
    EXPECT_EQ(folder.said("x.log.1, a file that no rollover made older"), 1) << current;
    const auto removed = filesIn({"removed"});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.begin()->second, "moved by the tool\n");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
}

// A rollover that cannot rename the file (here the log is a mount point,
// which no rename moves) loses no entry: the file is written on past its
// bound, said once, and rolled over once it can be.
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
    EXPECT_EQ(testsupport::linesNaming(said, "x.log: written on past its bound: it cannot be rolled over"), 1)
        << said;
    EXPECT_TRUE(log.Append("third\n", 6));
    EXPECT_EQ(testsupport::readFile("x.log.1"), "first entry\nsecond entry\n");
    EXPECT_EQ(testsupport::readFile("x.log"), "third\n");
    EXPECT_EQ(namesIn("."), (std::set<std::string>{"x.log", "x.log.1"}));
}

// A log that is not used is tried again at the first entry of a later
// second of the core's clock, whatever the cause, not at each entry: while
// the cause stays, its entries cost no walk of its path.
TEST(StorLogFile, ALogNotUsedIsTriedAgainInALaterSecond)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        // Makes the cause in the folder "logs", and takes it away.
        std::function<void()> make, end;
        StorFileRefusal why;
    } causes[] = {
        {"its folder open to everyone", [] { testsupport::openToEveryone("logs"); },
         [] { chmod("logs", 0755); }, STOR_FOLDER_OTHERS_WRITE},
        {"a FIFO of root's at its name", [] { mkfifo("logs/x.log", 0600); }, [] { unlink("logs/x.log"); },
         STOR_FILE_NOT_REGULAR},
        {"a link of root's at its name", [] { symlink("elsewhere", "logs/x.log"); }, [] { unlink("logs/x.log"); },
         STOR_FILE_LINK},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.what);
        const LogFolder folder(true);
        cause.make();
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(log.Append("not used\n", 9));
        EXPECT_EQ(log.LastOpen(), cause.why);
        cause.end();
        EXPECT_FALSE(log.Append("not tried\n", 10));
        testsupport::HeldLogClock::Step();
        EXPECT_TRUE(log.Append("tried again\n", 12));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile("logs/x.log"), "tried again\n");
        EXPECT_EQ(testsupport::linesNaming(said, "logs/x.log: not used"), 1) << said;
    }
}

// Another user's thing at a log's name in a folder shared with everyone, or
// a thing of root's with a second name there (the other name made by
// another user where the kernel lets them): the name is taken back,
// whatever an open of the thing would answer, and every entry is written;
// what held the name is moved aside whole, or loses that one of its names,
// said in the log.
TEST(StorLogFile, ANameHeldByAnotherUsersThingOrAThingOfTwoNamesIsTakenBack)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const testsupport::HeldLogClock clock;
    enum Thing { RUNNING, LEASED, ROOTS_FIFO, ROOTS_LINK };
    const struct {
        const char* what;
        Thing thing;
        const char* said;
    } held[] = {
        {"a copy of a program that nobody runs", RUNNING, "another user's file held its name: moved aside to "},
        {"a file of nobody's with a write lease", LEASED, "another user's file held its name: moved aside to "},
        {"a FIFO of root's with a second name", ROOTS_FIFO,
         "a FIFO with more than one name (a hard link) held its name: that name removed"},
        {"a link of root's with a second name", ROOTS_LINK,
         "a link with more than one name (a hard link) held its name: that name removed"},
    };
    // Nobody passes through the test's folder to run the program.
    ASSERT_EQ(chmod(".", 0755), 0);
    for (const auto& at : held) {
        SCOPED_TRACE(at.what);
        // The 32-bit lane's programs run only under its emulator, which
        // reads a program rather than running it: no ETXTBSY there.
        if (at.thing == RUNNING && testsupport::underLaneEmulator())
            continue;
        const LogFolder folder(true);
        std::error_code ignored;
        std::filesystem::remove_all("others", ignored);
        ASSERT_EQ(mkdir("others", 0755), 0);
        std::unique_ptr<testsupport::RunningAsNobody> running;
        std::unique_ptr<testsupport::LeasedByNobody> leased;
        if (at.thing == RUNNING) {
            running.reset(new testsupport::RunningAsNobody("logs/x.log"));
            ASSERT_TRUE(running->running());
        } else if (at.thing == LEASED) {
            leased.reset(new testsupport::LeasedByNobody("logs/x.log"));
            ASSERT_TRUE(leased->leased());
            const int fd = open("logs/x.log", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_TRUE(fd < 0 && errno == EWOULDBLOCK) << "the lease does not hold the file";
            if (fd >= 0)
                close(fd);
        } else {
            ASSERT_EQ(at.thing == ROOTS_FIFO ? mkfifo("others/thing", 0600) : symlink("nowhere", "others/thing"), 0);
            ASSERT_EQ(linkat(AT_FDCWD, "others/thing", AT_FDCWD, "logs/x.log", 0), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat("logs/x.log", &before), 0);
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        std::string entries;
        for (int n = 0; n < 5; ++n) {
            const std::string entry = "entry " + std::to_string(n) + "\n";
            EXPECT_TRUE(log.Append(entry.data(), entry.size())) << entry;
            entries += entry;
            testsupport::HeldLogClock::Step();
        }
        struct stat after;
        ASSERT_EQ(lstat("logs/x.log", &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode) && after.st_uid == 0 && (after.st_mode & 07777) == 0600);
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_NE(text.find(entries), std::string::npos) << text;
        EXPECT_EQ(testsupport::linesNaming(text, folder.path + ": " + at.said), 1) << text;
        if (at.thing == RUNNING || at.thing == LEASED) {
            const std::set<std::string> names = folder.names();
            ASSERT_EQ(names.size(), 2u) << joined(names);
            struct stat aside;
            ASSERT_EQ(lstat(("logs/" + *names.rbegin()).c_str(), &aside), 0);
            EXPECT_EQ(aside.st_ino, before.st_ino) << *names.rbegin();
        } else {
            EXPECT_EQ(folder.names(), std::set<std::string>{"x.log"});
            struct stat other;
            ASSERT_EQ(lstat("others/thing", &other), 0);
            EXPECT_EQ(other.st_ino, before.st_ino);
        }
    }
}

// A file with a second name at a log's name in a folder shared with
// everyone when a process starts, a hundred times (a link of another
// user's, where the kernel lets them link root's files): each becomes the
// log's older file, said in the log; the folder holds the log and its
// older file alone.
TEST(StorLogFile, StartsWithASecondNameAtTheLogKeepItsFolderToItsBound)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder(true);
    ASSERT_EQ(mkdir("others", 0755), 0);
    for (int start = 0; start < 100; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        if (start > 0) {
            ASSERT_EQ(link("logs/x.log", ("others/" + std::to_string(start)).c_str()), 0);
        }
        StorLogFile log;
        ASSERT_TRUE(log.SetPath(folder.path.c_str()));
        log.SetBound(STOR_LOG_MAX_SIZE, StorLogFile::ROLL_OVER);
        const std::string entry = "start " + std::to_string(start) + "\n";
        ASSERT_TRUE(log.Append(entry.data(), entry.size()));
        const std::string text = testsupport::readFile("logs/x.log");
        EXPECT_NE(text.find(entry), std::string::npos) << text;
        if (start > 0) {
            EXPECT_EQ(testsupport::linesNaming(
                          text, folder.path + ": a file with more than one name (a hard link) held its name: "
                                              "rolled over to x.log.1"),
                      1)
                << text;
            EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
        }
    }
}

namespace {

// Coordinates a test's writer with another that a step of the first one
// starts in a thread: the steps each reached, in order, and when the other
// is done.
struct TwoWriters {
    std::mutex lock;
    std::vector<std::string> steps;
    std::thread::id first;
    StorLogFile::RolloverStep startAt = StorLogFile::MARKED;
    std::function<void()> other;
    std::thread otherThread;
    std::atomic<bool> started{false}, otherWaits{false}, otherDone{false};
};
TwoWriters* twoWriters = nullptr;

void twoWritersHook(StorLogFile::RolloverStep step, const char* path)
{
    keepRemoved(step, path);
    TwoWriters& two = *twoWriters;
    const bool first = std::this_thread::get_id() == two.first;
    {
        std::lock_guard<std::mutex> held(two.lock);
        two.steps.push_back(std::string(first ? "first " : "other ") + std::to_string(step));
    }
    if (step == StorLogFile::WAITING && !first)
        two.otherWaits = true;
    if (first && step == two.startAt && !two.started) {
        two.started = true;
        two.otherThread = std::thread([&two] {
            two.other();
            two.otherDone = true;
        });
        // Until the other waits, or is done without waiting; ten minutes
        // are a guard against a hang only.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!two.otherWaits && !two.otherDone && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Whether the step of the other writer comes after every step of the
// first one.
bool afterTheFirstsSteps(const std::vector<std::string>& steps, const std::string& otherStep)
{
    const auto at = std::find(steps.begin(), steps.end(), otherStep);
    return at != steps.end() &&
           std::none_of(at, steps.end(), [](const std::string& s) { return s.compare(0, 6, "first ") == 0; });
}

} // namespace

// The two moments at which another writer meets a step under way: a writer
// that opens the log while the file is marked to be rolled over, and a
// rollover that comes while the new file lies at the log, before the step
// has ended. Each waits for the step's lock: the file rolled over keeps its
// mark, no rollover starts before the step has ended, and no generation of
// the writers is set aside: the log's folder holds the log and its older
// file, nothing is said, and every entry is in them or in the generation
// the next rollover removed.
TEST(StorLogFile, AStepUnderWayIsWaitedForByTheOtherWriters)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        StorLogFile::RolloverStep at;
        // The other writer rolls the file over (having kept it before), or
        // opens it and writes an entry.
        bool rollsOver;
    } moments[] = {
        {"a writer opens the log once it is marked", StorLogFile::MARKED, false},
        {"a rollover comes once the new file lies at the log", StorLogFile::EXCHANGED, true},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.what);
        const LogFolder folder;
        TwoWriters two;
        two.first = std::this_thread::get_id();
        two.startAt = moment.at;
        StorLogFile first, other;
        ASSERT_TRUE(first.SetPath(folder.path.c_str()));
        ASSERT_TRUE(other.SetPath(folder.path.c_str()));
        first.SetBound(20, StorLogFile::ROLL_OVER);
        ASSERT_TRUE(first.Append("first generation\n", 17));
        if (moment.rollsOver) {
            ASSERT_TRUE(other.Append("other's\n", 8));
        }
        two.other = [&] {
            if (moment.rollsOver)
                other.RollOver();
            else
                EXPECT_TRUE(other.Append("opener's\n", 9));
        };
        twoWriters = &two;
        StorLogFile::SetRolloverHook(twoWritersHook);
        EXPECT_TRUE(first.Append("second\n", 7));
        if (two.otherThread.joinable())
            two.otherThread.join();
        StorLogFile::SetRolloverHook(keepRemoved);
        twoWriters = nullptr;
        EXPECT_TRUE(two.otherWaits) << "the other writer did not wait for the step";
        struct stat older;
        ASSERT_EQ(stat("logs/x.log.1", &older), 0);
        if (moment.rollsOver) {
            EXPECT_TRUE(afterTheFirstsSteps(two.steps, "other " + std::to_string(StorLogFile::MARKED)))
                << "a rollover started before the step had ended";
            // The second generation (the first writer's entry) rolled over
            // by the other, the first one removed by that rollover.
            EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "second\n");
            EXPECT_EQ(testsupport::readFile("logs/x.log"), "");
        } else {
            EXPECT_EQ(testsupport::readFile("logs/x.log.1"), "first generation\n");
            EXPECT_EQ(older.st_mode & 07777, 0400u) << "the opener took the rolled-over file's mark away";
            const std::string current = testsupport::readFile("logs/x.log");
            EXPECT_TRUE(current == "second\nopener's\n" || current == "opener's\nsecond\n") << current;
            // The next rollover removes the generation it made older,
            // without a word.
            first.RollOver();
        }
        const auto files = filesIn({"logs", "removed"});
        for (const char* entry : {"first generation\n", "second\n"})
            EXPECT_EQ(timesFound(files, entry), 1) << entry;
        EXPECT_EQ(timesFound(files, folder.path + ": "), 0) << "something was said";
        EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
    }
}

// A file left marked at the log's name by a writer that died in the middle
// of its step (no one holds its lock): the next writer unmarks it and writes
// on.
TEST(StorLogFile, AFileLeftMarkedByAWriterThatDiedIsWrittenOn)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    ASSERT_TRUE(testsupport::writeFile("logs/x.log", "before\n"));
    ASSERT_EQ(chmod("logs/x.log", 0400), 0);
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    ASSERT_TRUE(log.Append("after\n", 6));
    EXPECT_EQ(testsupport::readFile("logs/x.log"), "before\nafter\n");
    struct stat st;
    ASSERT_EQ(stat("logs/x.log", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

namespace {

// What a tool does at one step of a rollover, the first time it comes: it
// moves what lies at the older name to the test's folder "kept" (as
// "mv x.log.1 x.log.2"), then puts a file there, or moves the log there
// ("mv x.log x.log.1", as logrotate rotates a log).
struct ToolAt {
    StorLogFile::RolloverStep step;
    void (*act)();
    bool done = false;
};
ToolAt* toolAt = nullptr;

void toolAtHook(StorLogFile::RolloverStep step, const char* path)
{
    keepRemoved(step, path);
    if (!toolAt || toolAt->done || step != toolAt->step)
        return;
    toolAt->done = true;
    EXPECT_EQ(rename("logs/x.log.1", "kept/older"), 0);
    toolAt->act();
}

} // namespace

// Whatever a tool does at any step of a rollover, putting a file at the
// log's older name (a log of its own, another user's file) or rotating the
// log itself, taking the file the step is putting at the log's name: what
// comes to the older name is decided as whatever lies there is (by the
// rollover, or by the next one), and said in the log, never lost without a
// word; the writer never keeps a file that is no longer at the log's name,
// so its entry goes to the log; no entry is lost.
TEST(StorLogFile, WhatAToolDoesDuringARolloverIsDecidedAndLosesNoEntry)
{
    const testsupport::HeldLogClock clock;
    const struct {
        const char* what;
        void (*act)();
        // What is said of it in the log, if anything.
        const char* said;
        bool nobodys;
    } tools[] = {
        {"a log of its own put at the older name",
         [] {
             ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "put there\n"));
             ASSERT_EQ(chmod("logs/x.log.1", 0600), 0);
         },
         "x.log.1, a file that no rollover made older", false},
        {"a file of nobody's put at the older name",
         [] { ASSERT_TRUE(testsupport::writeAsNobody("logs/x.log.1", "put there\n", 0644)); },
         "another user's file lay at x.log.1: moved aside to x.log.1.moved", true},
        {"the log rotated", [] { ASSERT_EQ(rename("logs/x.log", "logs/x.log.1"), 0); }, nullptr, false},
    };
    for (const auto& tool : tools)
        for (const StorLogFile::RolloverStep step :
             {StorLogFile::MARKED, StorLogFile::EXCHANGED, StorLogFile::OLDER_OUT}) {
            SCOPED_TRACE(std::string(tool.what) + " at step " + std::to_string(step));
            if (tool.nobodys && !testsupport::runningAsRoot())
                continue;
            const LogFolder folder;
            std::error_code ignored;
            std::filesystem::remove_all("kept", ignored);
            ASSERT_EQ(mkdir("kept", 0755), 0);
            ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "first generation\n"));
            ASSERT_EQ(chmod("logs/x.log.1", 0400), 0);
            StorLogFile log;
            ASSERT_TRUE(log.SetPath(folder.path.c_str()));
            log.SetBound(20, StorLogFile::ROLL_OVER);
            ASSERT_TRUE(log.Append("second generation\n", 18));
            ToolAt at{step, tool.act};
            toolAt = &at;
            StorLogFile::SetRolloverHook(toolAtHook);
            EXPECT_TRUE(log.Append("third\n", 6));
            EXPECT_NE(testsupport::readFile("logs/x.log").find("third\n"), std::string::npos);
            // What came after the rollover's look at the older name is
            // decided by the next one.
            log.RollOver();
            StorLogFile::SetRolloverHook(keepRemoved);
            toolAt = nullptr;
            EXPECT_TRUE(at.done);
            const auto files = filesIn({"logs", "removed", "kept"});
            for (const char* entry : {"first generation\n", "second generation\n", "third\n"})
                EXPECT_EQ(timesFound(files, entry), 1) << entry;
            EXPECT_EQ(timesFound(files, "put there\n"), tool.said ? 1 : 0);
            EXPECT_EQ(folder.said(tool.said ? tool.said : ""), tool.said ? 1 : 0);
            for (const std::string& name : folder.names())
                EXPECT_TRUE(name == "x.log" || name == "x.log.1" ||
                            (tool.nobodys && name.compare(0, 13, "x.log.1.moved") == 0))
                    << name;
        }
}

// On a file system without exchanges, the same steps run as renames that
// replace nothing: a rollover, a tool's file at the older name, another
// user's file at the log's name.
TEST(StorLogFile, WithoutExchangesTheStepsRunAsRenames)
{
    const testsupport::HeldLogClock clock;
    StorSetWithoutExchangeForTest(true);
    const LogFolder folder(true);
    ASSERT_TRUE(testsupport::writeFile("logs/x.log.1", "a tool's\n"));
    ASSERT_EQ(chmod("logs/x.log.1", 0600), 0);
    if (testsupport::runningAsRoot()) {
        ASSERT_TRUE(testsupport::writeAsNobody("logs/x.log", "nobody's\n", 0644));
    }
    StorLogFile log;
    ASSERT_TRUE(log.SetPath(folder.path.c_str()));
    log.SetBound(10, StorLogFile::ROLL_OVER);
    EXPECT_TRUE(log.Append("first\n", 6));
    EXPECT_TRUE(log.Append("second\n", 7));
    StorSetWithoutExchangeForTest(false);
    const std::string current = testsupport::readFile("logs/x.log");
    const std::string older = testsupport::readFile("logs/x.log.1");
    EXPECT_EQ(current.substr(current.size() - 7), "second\n") << current;
    EXPECT_EQ(older.substr(older.size() - 6), "first\n") << older;
    EXPECT_EQ(folder.said("x.log.1, a file that no rollover made older"), 1);
    EXPECT_EQ(timesFound(filesIn({"removed"}), "a tool's\n"), 1);
    if (testsupport::runningAsRoot()) {
        EXPECT_EQ(folder.said("another user's file held its name: moved aside to x.log.moved"), 1) << older;
        EXPECT_EQ(folder.names().size(), 3u) << joined(folder.names());
    } else {
        EXPECT_EQ(folder.names(), (std::set<std::string>{"x.log", "x.log.1"}));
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
// writers (beginning "<path>: ") are not entries, any other line is
// counted as broken.
std::map<std::string, int> entriesIn(const std::map<std::string, std::string>& files, const std::string& path,
                                     size_t entrySize, int& broken)
{
    std::map<std::string, int> found;
    for (const auto& file : files) {
        std::istringstream lines(file.second);
        for (std::string line; std::getline(lines, line);) {
            int p = -1, t = -1, n = -1;
            if (line.compare(0, path.size() + 2, path + ": ") == 0)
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
// links) and the log is rotated from outside ("mv x.log.1 ...; mv x.log
// x.log.1", as logrotate does, one that never renames over a file, so that
// the test can count what it moved), and at the bound of the libraries'
// logs. Every entry is found exactly once, whole, in the log's files, in
// those the links and moves kept and in those the rollovers removed (each
// kept by the hook); the log's folder holds the log and its older file
// alone: no generation of the writers is set aside.
TEST(StorLogFile, ManyWritersLoseNoEntryAndSetNoneAside)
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
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (statuses.size() < children.size() && std::chrono::steady_clock::now() < giveUp) {
            if (stress.fromOutside) {
                links += link("logs/x.log", ("linked/" + std::to_string(links)).c_str()) == 0;
                links += link("logs/x.log.1", ("linked/" + std::to_string(links)).c_str()) == 0;
                rotated += rename("logs/x.log.1", ("rotated/" + std::to_string(rotated)).c_str()) == 0;
                moves += renameat2(AT_FDCWD, "logs/x.log", AT_FDCWD, "logs/x.log.1", RENAME_NOREPLACE) == 0;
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
        for (pid_t pid : children)
            kill(pid, SIGKILL);
        ASSERT_EQ(statuses.size(), children.size()) << "the writers did not end within five minutes";
        for (int status : statuses)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "writer status " << status << " (exit code: entries not written, 101 no signal)";
        if (stress.fromOutside) {
            EXPECT_GT(links, 0);
            EXPECT_GT(moves, 0);
        }

        int broken = 0;
        const auto found =
            entriesIn(filesIn({"logs", "removed", "linked", "rotated"}), folder.path, stress.entrySize, broken);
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
        // rolled over: none was rolled over early, or removed before its
        // time in another's place.
        if (!stress.fromOutside) {
            auto generations = removed;
            generations["logs/x.log.1"] = testsupport::readFile("logs/x.log.1");
            for (const auto& file : generations)
                EXPECT_GT(file.second.size() + stress.entrySize, stress.bound) << file.first << " not full";
        }
    }
}

// A hundred outside rotations as logrotate makes them ("mv x.log.1
// x.log.2; mv x.log x.log.1", the tool's older .2 kept elsewhere first)
// while processes write the log: the log's folder holds the log, its older
// file and the tool's .2 alone; each file the tool put at the older name
// that a rollover found there was removed, and said in the log; no entry is
// lost or doubled. (The tool takes the log's lock for its move, so that it
// knows which files it moved while no step was under way: those the
// writers must say they removed.)
TEST(StorLogFile, OutsideRotationsKeepTheLogsFolderToItsBound)
{
    const testsupport::HeldLogClock clock;
    const LogFolder folder;
    ASSERT_EQ(mkdir("rotated", 0755), 0);
    const int processes = 4, entries = 1000000;
    const size_t entrySize = 40;
    // Each process writes until the rotations are done (or all its
    // entries are written), then says how many it wrote.
    int stop[2], counts[2];
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(counts), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; p++) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(stop[1]);
            StorLogFile log;
            log.SetPath(folder.path.c_str());
            log.SetBound(2000, StorLogFile::ROLL_OVER);
            int written = 0;
            for (pollfd stopped = {stop[0], POLLIN, 0}; written < entries && poll(&stopped, 1, 0) == 0; ++written) {
                // Its writer looks at the path often (once a second).
                if (written % 10 == 0)
                    testsupport::HeldLogClock::Step();
                const std::string entry = stressEntry(p, 0, written, entrySize);
                if (!log.Append(entry.data(), entry.size()))
                    _exit(1);
            }
            const int said[2] = {p, written};
            _exit(write(counts[1], said, sizeof said) == sizeof said ? 0 : 2);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    close(stop[0]);
    close(counts[1]);
    std::set<ino_t> tools;
    for (int rotation = 0; rotation < 100; ++rotation) {
        // Entries come in between (a second is a guard against a hang).
        usleep(500);
        for (int wait = 0; wait < 10000 && access("logs/x.log", F_OK) != 0; ++wait)
            usleep(100);
        rename("logs/x.log.2", ("rotated/" + std::to_string(rotation)).c_str());
        rename("logs/x.log.1", "logs/x.log.2");
        const int fd = open("logs/x.log", O_RDONLY | O_CLOEXEC);
        struct stat moved;
        if (fd >= 0 && flock(fd, LOCK_EX) == 0 && fstat(fd, &moved) == 0 && (moved.st_mode & 07777) == 0600 &&
            renameat2(AT_FDCWD, "logs/x.log", AT_FDCWD, "logs/x.log.1", RENAME_NOREPLACE) == 0)
            tools.insert(moved.st_ino);
        if (fd >= 0)
            close(fd);
    }
    close(stop[1]);
    std::map<int, int> written;
    int said[2];
    while (read(counts[0], said, sizeof said) == sizeof said)
        written[said[0]] = said[1];
    close(counts[0]);
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(written.size(), static_cast<size_t>(processes));
    EXPECT_GT(tools.size(), 50u) << "the tool rotated the log too seldom";

    int broken = 0, lost = 0, doubled = 0;
    const auto found = entriesIn(filesIn({"logs", "removed", "rotated"}), folder.path, entrySize, broken);
    for (const auto& process : written)
        for (int n = 0; n < process.second; n++) {
            const auto at = found.find(stressEntry(process.first, 0, n, entrySize));
            lost += at == found.end();
            doubled += at != found.end() && at->second > 1;
        }
    EXPECT_EQ(broken, 0) << "entries broken";
    EXPECT_EQ(lost, 0) << "entries lost";
    EXPECT_EQ(doubled, 0) << "entries doubled";
    int toolsRemoved = 0;
    for (const auto& file : filesIn({"removed"})) {
        struct stat st;
        toolsRemoved += stat(file.first.c_str(), &st) == 0 && tools.count(st.st_ino) > 0;
    }
    EXPECT_GT(toolsRemoved, 0);
    EXPECT_EQ(folder.said("x.log.1, a file that no rollover made older", {"rotated"}), toolsRemoved);
    for (const std::string& name : folder.names())
        EXPECT_TRUE(name == "x.log" || name == "x.log.1" || name == "x.log.2") << name;
}
