#ifndef BENCH_BENCHMONITORDIR_H
#define BENCH_BENCHMONITORDIR_H

// A monitor's own library directory "lib/" in the benchmark's directory,
// used in place of the monitor library's folder, with the catalogue copied
// into it; its pauses do not wait.

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "monitor/BaseRaidMonitor.h"

class MonitorDirectory {
public:
    explicit MonitorDirectory(const char* catalogue)
    {
        char here[4096];
        const std::string cwd = getcwd(here, sizeof here) ? here : ".";
        const std::string lib = cwd + "/lib/";
        mkdir(lib.c_str(), 0755);
        std::ofstream(lib + "RaidNLS.properties") << std::ifstream(catalogue).rdbuf();
        previousFolder = BaseRaidMonitor::setLibraryFolderForTest(lib);
        previousSleep = BaseRaidMonitor::setSleepForTest(&noSleep);
    }
    ~MonitorDirectory()
    {
        BaseRaidMonitor::setLibraryFolderForTest(previousFolder);
        BaseRaidMonitor::setSleepForTest(previousSleep);
    }
    MonitorDirectory(const MonitorDirectory&) = delete;
    MonitorDirectory& operator=(const MonitorDirectory&) = delete;

private:
    static void noSleep(long) {}
    std::string previousFolder;
    BaseRaidMonitor::SleepFunction previousSleep;
};

#endif
