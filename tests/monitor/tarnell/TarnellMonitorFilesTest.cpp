// The Tarnell monitor's files as root's host process has them: a snapshot
// that another user could have changed is not believed, and a child process
// of the host inherits none of the libraries' descriptors.
#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "TarnellMonitorFixture.h"
#include "support/Planting.h"

using namespace tarnelltest;
using namespace testsupport;

namespace {

std::string replaced(std::string text, const std::string& what, const std::string& by)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

} // namespace

// A snapshot with one serial number changed would report that controller
// removed, with the forged serial in the event, and the real one added. One
// that another user owns or could write is no snapshot, nor is root's own in
// a library folder shared as /tmp is, where the monitor believes nothing:
// the monitor starts afresh, reporting each live controller as added.
TEST_F(TarnellMonitorTest, SnapshotThatAnotherUserCouldHaveWrittenIsNotBelieved)
{
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    scenario.controllers = {likeFirst(2, "SERIAL-A"), likeFirst(5, "SERIAL-B")};
    tarnellsim::reset(scenario);
    const std::string libDir = dir.libDir;
    const struct {
        const char* name;
        bool needsRoot;
        // Replaces the snapshot by the text.
        std::function<bool(const std::string& path, const std::string& text)> plant;
    } cases[] = {
        // Made by root for nobody where nobody may not make it.
        {"a file of nobody's", true,
         [](const std::string& path, const std::string& text) {
             return unlink(path.c_str()) == 0 && writeAsNobody(path, text, 0644);
         }},
        {"a file of its own user's that all may write", false,
         writeForAllToChange},
        {"a file of its own user's in a library folder shared as /tmp is", false,
         [&](const std::string& path, const std::string& text) {
             shareWithEveryone(libDir);
             return writeFile(path, text);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !runningAsRoot())
            continue;
        ASSERT_EQ(chmod(libDir.c_str(), 0755), 0);
        makeMonitor();
        startUp();
        takeEvents();
        const std::string stored = readFile(snapshotPath());
        ASSERT_NE(stored.find("SERIAL-B"), std::string::npos);
        ASSERT_TRUE(c.plant(snapshotPath(), replaced(stored, "SERIAL-B", "FORGED0001")));

        makeMonitor();
        startUp();
        const std::vector<NRMEvent> events = takeEvents();
        int added = 0;
        for (const NRMEvent& event : events) {
            EXPECT_NE(event.eventId, 202);
            EXPECT_EQ(event.adapterSerial.find("FORGED"), std::string::npos);
            EXPECT_EQ(event.text.find("FORGED"), std::string::npos) << event.text;
            added += event.eventId == 207;
        }
        EXPECT_EQ(added, 2);
        unlink(snapshotPath().c_str());
    }
}

// In a library folder that others may write without the sticky bit, another
// user can rename root's own snapshot of another monitor over this
// monitor's, a file that root made and no one else could write. The monitor
// uses nothing of such a folder: it neither believes the renamed snapshot
// (which would report the other monitor's controllers as removed and this
// one's as added) nor writes there, and says so once.
TEST_F(TarnellMonitorTest, ASnapshotAnotherUserRenamedIntoPlaceIsNotBelieved)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    tarnellsim::Scenario scenario = tarnellsim::defaultScenario();
    scenario.controllers = {likeFirst(2, "SERIAL-A"), likeFirst(5, "SERIAL-B")};
    tarnellsim::reset(scenario);
    makeMonitor();
    startUp();
    takeEvents();
    const std::string other = dir.libDir + "WATCHOTHERConfig.xml";
    ASSERT_TRUE(writeFile(other, replaced(readFile(snapshotPath()), "SERIAL-B", "OTHER00001")));
    ASSERT_EQ(chmod(other.c_str(), 0600), 0);
    chmod(dir.cwd.c_str(), 0755);
    openToEveryone(dir.libDir);
    ASSERT_EQ(ipctest::runForkedAsNobody(
                  [&] { return rename(other.c_str(), snapshotPath().c_str()) == 0 ? 0 : 1; }),
              0);

    ::testing::internal::CaptureStderr();
    makeMonitor();
    startUp();
    const std::string said = ::testing::internal::GetCapturedStderr();
    int added = 0;
    for (const NRMEvent& event : takeEvents()) {
        EXPECT_NE(event.eventId, 202);
        EXPECT_EQ(event.adapterSerial.find("OTHER"), std::string::npos);
        added += event.eventId == 207;
    }
    EXPECT_EQ(added, 2);
    EXPECT_EQ(linesNaming(said, snapshotPath() + ": not used: the folder"), 1) << said;
}

// A host that made a Tarnell library, read the configuration and started a
// monitor, then starts a program: that program holds none of the files the
// libraries opened (the family log, the monitor's logs and catalogue).
TEST_F(TarnellMonitorTest, ChildProcessesInheritNoDescriptorOfTheLibraries)
{
    TarnellUtils::openLog();
    char* xml = nullptr;
    ASSERT_EQ(lib->getSystemConfig(&xml), Ret(0));
    lib->freeBuffer(xml);
    makeMonitor();
    int status = -1;
    Waits::hook = [&status](int) {
        if (status == -1)
            status = std::system("for fd in /proc/$$/fd/*; do readlink \"$fd\" || :; done > descriptors.txt");
    };
    runFor(1);
    TarnellUtils::closeLog();
    ASSERT_EQ(status, 0);
    const std::string held = readFile("descriptors.txt");
    const std::string listing = inCurrentDirectory("descriptors.txt");
    std::istringstream lines(held);
    std::string line;
    int ours = 0;
    while (std::getline(lines, line)) {
        if (line != listing && line.rfind(dir.cwd + "/", 0) == 0) {
            ADD_FAILURE() << "inherited: " << line;
            ++ours;
        }
    }
    EXPECT_EQ(ours, 0) << held;
    EXPECT_NE(held.find(listing), std::string::npos) << held;
}
