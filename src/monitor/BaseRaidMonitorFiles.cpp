// The monitor's directories, its configuration file, the debug mask and the
// debug log, and the test seams of the file locations and of waiting.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLoadedFolder.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/StrToNum32.h"
#include "RaidLib/Util/TarnellDirs.h"
#include "monitor/BaseRaidMonitor.h"

namespace {

const char* const CONFIG_FILE = "NRMConfig.conf";

// Both seams are set by tests before a monitor runs; the sleep is read by
// monitor threads, so it is an atomic pointer.
std::atomic<BaseRaidMonitor::SleepFunction> sleepFunction{MilliSleep};

// This library's folder, with its final '/', as the loader gives it while
// the library is loaded (StorLoadedFolder: a library opened by a relative
// path is found from the directory of that moment), and the folder a test
// names in its place. Fixed buffers, so that the library has no static with
// a destructor (no exit handler) and no heap that an unload would lose; a
// folder too long for them is none, as the system would refuse its files.
// The test's folder is set and read under a mutex, made anew in a forked
// child: another thread may hold it at the fork.
char loadedFolder[PATH_MAX];
__attribute__((constructor)) void findLoadedFolder()
{
    // The buffer lies in this library: its address names it.
    StorLoadedFolder(loadedFolder, loadedFolder, sizeof loadedFolder);
}
std::mutex testFolderLock;
StorForkSafe testFolderLockRenewed(testFolderLock);
char testFolder[PATH_MAX];

// Serialises the lines of the debug logs, for every monitor (a monitor writes
// from its constructing thread and its own): a member would change the
// layout that every monitor library shares. Made anew in a forked child: a
// thread of the parent may hold it across a write, which waits a second at
// most for another process's rollover.
std::mutex debugLogWriting;
StorForkSafe debugLogWritingRenewed(debugLogWriting);

std::string currentTestFolder()
{
    std::lock_guard<std::mutex> hold(testFolderLock);
    return testFolder;
}

// Creates the file empty when it does not exist; leaves it otherwise.
void createEmpty(const std::string& path)
{
    if (FILE* created = StorOpenFile(path.c_str(), "a", STOR_SHARED_FILE_MODE))
        fclose(created);
}

} // namespace

BaseRaidMonitor::SleepFunction BaseRaidMonitor::setSleepForTest(SleepFunction sleep)
{
    return sleepFunction.exchange(sleep ? sleep : MilliSleep);
}

void BaseRaidMonitor::sleepMillis(long milliSec) { sleepFunction.load()(milliSec); }

std::mutex& BaseRaidMonitor::libraryFolderLockForTest() { return testFolderLock; }

std::string BaseRaidMonitor::setLibraryFolderForTest(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(testFolderLock);
    std::string previous = testFolder;
    const size_t length = folder.size() < sizeof testFolder ? folder.size() : 0;
    std::memcpy(testFolder, folder.data(), length);
    testFolder[length] = '\0';
    return previous;
}

void BaseRaidMonitor::setNRMPath()
{
    // Where several monitor libraries are loaded, the first one loaded
    // serves this name, so its folder is every monitor's.
    nrmPath = currentTestFolder();
    if (nrmPath.empty())
        nrmPath = loadedFolder;
    if (nrmPath.empty())
        nrmPath = "./";
}

void BaseRaidMonitor::setNRMLogPath(std::string path) { nrmLogPath = std::move(path); }

void BaseRaidMonitor::create_directory()
{
    // Made or found, it must be a folder the libraries may write into: one
    // that another user made first, or a link of theirs, is refused (and
    // said once), and the logs go to the library folder.
    StorFolder directory;
    logDirStatus = directory.Make(tarnellLogFolder(nrmPath + "krnalogs").c_str(), STOR_FOLDER_MODE) ? 0 : -1;
}

void BaseRaidMonitor::readConfig()
{
    const std::string path = tarnellFolder(TARNELL_CONFIG_PREFIX, nrmPath) + CONFIG_FILE;
    // A file that is not believed (StorOpenTrustedFd) is ignored and left as
    // it is: the values stay as they were.
    StorFileRefusal refusal = STOR_FILE_UNAVAILABLE;
    FILE* file = StorOpenTrustedFile(path.c_str(), &refusal);
    if (!file) {
        if (refusal != STOR_FILE_UNAVAILABLE)
            return;
        logDebugGroup(NRM_DEBUG_ERRORS,
                      "ERROR: BaseRaidMonitor::readConfig() Config File (%s) not found. Creating an empty file.\n",
                      path.c_str());
        createEmpty(path);
        return;
    }
    fclose(file);

    std::unique_ptr<NLSParser> parser(new NLSParser(path));
    if (!parser) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::readConfig() Cannot create NLSParser.\n");
        return;
    }
    eventQueueSize = strToI32(parser->get("nrm.eventQueueSize").c_str(), 10);
    debugMask = strToI32(parser->get("nrm.debugMask").c_str(), 10);
    osLoggingLevel = strToI32(parser->get("agent.OSLoggingLevel").c_str(), 10);
    const std::string value = parser->get("agent.alarm");
    alarm = value == "on" || value == "On" || value == "ON";
}

void BaseRaidMonitor::setDebugFlag(EnumDebugNRM level)
{
    switch (level) {
    case NRM_DEBUG_LEVEL_ERRORS:
        NRMDebugFlag.store(NRM_DEBUG_ERRORS, std::memory_order_relaxed);
        break;
    case NRM_DEBUG_LEVEL_EVENTS:
        NRMDebugFlag.store(NRM_DEBUG_ERRORS | NRM_DEBUG_EVENTS, std::memory_order_relaxed);
        break;
    case NRM_DEBUG_LEVEL_ALL:
        NRMDebugFlag.store(0xFFFFFF, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void BaseRaidMonitor::logDebugMsg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDebugMsgV(format, args);
    va_end(args);
}

void BaseRaidMonitor::logDebugGroup(int32_t group, const char* format, ...)
{
    if (!nrmDebugOn(group))
        return;
    va_list args;
    va_start(args, format);
    logDebugMsgV(format, args);
    va_end(args);
}

void BaseRaidMonitor::logDebugMsgV(const char* format, va_list args)
{
    // The time as ctime writes it, without its newline.
    char when[STOR_CTIME_SIZE];
    StorCtime(Date::now(), when);
    // A line of at most 1,023 bytes, what it quotes from a controller
    // escaped; one that cannot be put together for want of memory is dropped.
    try {
        StorLogText line;
        line.AddFormat("[%s]  ", when);
        if (format)
            line.AddFormatEscapedV(format, args);
        line.Cut(1023);
        // One write of the whole line; the log is opened again here when it
        // could not be before (refused, or its folder missing).
        std::lock_guard<std::mutex> hold(debugLogWriting);
        if (debugLog)
            debugLog->Append(line.Data(), line.Size());
    } catch (const std::bad_alloc&) {
    }
}
