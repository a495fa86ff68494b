// The monitor's files where another local user may have put something
// first: its debug and events logs, the configuration file and the message
// catalogue it makes when they are missing, and the snapshot it writes and
// reads back. Root's monitor must change nothing of what was planted, never
// wait on it, say the refusal once on standard error, believe nothing from
// it, and still run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "MonitorFixture.h"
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
            openToEveryone(dir.libDir);
            openToEveryone(dir.logDir());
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

// Reading the snapshot removes the temporary files that dead writers left,
// but never another user's file that merely has such a name.
TEST_F(MonitorFiles, AnotherUsersFileNamedLikeATemporaryIsNotRemoved)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    openToEveryone(dir.libDir);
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
    openToEveryone(dir.libDir);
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
