// The core library's own files where another local user may have put
// something first: its logs and documents in the current directory, the
// record queue and the lock's file. Root's process must change nothing of what
// was planted, never wait on it or on a lock another user holds, use nothing
// in a folder that other users may write, say each refusal once on standard
// error, and still do its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A guard against a hang only: each run takes well under a second.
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

// What a run said but the counts of the entries its logs could not write,
// which a log refused says once more as it is closed (the family log's
// work closes it).
std::string besidesCounts(const std::string& said)
{
    std::string kept;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" could not be written since ") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// A writer of the core library, the file it writes in the current
// directory, and what it does.
struct CoreWriter {
    const char* name;
    const char* file;
    std::function<bool()> work;
};

std::vector<CoreWriter> coreWriters()
{
    return {
        {"the family log", TarnellUtils::LOG_FILE_NAME,
         [] {
             TarnellUtils::openLog();
             TarnellUtils::logMessage(WARNING_INFO, "root's line");
             TarnellUtils::closeLog();
             return true;
         }},
        // The configuration document is still handed out.
        {"the configuration log", "tarnellconfig.xml",
         [] {
             TarnellLib lib;
             char* xml = nullptr;
             const bool read = lib.getSystemConfig(&xml) == Ret(0) && xml && strstr(xml, "<System ");
             lib.freeBuffer(xml);
             return read;
         }},
        {"the error log", "tarnellerror.txt",
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             StorErrorPrintf(STORLIB_TARNELL, __FILE__, __LINE__, "root's error");
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         }},
        // Opened without being made, only while a file of that name exists.
        {"the trace log", "tarnelltrace.txt",
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             { StorDebugTracer scope(STORLIB_TARNELL, STOR_DEBUG_TRACE, "RootsScope()"); }
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         }},
        {"the events log", "tarnellevents.txt",
         [] {
             doStorDebugInitialization(STORLIB_TARNELL);
             StorEventPrintf(STORLIB_TARNELL, "<RaidEvent />\n");
             doStorDebugCleanup(STORLIB_TARNELL);
             return true;
         }},
    };
}

// In a current directory shared as /tmp is, root's writers use nothing of
// what another user put at their names: the folder is refused, said once
// for each file, nothing planted changes, nothing is made there, nothing
// waits, and the work goes on (the configuration document is still handed
// out). The record queue and the lock file lie in folders only root can
// write ("/" and the lock folder, planted there by root for nobody): the
// queue is refused for reading and replaced by a file of root's, and the
// lock is not held; in such a folder a second name is no reason to refuse
// either.
TEST_F(PlantedFiles, CoreWritersChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    shareWithEveryone(".");
    ipctest::OwnLockFolder lockFolder("locks");
    const std::string queueQualifier = ipctest::uniqueQualifier();
    const std::string lockQualifier = ipctest::uniqueQualifier();
    const std::string queuePath = "/StorShMem-0" + queueQualifier;
    const auto saidOnce = [](Plant) { return 1; };
    const std::string here = inCurrentDirectory("");
    const auto folderRefusal = [&](const std::string& path) { return refusedForTheFolder(path, here); };
    const struct {
        const char* name;
        std::string path;
        std::function<bool()> work;
        std::function<int(Plant)> said;
        // The line said, from the path on.
        std::function<std::string(const std::string& path)> line;
    } writers[] = {
        {"the family log", inCurrentDirectory(TarnellUtils::LOG_FILE_NAME), coreWriters()[0].work, saidOnce,
         folderRefusal},
        {"the configuration log", inCurrentDirectory("tarnellconfig.xml"), coreWriters()[1].work, saidOnce,
         folderRefusal},
        {"the error log", inCurrentDirectory("tarnellerror.txt"), coreWriters()[2].work, saidOnce, folderRefusal},
        {"the trace log", inCurrentDirectory("tarnelltrace.txt"), coreWriters()[3].work, saidOnce, folderRefusal},
        {"the events log", inCurrentDirectory("tarnellevents.txt"), coreWriters()[4].work, saidOnce, folderRefusal},
        // Records that cannot be read from the file are still kept in memory.
        {"the record queue", queuePath,
         [&] {
             ShMem queue(UNKNOWN_ADAPTER, queueQualifier.c_str());
             GenericRecord record = {};
             record.size = 7;
             queue.addRecord(&record);
             GenericRecord last;
             queue.getLastRecord(&last);
             return queue.getRecordCount() >= 1 && last.size == 7;
         },
         [](Plant kind) { return kind == Plant::HardLinkToRootFile ? 0 : 1; },
         [](const std::string& path) { return path; }},
        // The refusal, and that the lock is not held.
        {"the lock's file", ipctest::markerPath(UNKNOWN_ADAPTER, lockQualifier.c_str()),
         [&] {
             UnixLocker locker(UNKNOWN_ADAPTER, lockQualifier.c_str());
             if (locker.getLock())
                 locker.releaseLock();
             return true;
         },
         [](Plant kind) { return kind == Plant::HardLinkToRootFile ? 0 : 2; },
         [](const std::string& path) { return path; }},
    };
    for (const auto& writer : writers) {
        for (const Plant kind : ALL_PLANTS) {
            SCOPED_TRACE(std::string(writer.name) + ", " + plantName(kind));
            Planted planted(kind, writer.path);
            ASSERT_TRUE(planted.planted());
            const std::vector<std::string> before = testsupport::namesIn(".");
            const BoundedRun run = runBounded(writer.work, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(planted.changes(), "");
            EXPECT_EQ(testsupport::namesIn("."), before);
            EXPECT_EQ(linesNaming(besidesCounts(run.errors), writer.path), writer.said(kind)) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, writer.line(writer.path)), writer.said(kind)) << run.errors;
        }
    }
    unlink(queuePath.c_str());
}

// A folder at the name of a file that root's process writes whole and
// renames into place (the configuration document, a record queue at a path
// given), in root's own current directory, where no other user can put
// anything: an empty one is removed and the name taken back. One that
// holds something keeps the name and is left as it is, which is said once
// (the queue says besides that its records are not kept in its file), while
// the work goes on, and the file is written once the name is free.
TEST_F(PlantedFiles, AFolderAtTheNameOfAWholeFileIsTakenBackWhenEmptyOrSaidOnce)
{
    chmod(".", 0755);
    ipctest::OwnLockFolder lockFolder("locks");
    const struct {
        const char* name;
        std::string path;
        std::function<bool()> work;
        // Lines said of a folder: the queue's reading refuses it before its
        // writing takes the name.
        int saidOfReading;
        // What is said, once each, of a folder that holds something.
        std::vector<const char*> saidOfAFullFolder;
    } writers[] = {
        {"a record queue", inCurrentDirectory("queue"),
         [] {
             ShMem queue(inCurrentDirectory("queue").c_str());
             GenericRecord record = {};
             record.size = 7;
             queue.addRecord(&record);
             return queue.getRecordCount() >= 1;
         },
         1,
         {": not written: a folder that is not empty holds its name", ": the queue's records are not kept in it: "}},
        {"the configuration document", inCurrentDirectory("tarnellconfig.xml"), coreWriters()[1].work, 0,
         {": not written: a folder that is not empty holds its name"}},
    };
    const auto isRegularFileOfRoots = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_size > 0;
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        // Empty: taken back.
        ASSERT_EQ(mkdir(writer.path.c_str(), 0755), 0);
        BoundedRun run = runBounded(writer.work, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(isRegularFileOfRoots(writer.path));
        EXPECT_EQ(linesNaming(run.errors, writer.path), writer.saidOfReading) << run.errors;
        ASSERT_EQ(unlink(writer.path.c_str()), 0);

        // Holding a file: kept as it is, and said once.
        ASSERT_EQ(mkdir(writer.path.c_str(), 0755), 0);
        const std::string kept = writer.path + "/kept";
        ASSERT_TRUE(writeFile(kept, "root's"));
        run = runBounded(writer.work, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(readFile(kept), "root's");
        for (const char* said : writer.saidOfAFullFolder)
            EXPECT_EQ(linesNaming(run.errors, writer.path + said), 1) << run.errors;
        EXPECT_EQ(linesNaming(run.errors, writer.path),
                  writer.saidOfReading + static_cast<int>(writer.saidOfAFullFolder.size()))
            << run.errors;

        // Free again: the next write takes it.
        ASSERT_EQ(unlink(kept.c_str()), 0);
        ASSERT_EQ(rmdir(writer.path.c_str()), 0);
        run = runBounded(writer.work, 1, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(isRegularFileOfRoots(writer.path));
        EXPECT_EQ(linesNaming(run.errors, writer.path), 0) << run.errors;
        unlink(writer.path.c_str());
    }
}

// A current directory that others may write, sticky (as /tmp) or not: root's
// writers make and write nothing there, say so once for each file, and
// still do their work.
TEST_F(PlantedFiles, CoreWritersWriteNothingIntoAFolderOthersMayWrite)
{
    for (const mode_t mode : {mode_t(0777), mode_t(01777)}) {
        ASSERT_EQ(chmod(".", mode), 0);
        for (const CoreWriter& writer : coreWriters()) {
            SCOPED_TRACE(std::string(writer.name) + ", mode " + std::to_string(mode));
            const std::string path = inCurrentDirectory(writer.file);
            // The trace and events logs are written only while they exist.
            const bool existing = strstr(writer.file, "trace") || strstr(writer.file, "events");
            if (existing) {
                ASSERT_TRUE(writeFile(path, ""));
            }
            const std::vector<std::string> before = testsupport::namesIn(".");
            const BoundedRun run = runBounded(writer.work, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(readFile(path), "");
            EXPECT_EQ(testsupport::namesIn("."), before);
            EXPECT_EQ(linesNaming(besidesCounts(run.errors), path), 1) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, refusedForTheFolder(path, inCurrentDirectory(""))), 1) << run.errors;
            unlink(path.c_str());
        }
    }
}

// Files that an earlier version made 0644, held open and locked by nobody:
// root's writers wait for none of those locks more than a second.
TEST_F(PlantedFiles, CoreWritersWaitASecondAtMostOnALockAnotherUserHolds)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(".", 0755);
    for (const CoreWriter& writer : coreWriters()) {
        SCOPED_TRACE(writer.name);
        LockedByNobody held(inCurrentDirectory(writer.file));
        ASSERT_TRUE(held.holding());
        const BoundedRun run = runBounded(writer.work, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
    }
}

// The records of the queue are believed only from a file that no other user
// could have written, or could be holding open from before: one of mode
// 0600, as the queue makes them.
TEST(PlantedQueue, RecordsAreReadOnlyFromAFileNoOtherUserCouldWrite)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "the queues' folder \"/\" is root's";
    ipctest::OwnLockFolder lockFolder;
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
        {"a file of its own user's that all may open (an earlier version's)", false,
         [&](const std::string& path) { return writeFile(path, image) && chmod(path.c_str(), 0644) == 0; }},
        {"a link to records of its own user's", false,
         [&](const std::string& path) {
             return writeFile("records", image) && chmod("records", 0600) == 0 &&
                    symlink(inCurrentDirectory("records").c_str(), path.c_str()) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !runningAsRoot())
            continue;
        const std::string qualifier = ipctest::uniqueQualifier();
        const std::string path = "/StorShMem-0" + qualifier;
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

// No other user can make a name where the queues lie: a folder that nobody
// makes and fills at the queue's name wherever nobody may (the sticky
// /var/lock, where the queues lay before; not in "/", where they lie now)
// neither keeps the records one process adds from the next process nor is
// touched.
TEST(PlantedQueue, NoNameAnotherUserMakesKeepsTheRecordsFromTheNextProcess)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    ipctest::HangGuard guard;
    ipctest::OwnLockFolder lockFolder;
    const std::string qualifier = ipctest::uniqueQualifier();
    const std::string name = "StorShMem-0" + qualifier;
    std::vector<std::string> planted;
    for (const std::string folder : {"/var/lock/", "/"})
        if (fillFolderAsNobody(folder + name))
            planted.push_back(folder + name);
    ASSERT_FALSE(planted.empty()) << "nobody may make names in the sticky /var/lock";
    const BoundedRun adding = runBounded(
        [&] {
            ShMem queue(UNKNOWN_ADAPTER, qualifier.c_str());
            for (int i = 1; i <= 3; ++i) {
                GenericRecord record = {};
                record.size = i;
                queue.addRecord(&record);
            }
            return true;
        },
        1, LIMIT);
    EXPECT_EQ(adding.status, 0) << adding.errors;
    const BoundedRun counting = runBounded(
        [&] {
            ShMem queue(UNKNOWN_ADAPTER, qualifier.c_str());
            return queue.getRecordCount() == 3;
        },
        1, LIMIT);
    EXPECT_EQ(counting.status, 0) << "the next process counts other than 3 records\n"
                                  << adding.errors << counting.errors;
    for (const std::string& path : planted) {
        EXPECT_TRUE(fileExists(path + "/x")) << path;
        std::filesystem::remove_all(path);
    }
    unlink(("/" + name).c_str());
}

// A queue file that an earlier version made writable by all (under the
// umask 000), opened for writing by nobody while it was: once root's queue
// has added a record, nothing nobody writes through that descriptor is
// read back as a record.
TEST(PlantedQueue, ADescriptorKeptFromBeforeTheModeWasMendedReachesNoRecord)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    ipctest::OwnLockFolder lockFolder;
    const std::string path = inCurrentDirectory("queue");
    GenericRecord record = {};
    record.size = 1;
    ASSERT_TRUE(writeForAllToChange(path, std::string(reinterpret_cast<const char*>(&record), sizeof record)));
    int toNobody[2];
    int fromNobody[2];
    ASSERT_EQ(pipe(toNobody), 0);
    ASSERT_EQ(pipe(fromNobody), 0);
    const pid_t nobody = ipctest::startForked([&] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY_GID) != 0 || setuid(NOBODY_UID) != 0)
            return 1;
        const int kept = open(path.c_str(), O_WRONLY);
        char go = 0;
        if (kept < 0 || write(fromNobody[1], "o", 1) != 1 || read(toNobody[0], &go, 1) != 1)
            return 2;
        GenericRecord forged = {};
        forged.size = 0x7FFFFFFF;
        const bool written = pwrite(kept, &forged, sizeof forged, 0) == sizeof forged &&
                             pwrite(kept, &forged, sizeof forged, sizeof forged) == sizeof forged;
        return written && write(fromNobody[1], "w", 1) == 1 ? 0 : 3;
    });
    char mark = 0;
    ASSERT_EQ(read(fromNobody[0], &mark, 1), 1);
    {
        ShMem queue(path.c_str());
        GenericRecord added = {};
        added.size = 2;
        queue.addRecord(&added);
    }
    ASSERT_EQ(write(toNobody[1], "g", 1), 1);
    ASSERT_EQ(read(fromNobody[0], &mark, 1), 1);
    EXPECT_EQ(ipctest::waitForChild(nobody), 0);
    ShMem reader(path.c_str());
    const int count = reader.getRecordCount();
    for (int i = 0; i < count; ++i) {
        GenericRecord read;
        reader.getRecord(&read, i);
        EXPECT_NE(read.size, 0x7FFFFFFF) << "record " << i;
    }
    GenericRecord last;
    reader.getLastRecord(&last);
    EXPECT_EQ(last.size, 2);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Whatever the umask, no file the core library makes may be read or written
// by anyone but its owner: they hold the controller inventory.
TEST_F(PlantedFiles, NothingMadeUnderUmask000IsOpenToOthers)
{
    ipctest::OwnLockFolder lockFolder;
    const std::string qualifier = ipctest::uniqueQualifier();
    const std::string queuePath = "/StorShMem-0" + qualifier;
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
    std::vector<std::string> made = {inCurrentDirectory(TarnellUtils::LOG_FILE_NAME),
                                     inCurrentDirectory("tarnellconfig.xml"), inCurrentDirectory("tarnellerror.txt"),
                                     ipctest::markerPath(UNKNOWN_ADAPTER, qualifier.c_str())};
    // The queues' folder "/" is root's: only root's queue has a file.
    if (runningAsRoot())
        made.push_back(queuePath);
    for (const std::string& path : made) {
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 077, 0u) << path;
    }
    unlink(queuePath.c_str());
}

// The family log is opened when the library is loaded, before the program
// runs: a FIFO there must not stop the program from starting.
TEST(LibraryLoad, FifoAtTheFamilyLogDoesNotStopTheProgram)
{
    const std::string self = testsupport::ownProgram();
    ASSERT_FALSE(self.empty());
    ASSERT_EQ(mkdir("here", 0755), 0);
    ASSERT_EQ(mkfifo("here/TARNELLlog.txt", 0644), 0);
    const ChildEnd end = runChild(
        [&](int markFd) {
            const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (chdir("here") != 0 || quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0 || dup2(quiet, STDERR_FILENO) < 0)
                std::_Exit(124);
            markChild(markFd);
            testsupport::execInLane(self, {"--gtest_list_tests"});
            std::_Exit(127);
        },
        LIMIT, LIMIT);
    EXPECT_EQ(end.status, 0);
    struct stat st;
    ASSERT_EQ(lstat("here/TARNELLlog.txt", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
