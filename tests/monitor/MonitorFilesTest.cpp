// The monitor's files where another local user may have put something
// first: its debug and events logs, the configuration file and the message
// catalogue it makes when they are missing, and the snapshot it writes and
// reads back. Root's monitor must change nothing of what was planted, never
// wait on it, say the refusal once on standard error, believe nothing from
// it, and still run.
#include <gtest/gtest.h>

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

TEST_F(MonitorFiles, WritersChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string config = dir.libDir + "NRMConfig.conf";
    const std::string catalogue = dir.libDir + "RaidNLS.properties";
    const std::string planted[] = {
        dir.logDir() + "WATCHTESTDebug.log",
        dir.logDir() + "WATCHTESTEvents.log",
        config,
        catalogue,
        dir.libDir + "WATCHTESTConfig.xml",
    };
    for (const std::string& path : planted) {
        for (const Plant kind : ALL_PLANTS) {
            SCOPED_TRACE(path + ", " + plantName(kind));
            std::filesystem::remove_all(dir.libDir);
            ASSERT_TRUE(std::filesystem::create_directories(dir.logDir()));
            shareWithEveryone(dir.libDir);
            shareWithEveryone(dir.logDir());
            // Events go to the events log too.
            if (path != config)
                monitortest::writeFile(config, "nrm.debugMask = 1\n");
            if (path != catalogue)
                dir.installCatalogue(testCatalogue());
            Planted plant(kind, path);
            ASSERT_TRUE(plant.planted());
            const BoundedRun run = runBounded(&firstPoll, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(plant.changes(), "");
            EXPECT_EQ(linesNaming(run.errors, path), 1) << run.errors;
        }
    }
}

// A "krnalogs" folder that another user put in a library folder shared as
// /tmp is, before root's monitor made its own: a link to a folder of root's
// elsewhere (as /etc), or a folder of that user's. Root's monitor writes
// nothing into either, says so once, and keeps its logs in the library
// folder.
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
        const BoundedRun run = runBounded(&firstPoll, 2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(std::filesystem::directory_iterator(c.written), std::filesystem::directory_iterator());
        EXPECT_TRUE(fileExists(dir.libDir + "WATCHTESTDebug.log"));
        EXPECT_EQ(linesNaming(run.errors, logs + ": not used"), 1) << run.errors;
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

// Another user who knows root's monitor's process number fills the library
// folder, shared as /tmp is, with files at the names of its temporary files
// as they once were ("<snapshot>.tmp<pid>-<n>"): the snapshot is written
// all the same, and their files are left alone.
TEST_F(MonitorFiles, PlantedTemporaryNamesDoNotStopTheSnapshot)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    chmod(dir.cwd.c_str(), 0755);
    shareWithEveryone(dir.libDir);
    const std::string snapshot = dir.libDir + "WATCHTESTConfig.xml";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t writer = ipctest::startForked([&] {
        char mark = 0;
        if (read(go[0], &mark, 1) != 1)
            return 1;
        NRMConfigBuilder builder(snapshot);
        builder.build(nullptr, nullptr);
        builder.writeXML();
        return readFile(snapshot) == "<System>\n    <ProgressCollection/>\n</System>\n" ? 0 : 2;
    });
    // Every number the writer's counter could have reached in this program.
    const int PLANTED = 20000;
    const std::string prefix = snapshot + ".tmp" + std::to_string(writer) + "-";
    EXPECT_EQ(ipctest::runForkedAsNobody([&] {
                  for (int n = 0; n < PLANTED; ++n) {
                      const int fd = open((prefix + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                      if (fd < 0)
                          return 1;
                      close(fd);
                  }
                  return 0;
              }),
              0);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_EQ(ipctest::waitForChild(writer), 0);
    int left = 0;
    for (int n = 0; n < PLANTED; ++n) {
        struct stat st;
        left += lstat((prefix + std::to_string(n)).c_str(), &st) == 0 && st.st_uid == NOBODY_UID;
    }
    EXPECT_EQ(left, PLANTED);
}

// Reading the snapshot removes the temporary files that dead writers left,
// but never another user's file that merely has such a name.
TEST_F(MonitorFiles, AnotherUsersFileNamedLikeATemporaryIsNotRemoved)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    shareWithEveryone(dir.libDir);
    const std::string snapshot = dir.libDir + "WATCHTESTConfig.xml";
    const std::string othersFile = snapshot + ".tmp123-0";
    const std::string ownFile = snapshot + ".tmp123-1";
    ASSERT_TRUE(writeAsNobody(othersFile, "nobody's", 0644));
    ASSERT_TRUE(testsupport::writeFile(ownFile, "left by a dead writer"));
    NRMConfigBuilder builder(snapshot);
    builder.readXML();
    EXPECT_EQ(readFile(othersFile), "nobody's");
    EXPECT_FALSE(fileExists(ownFile));
}

// A configuration file or catalogue that another user could have written is
// not read: its settings and texts are not taken.
TEST_F(MonitorFiles, ConfigurationAndCatalogueAreBelievedOnlyFromTheirOwnersFiles)
{
    const std::string config = dir.libDir + "NRMConfig.conf";
    const std::string catalogue = dir.libDir + "RaidNLS.properties";
    const struct {
        const char* name;
        bool needsRoot;
        std::function<bool(const std::string& path, const std::string& text)> plant;
    } cases[] = {
        {"a file of nobody's", true,
         [](const std::string& path, const std::string& text) { return writeAsNobody(path, text, 0644); }},
        {"a file of its own user's that all may write", false,
         writeForAllToChange},
        {"a link to a file of its own user's", false,
         [](const std::string& path, const std::string& text) {
             const std::string target = inCurrentDirectory(std::filesystem::path(path).filename().string());
             return testsupport::writeFile(target, text) && symlink(target.c_str(), path.c_str()) == 0;
         }},
    };
    shareWithEveryone(dir.libDir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !runningAsRoot())
            continue;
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
