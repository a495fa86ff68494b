// The core library's own files where another local user may have put
// something first: its logs in the current directory, the record queue in
// /var/lock and the lock's marker file in /. Root's process must change
// nothing of what was planted, never wait on it, say the refusal once on
// standard error, and still do its work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "RaidLib/Util/ShMem.h"
#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/UnixLocker.h"
#include "RaidModel/Implementation/Tarnell/TarnellSimTree.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

using namespace testsupport;

namespace {

const std::chrono::seconds LIMIT(30);

class PlantedFiles : public tarnelltest::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The fixture's family log is the test's to plant.
        TarnellUtils::closeLog();
        unlink(TarnellUtils::LOG_FILE_NAME);
    }
};

TEST_F(PlantedFiles, CoreWritersChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    openToEveryone(".");
    const std::string queueQualifier = ipctest::uniqueQualifier();
    const std::string lockQualifier = ipctest::uniqueQualifier();
    ipctest::MarkerCleanup queueMarker(ipctest::markerPath(UNKNOWN_ADAPTER, queueQualifier.c_str()));
    const struct {
        const char* name;
        std::string path;
        std::function<bool()> work;
        bool privateIpc;
    } writers[] = {
        {"the family log", inCurrentDirectory(TarnellUtils::LOG_FILE_NAME),
         [] {
             TarnellUtils::openLog();
             TarnellUtils::logMessage(WARNING_INFO, "root's line");
             TarnellUtils::closeLog();
             return true;
         },
         false},
        // The configuration document is still handed out.
        {"the configuration log", inCurrentDirectory("tarnellconfig.xml"),
         [] {
             TarnellLib lib;
             char* xml = nullptr;
             const bool read = lib.getSystemConfig(&xml) == Ret(0) && xml && strstr(xml, "<System ");
             lib.freeBuffer(xml);
             return read;
         },
         false},
        {"the error log", inCurrentDirectory("tarnellerror.txt"),
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             StorErrorPrintf(STORLIB_TARNELL, __FILE__, __LINE__, "root's error");
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         },
         false},
        // Opened without being made, only while a file of that name exists.
        {"the trace log", inCurrentDirectory("tarnelltrace.txt"),
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             { StorDebugTracer scope(STORLIB_TARNELL, STOR_DEBUG_TRACE, "RootsScope()"); }
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         },
         false},
        {"the events log", inCurrentDirectory("tarnellevents.txt"),
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             StorEventPrintf(STORLIB_TARNELL, "<RaidEvent />\n");
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         },
         false},
        // Records that cannot be kept in the file are still kept in memory.
        {"the record queue", "/var/lock/StorShMem-0" + queueQualifier,
         [&] {
             ShMem queue(UNKNOWN_ADAPTER, queueQualifier.c_str());
             GenericRecord record = {};
             record.size = 7;
             queue.addRecord(&record);
             GenericRecord last;
             queue.getLastRecord(&last);
             return queue.getRecordCount() == 1 && last.size == 7;
         },
         true},
        {"the lock's marker", ipctest::markerPath(UNKNOWN_ADAPTER, lockQualifier.c_str()),
         [&] {
             UnixLocker locker(UNKNOWN_ADAPTER, lockQualifier.c_str());
             locker.getLock();
             locker.releaseLock();
             return true;
         },
         true},
    };
    for (const auto& writer : writers) {
        for (const Plant kind : ALL_PLANTS) {
            SCOPED_TRACE(std::string(writer.name) + ", " + plantName(kind));
            Planted planted(kind, writer.path);
            ASSERT_TRUE(planted.planted());
            const BoundedRun run = runBounded(writer.work, 2, LIMIT, writer.privateIpc);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(planted.changes(), "");
            EXPECT_EQ(linesNaming(run.errors, writer.path), 1) << run.errors;
        }
    }
}

// The records of the queue are believed only from a file that no other user
// could have written.
TEST(PlantedQueue, RecordsAreReadOnlyFromAFileNoOtherUserCouldWrite)
{
    GenericRecord forged = {};
    forged.size = 0x7FFFFFFF;
    strcpy(reinterpret_cast<char*>(forged.data), "forged");
    const std::string image(reinterpret_cast<const char*>(&forged), sizeof forged);
    const struct {
        const char* name;
        bool needsRoot;
        std::function<bool(const std::string& path)> plant;
    } cases[] = {
        {"a file of nobody's", true, [&](const std::string& path) { return writeAsNobody(path, image, 0644); }},
        {"a file of its own user's that all may write", false,
         [&](const std::string& path) { return writeForAllToChange(path, image); }},
        {"a link to records of its own user's", false,
         [&](const std::string& path) {
             return writeFile("records", image) && symlink(inCurrentDirectory("records").c_str(), path.c_str()) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !runningAsRoot())
            continue;
        const std::string qualifier = ipctest::uniqueQualifier();
        ipctest::MarkerCleanup marker(ipctest::markerPath(UNKNOWN_ADAPTER, qualifier.c_str()));
        const std::string path = "/var/lock/StorShMem-0" + qualifier;
        ASSERT_TRUE(c.plant(path));
        {
            ShMem queue(UNKNOWN_ADAPTER, qualifier.c_str());
            EXPECT_EQ(queue.getRecordCount(), 0);
            GenericRecord first;
            queue.getFirstRecord(&first);
            EXPECT_EQ(first.size, 0);
        }
        unlink(path.c_str());
    }
}

// Whatever the umask, no file the core library makes may be written by
// anyone but its owner.
TEST_F(PlantedFiles, NothingMadeUnderUmask000IsWritableByOthers)
{
    const std::string qualifier = ipctest::uniqueQualifier();
    ipctest::MarkerCleanup marker(ipctest::markerPath(UNKNOWN_ADAPTER, qualifier.c_str()));
    const std::string queuePath = "/var/lock/StorShMem-0" + qualifier;
    const mode_t previous = umask(0);
    {
        TarnellUtils::openLog();
        TarnellUtils::logMessage(WARNING_INFO, "a line");
        TarnellLib lib;
        char* xml = nullptr;
        EXPECT_EQ(lib.getSystemConfig(&xml), Ret(0));
        lib.freeBuffer(xml);
        StorErrorPrintf(STORLIB_TARNELL, __FILE__, __LINE__, "an error");
        ShMem queue(UNKNOWN_ADAPTER, qualifier.c_str());
        GenericRecord record = {};
        queue.addRecord(&record);
        TarnellUtils::closeLog();
    }
    umask(previous);
    for (const std::string& path : {inCurrentDirectory(TarnellUtils::LOG_FILE_NAME), inCurrentDirectory("tarnellconfig.xml"),
                                    inCurrentDirectory("tarnellerror.txt"), queuePath, marker.path()}) {
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << path;
    }
    unlink(queuePath.c_str());
}

// The family log is opened when the library is loaded, before the program
// runs: a FIFO there must not stop the program from starting.
TEST(LibraryLoad, FifoAtTheFamilyLogDoesNotStopTheProgram)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    ASSERT_EQ(mkdir("here", 0755), 0);
    ASSERT_EQ(mkfifo("here/TARNELLlog.txt", 0644), 0);
    const ChildEnd end = runChild(
        [&](int markFd) {
            const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (chdir("here") != 0 || quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0 || dup2(quiet, STDERR_FILENO) < 0)
                std::_Exit(124);
            markChild(markFd);
            execl(self, self, "--gtest_list_tests", static_cast<char*>(nullptr));
            std::_Exit(127);
        },
        LIMIT, LIMIT);
    EXPECT_EQ(end.status, 0);
    struct stat st;
    ASSERT_EQ(lstat("here/TARNELLlog.txt", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
