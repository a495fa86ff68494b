// The module's log files where another local user may have put something
// first, or holds locked: root's process must change nothing of it, wait on
// it a second at most, write into no folder of theirs, and say the refusal
// once on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KRNADiagUtils.h"
#include "KRNALogFile.h"
#include "KRNALogger.h"
#include "ProviderTestSupport.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "support/LogClock.h"
#include "support/Planting.h"

using namespace testsupport;

namespace {

const std::chrono::seconds LIMIT(30);

class ProviderFiles : public providertest::ProviderTest {
protected:
    // What the writers do once a second comes where a test steps it.
    const testsupport::HeldLogClock clock;
};

bool moduleLogLine()
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.info("root's line");
    return true;
}

bool diagnosticsLine()
{
    corvanecimple::krnaDiagLog("root's line\n");
    return true;
}

const struct {
    const char* file;
    bool (*write)();
} WRITERS[] = {
    {"krnaprov.log", moduleLogLine},
    {"KRNA_Debug.log", diagnosticsLine},
};

// What nobody planted at a log's name, in a folder shared as /tmp is: root's
// loggers write nothing into that folder, so they never wait on what was
// planted and change nothing of it, make nothing there, and say once that
// the folder is refused.
TEST_F(ProviderFiles, LogsChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    shareWithEveryone(".");
    const std::string here = providertest::currentDirectory();
    for (const auto& writer : WRITERS) {
        for (const Plant kind : ALL_PLANTS) {
            SCOPED_TRACE(std::string(writer.file) + ", " + plantName(kind));
            const std::string path = inCurrentDirectory(writer.file);
            Planted planted(kind, path);
            ASSERT_TRUE(planted.planted());
            const std::vector<std::string> before = testsupport::namesIn(".");
            const BoundedRun run = runBounded(writer.write, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(planted.changes(), "");
            EXPECT_EQ(testsupport::namesIn("."), before);
            EXPECT_EQ(linesNaming(run.errors, path), 1) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, refusedForTheFolder(path, here)), 1) << run.errors;
        }
    }
}

// A log that an earlier version made 0644, held open and locked by nobody:
// root's logger rolls it over only under its lock, as every writer does, so
// that two never both roll it over. It waits for nobody's lock a second at
// most, then writes its lines on into the file, said once, and tries again
// in a later second.
TEST_F(ProviderFiles, LogsWaitASecondAtMostOnALockAnotherUserHolds)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(".", 0755);
    for (const auto& writer : WRITERS) {
        SCOPED_TRACE(writer.file);
        const std::string path = inCurrentDirectory(writer.file);
        LockedByNobody held(path);
        ASSERT_TRUE(held.holding());
        const BoundedRun run = runBounded(writer.write, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(readFile(path).find("root's line"), std::string::npos);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_FALSE(fileExists(path + ".1"));
        EXPECT_EQ(linesNaming(run.errors, path + ": written on past its bound: another writer has held its lock"), 1)
            << run.errors;
    }
}

// The logs' folder "logs/krnalogs", shared as /tmp is, where another user
// put "krnalogs" first: a link to a folder of root's elsewhere (as /etc), or
// a folder of that user's (where a folder at a rotated name would keep the
// log from rolling over). Root's loggers write into neither, and say so once.
TEST_F(ProviderFiles, ALogFolderAnotherUserMadeOrLinkedIsNotWrittenInto)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(".", 0755);
    const std::string elsewhere = inCurrentDirectory("elsewhere");
    const std::string logs = inCurrentDirectory("logs/krnalogs");
    const struct {
        const char* name;
        std::string written;
        std::function<int()> plant;
    } cases[] = {
        {"a link to a folder of root's", elsewhere,
         [&] { return symlink(elsewhere.c_str(), logs.c_str()) == 0 ? 0 : 1; }},
        {"a folder of nobody's", logs,
         [&] {
             return mkdir(logs.c_str(), 0777) == 0 && chmod(logs.c_str(), 0777) == 0 &&
                            mkdir((logs + "/krnaprov.log.1").c_str(), 0755) == 0
                        ? 0
                        : 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("logs");
        std::filesystem::remove_all(elsewhere);
        ASSERT_TRUE(std::filesystem::create_directory("logs"));
        ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
        shareWithEveryone("logs");
        ASSERT_EQ(ipctest::runForkedAsNobody(c.plant), 0);
        KRNALogger::setLogDirectory(logs.c_str());
        for (const auto& writer : WRITERS) {
            const BoundedRun run = runBounded(writer.write, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, logs + "/" + writer.file + ": not used"), 1) << run.errors;
        }
        KRNALogger::setLogDirectory(providertest::currentDirectory().c_str());
        std::vector<std::string> inside;
        for (const auto& entry : std::filesystem::directory_iterator(c.written))
            inside.push_back(entry.path().filename().string());
        EXPECT_EQ(inside, c.written == logs ? std::vector<std::string>{"krnaprov.log.1"} : std::vector<std::string>());
    }
}

// A log's folder is checked when its file is opened, and again at the first
// line of each later second (of the core's clock, which the test steps:
// where the wall clock's second fell between two lines decided this case
// once). Within the second, the file kept under its name in the folder it
// was opened in, root's alone, takes the lines, whatever became of the
// folder's path (another folder of nobody's put in its place) or its mode
// (opened to others). In the next second the path is looked at again, and
// the folder is refused (said once): no line of root's goes into it, nor
// into the file kept.
TEST_F(ProviderFiles, ALogFolderIsCheckedAgainWhenItsFileIsOpenedAgain)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string logs = inCurrentDirectory("logs");
    const std::string moved = inCurrentDirectory("moved");
    const std::string path = logs + "/krnaprov.log";
    const struct {
        const char* name;
        // Where the file kept lies after the change.
        std::string keptAt;
        std::function<bool()> change;
    } cases[] = {
        {"a folder of nobody's put at its path", moved + "/krnaprov.log",
         [&] {
             return rename(logs.c_str(), moved.c_str()) == 0 &&
                    ipctest::runForkedAsNobody([&] { return mkdir(logs.c_str(), 0777) == 0 ? 0 : 1; }) == 0;
         }},
        {"opened to others", path, [&] { return chmod(logs.c_str(), 0777) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(logs);
        std::filesystem::remove_all(moved);
        shareWithEveryone(".");
        ASSERT_EQ(mkdir(logs.c_str(), 0755), 0);
        KRNALogFile file;
        ASSERT_TRUE(file.append(path, "first\n", 0));
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(file.append(path, "second\n", 0));
        EXPECT_EQ(readFile(c.keptAt), "first\nsecond\n");
        testing::internal::CaptureStderr();
        HeldLogClock::Step();
        EXPECT_FALSE(file.append(path, "third\n", 0));
        HeldLogClock::Step();
        EXPECT_FALSE(file.append(path, "fourth\n", 0));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesNaming(said, path + ": not used"), 1) << said;
        EXPECT_EQ(readFile(c.keptAt), "first\nsecond\n");
        if (c.keptAt != path) {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

} // namespace
