#ifndef TESTS_MONITOR_MONITORFIXTURE_H
#define TESTS_MONITOR_MONITORFIXTURE_H

// A monitor's own directories for one test: the library directory "lib/" in
// the test's directory, which the monitors use in place of their library's
// folder, with the fixed clock, the fake sleep and the debug mask 0, each
// restored when the object dies.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "MonitorTestUtil.h"
#include "monitor/BaseRaidMonitor.h"
#include "support/TestUtil.h"

namespace monitortest {

inline void writeFile(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(testsupport::writeFile(path, text)) << path;
}

class MonitorDir {
public:
    MonitorDir()
    {
        char here[4096];
        cwd = getcwd(here, sizeof here) ? here : ".";
        libDir = cwd + "/lib/";
        mkdir(libDir.c_str(), 0755);
        previousFolder = BaseRaidMonitor::setLibraryFolderForTest(libDir);
    }
    ~MonitorDir() { BaseRaidMonitor::setLibraryFolderForTest(previousFolder); }
    MonitorDir(const MonitorDir&) = delete;
    MonitorDir& operator=(const MonitorDir&) = delete;

    void writeConfig(const std::string& text) const { writeFile(libDir + "NRMConfig.conf", text); }
    // Copies a catalogue into the library directory.
    void installCatalogue(const std::string& source) const
    {
        writeFile(libDir + "RaidNLS.properties", testsupport::readFile(source));
    }
    std::string logDir() const { return libDir + "krnalogs/"; }

    std::string cwd;
    std::string libDir;

private:
    std::string previousFolder;
    FixedClock clock;
    FakeSleep sleep;
    DebugMask mask{0};
};

// The test catalogue: each phrase key's text shows the key and its
// parameters, "key[p0|p1|p2]".
inline std::string testCatalogue() { return std::string(MONITOR_TEST_DATA) + "/MonitorTest.properties"; }

} // namespace monitortest

#endif
