// The monitor's files where another local user may have put something
// first: its debug and events logs, the configuration file and the message
// catalogue it makes when they are missing, and the snapshot it writes and
// reads back. Root's monitor must change nothing of what was planted, never
// wait on it, say the refusal once on standard error, believe nothing from
// it, use nothing in a folder that other users may write, and still run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "MonitorFixture.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "RaidLib/TarnellLib.h"
#include "RaidModel/Implementation/Tarnell/TarnellSimTree.h"
#include "TestRaidMonitor.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMDebug.h"
#include "monitor/NRMEventCollection.h"
#include "support/Planting.h"

using namespace monitortest;
using namespace testsupport;

namespace {

const std::chrono::seconds LIMIT(30);

class MonitorFiles : public tarnelltest::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        mkdir(dir.logDir().c_str(), 0755);
    }

    // A new monitor's first poll over the default scenario: true when it
    // read the configuration and ran its rules over it.
    static bool firstPoll()
    {
        TarnellLib lib;
        TestRaidMonitor monitor(&lib);
        const int result = monitor.poll(BaseRaidMonitor::CHECK_CONFIG, *monitor.eventQueue);
        return result == 0 && monitor.previousSystem.getSystem() != nullptr;
    }

    MonitorDir dir;
};

// What another user put at the names of the monitor's files, where the
// library folder, its log folder "krnalogs" or both are shared as /tmp is.
// The monitor uses nothing in a shared folder: the refusal is said once for
// each file there (once for the log folder itself when that is refused),
// nothing planted changes, no name comes or goes there, nothing waits, and
// the monitor still polls. Its logs go to the library folder when krnalogs
// is refused, to krnalogs (root's own, in the shared library folder) when
// the library folder is, and nowhere when both are.
TEST_F(MonitorFiles, WritersChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string lib = dir.libDir;
    const std::string logs = dir.logDir();
    const std::string logsRefused = refusedForTheFolder(lib + "krnalogs", logs);
    const struct {
        const char* name;
        std::vector<std::string> shared;
        std::vector<std::string> planted;
        // Where the debug log is made; "" where it is not.
        std::string debugLog;
        // What is said once when something is planted at the path.
        std::function<std::vector<std::string>(const std::string& path)> said;
    } cases[] = {
        {"the log folder shared",
         {logs},
         {logs + "WATCHTESTDebug.log", logs + "WATCHTESTEvents.log"},
         lib + "WATCHTESTDebug.log",
         [&](const std::string&) { return std::vector<std::string>{logsRefused}; }},
        {"the library folder shared",
         {lib},
         {lib + "NRMConfig.conf", lib + "RaidNLS.properties", lib + "WATCHTESTConfig.xml"},
         logs + "WATCHTESTDebug.log",
         [&](const std::string& path) { return std::vector<std::string>{refusedForTheFolder(path, lib)}; }},
        {"both shared",
         {lib, logs},
         {lib + "WATCHTESTDebug.log", lib + "WATCHTESTEvents.log"},
         "",
         [&](const std::string& path) {
             return std::vector<std::string>{logsRefused, refusedForTheFolder(path, lib)};
         }},
    };
    for (const auto& c : cases) {
        for (const std::string& path : c.planted) {
            for (const Plant kind : ALL_PLANTS) {
                SCOPED_TRACE(std::string(c.name) + ", " + path + ", " + plantName(kind));
                std::filesystem::remove_all(lib);
                ASSERT_TRUE(std::filesystem::create_directories(logs));
                // Events go to the events log too, where the configuration
                // is believed.
                if (path != lib + "NRMConfig.conf")
                    monitortest::writeFile(lib + "NRMConfig.conf", "nrm.debugMask = 1\n");
                if (path != lib + "RaidNLS.properties")
                    dir.installCatalogue(testCatalogue());
                for (const std::string& folder : c.shared)
                    shareWithEveryone(folder);
                Planted plant(kind, path);
                ASSERT_TRUE(plant.planted());
                std::vector<std::vector<std::string>> before;
                for (const std::string& folder : c.shared)
                    before.push_back(namesIn(folder));
                const BoundedRun run = runBounded(&firstPoll, 2, LIMIT);
                EXPECT_EQ(run.status, 0) << run.errors;
                EXPECT_EQ(plant.changes(), "");
                for (size_t i = 0; i < c.shared.size(); ++i)
                    EXPECT_EQ(namesIn(c.shared[i]), before[i]) << c.shared[i];
                if (!c.debugLog.empty()) {
                    EXPECT_TRUE(fileExists(c.debugLog));
                }
                const std::vector<std::string> said = c.said(path);
                for (const std::string& line : said)
                    EXPECT_EQ(linesNaming(run.errors, line), 1) << line << "\n" << run.errors;
                EXPECT_EQ(linesNaming(run.errors, path),
                          std::count_if(said.begin(), said.end(),
                                        [&](const std::string& line) { return line.find(path) != std::string::npos; }))
                    << run.errors;
            }
        }
    }
}

// A "krnalogs" folder that another user put in a library folder shared as
// /tmp is, before root's monitor made its own: a link to a folder of root's
// elsewhere (as /etc), or a folder of that user's. Root's monitor writes
// nothing into either, nor into the shared library folder, says so once of
// each, and still polls.
TEST_F(MonitorFiles, ALogFolderAnotherUserMadeOrLinkedIsNotWrittenInto)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(dir.cwd.c_str(), 0755);
    const std::string elsewhere = dir.cwd + "/elsewhere";
    const std::string logs = dir.libDir + "krnalogs";
    const struct {
        const char* name;
        std::string written;
        std::function<bool()> plant;
    } cases[] = {
        {"a link to a folder of root's", elsewhere,
         [&] {
             return ipctest::runForkedAsNobody([&] { return symlink(elsewhere.c_str(), logs.c_str()) == 0 ? 0 : 1; }) == 0;
         }},
        {"a folder of nobody's", logs,
         [&] {
             return ipctest::runForkedAsNobody(
                        [&] { return mkdir(logs.c_str(), 0777) == 0 && chmod(logs.c_str(), 0777) == 0 ? 0 : 1; }) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.libDir);
        std::filesystem::remove_all(elsewhere);
        ASSERT_TRUE(std::filesystem::create_directory(dir.libDir));
        ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
        shareWithEveryone(dir.libDir);
        monitortest::writeFile(dir.libDir + "NRMConfig.conf", "nrm.debugMask = 1\n");
        dir.installCatalogue(testCatalogue());
        ASSERT_TRUE(c.plant());
        const std::vector<std::string> before = namesIn(dir.libDir);
        const BoundedRun run = runBounded(&firstPoll, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(namesIn(c.written), std::vector<std::string>());
        EXPECT_EQ(namesIn(dir.libDir), before);
        EXPECT_EQ(linesNaming(run.errors, logs + ": not used"), 1) << run.errors;
        EXPECT_EQ(linesNaming(run.errors, refusedForTheFolder(dir.libDir + "WATCHTESTDebug.log", dir.libDir)), 1)
            << run.errors;
    }
}

// Another user who watches the library folder and locks each new file in it
// as it appears never holds up root's snapshot: the new file has no name
// until it is complete, none of theirs to open, and its writer's own lock
// on it never waits.
TEST_F(MonitorFiles, AWatcherThatLocksEachNewFileNeverHoldsUpTheSnapshot)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(dir.cwd.c_str(), 0755);
    const std::string snapshot = dir.libDir + "WATCHTESTConfig.xml";
    static int fromWatcher[2];
    ASSERT_EQ(pipe(fromWatcher), 0);
    const std::string libDir = dir.libDir;
    const pid_t watcher = ipctest::startForked([&] {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY_GID) != 0 || setuid(NOBODY_UID) != 0)
            return 1;
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, libDir.c_str(), IN_CREATE | IN_MOVED_TO) < 0 ||
            write(fromWatcher[1], "r", 1) != 1)
            return 2;
        // Each temporary file is opened and locked, and the lock kept; the
        // writer hears of each try.
        for (;;) {
            alignas(struct inotify_event) char events[4096];
            const ssize_t got = read(watch, events, sizeof events);
            if (got <= 0)
                return 3;
            for (ssize_t at = 0; at < got;) {
                const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof *event + event->len);
                if (event->len == 0 || !strstr(event->name, ".tmp"))
                    continue;
                const int fd = open((libDir + event->name).c_str(), O_RDONLY | O_NONBLOCK);
                const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
                if (write(fromWatcher[1], locked ? "l" : "n", 1) != 1)
                    return 4;
            }
        }
    });
    char mark = 0;
    ASSERT_EQ(read(fromWatcher[0], &mark, 1), 1);
    const BoundedRun run = runBounded(
        [&] {
            // A file that has a name while it is written is left to the
            // watcher first, as a watcher quicker than the writer has it.
            nrmsnapshot::setWriteHookForTest([](nrmsnapshot::WriteStep step, const std::string& path) {
                char seen = 0;
                if (step == nrmsnapshot::WRITE_CREATED && !path.empty() && read(fromWatcher[0], &seen, 1) != 1)
                    _exit(5);
            });
            NRMConfigBuilder builder(snapshot);
            for (int write = 0; write < 5; ++write) {
                builder.build(nullptr, nullptr);
                builder.writeXML();
            }
            return readFile(snapshot) == "<System>\n    <ProgressCollection/>\n</System>\n";
        },
        1, LIMIT);
    EXPECT_EQ(run.status, 0) << run.errors;
    kill(watcher, SIGKILL);
    ipctest::waitForChild(watcher);
}

// Reading the snapshot removes the temporary files that dead writers left in
// its folder, but never another user's file that merely has such a name (in
// root's own folder, only root can have put it there for them). In a folder
// shared as /tmp is, it removes nothing at all: the folder is refused, said
// once.
TEST_F(MonitorFiles, AnotherUsersFileNamedLikeATemporaryIsNotRemoved)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string snapshot = dir.libDir + "WATCHTESTConfig.xml";
    const std::string othersFile = snapshot + ".tmp123-0";
    const std::string ownFile = snapshot + ".tmp123-1";
    const struct {
        const char* name;
        mode_t folderMode;
        bool ownRemoved;
    } cases[] = {
        {"root's own library folder", 0755, true},
        {"a library folder shared as /tmp is", 01777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(dir.libDir.c_str(), c.folderMode), 0);
        ASSERT_TRUE(writeAsNobody(othersFile, "nobody's", 0644));
        ASSERT_TRUE(testsupport::writeFile(ownFile, "left by a dead writer"));
        ::testing::internal::CaptureStderr();
        {
            NRMConfigBuilder builder(snapshot);
            builder.readXML();
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(othersFile), "nobody's");
        EXPECT_EQ(fileExists(ownFile), !c.ownRemoved);
        EXPECT_EQ(linesNaming(said, refusedForTheFolder(snapshot, dir.libDir)), c.ownRemoved ? 0 : 1) << said;
        unlink(othersFile.c_str());
        unlink(ownFile.c_str());
    }
}

// A configuration file or catalogue that another user could have written is
// not read: its settings and texts are not taken. Nor is one of root's own
// in a library folder shared as /tmp is, where the monitor believes nothing.
TEST_F(MonitorFiles, ConfigurationAndCatalogueAreBelievedOnlyFromTheirOwnersFiles)
{
    const std::string config = dir.libDir + "NRMConfig.conf";
    const std::string catalogue = dir.libDir + "RaidNLS.properties";
    const struct {
        const char* name;
        bool needsRoot;
        mode_t folderMode;
        std::function<bool(const std::string& path, const std::string& text)> plant;
    } cases[] = {
        // Made by root for nobody where nobody may not make it.
        {"a file of nobody's", true, 0755,
         [](const std::string& path, const std::string& text) { return writeAsNobody(path, text, 0644); }},
        {"a file of its own user's that all may write", false, 0755, writeForAllToChange},
        {"a link to a file of its own user's", false, 0755,
         [](const std::string& path, const std::string& text) {
             const std::string target = inCurrentDirectory(std::filesystem::path(path).filename().string());
             return testsupport::writeFile(target, text) && symlink(target.c_str(), path.c_str()) == 0;
         }},
        {"a file of its own user's in a library folder shared as /tmp is", false, 01777,
         [](const std::string& path, const std::string& text) {
             return testsupport::writeFile(path, text) && chmod(path.c_str(), 0644) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !runningAsRoot())
            continue;
        ASSERT_EQ(chmod(dir.libDir.c_str(), c.folderMode), 0);
        ASSERT_TRUE(c.plant(config, "nrm.debugMask = 2\nnrm.eventQueueSize = 500\n"));
        ASSERT_TRUE(c.plant(catalogue, "RAID00 = forged text\n"));
        {
            TestRaidMonitor monitor(nullptr);
            EXPECT_EQ(monitor.eventQueueSize, 0);
            EXPECT_EQ(NRMDebugFlag.load(), NRM_DEBUG_ERRORS);
            EXPECT_EQ(monitor.catalogue.get("RAID00"), "");
        }
        unlink(config.c_str());
        unlink(catalogue.c_str());
    }
}

// Whatever the umask, nothing the monitor makes may be written by anyone but
// its owner: its log directory, logs, configuration file, catalogue and
// snapshot.
TEST_F(MonitorFiles, NothingMadeUnderUmask000IsWritableByOthers)
{
    std::filesystem::remove_all(dir.logDir());
    const mode_t previous = umask(0);
    EXPECT_TRUE(firstPoll());
    umask(previous);
    int looked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.libDir)) {
        struct stat st;
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << entry.path();
        ++looked;
    }
    // krnalogs/, the two logs, the configuration file, the catalogue and
    // the snapshot.
    EXPECT_EQ(looked, 6);
}

} // namespace
