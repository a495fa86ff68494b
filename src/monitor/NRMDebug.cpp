/*
 * Holds the process-wide debug mask and opens a monitor's log, giving null instead of an exception
 * when memory runs out.
 */
#include "monitor/NRMDebug.h"

#include <new>

#include "RaidLib/Util/StorLogFile.h"

// Zero at load: constant-initialized, no constructor runs.
std::atomic<int32_t> NRMDebugFlag{0};

StorLogFile* nrmOpenLog(const std::string& path)
{
    StorLogFile* log = new (std::nothrow) StorLogFile;
    if (!log)
        return nullptr;
    try {
        log->OpenRolling(path.c_str());
    } catch (const std::bad_alloc&) {
        delete log;
        return nullptr;
    }
    return log;
}
