/*
 * Builds and takes down the state the family monitors share, and supplies their common operations:
 * pairing drives between two configurations, filtering spurious ids, claiming the poll loop and
 * handing out events. Both constructors end in construct(), where each step feeds later ones: the
 * library path leads to the log folder, the open log takes the error lines, and the configuration
 * gives the queue size and debug mask. Afterwards poll() puts events in a collection, and
 * getEvents() moves records from eventQueue to the caller. The base versions of the family hooks
 * do nothing, so a family overrides those it needs.
 */
#include "monitor/BaseRaidMonitor.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/TarnellDirs.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/HardDrive.h"
#include "RaidModel/Interface/LogicalDrive.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMEventCollection.h"
#include "monitor/NRMProgress.h"

namespace {

const char* const CATALOGUE_FILE = "RaidNLS.properties";
// Ends with a slash because file names are appended to the folder directly; with nrmPath "./" the
// folder becomes "./krnalogs/".
const char* const LOG_SUBDIRECTORY = "krnalogs/";

// Takes name by value so that a given name is moved through without a copy. The fallback must not
// be null, since an empty name builds a string from it.
std::string orDefault(std::string name, const char* fallback)
{
    return name.empty() ? std::string(fallback) : std::move(name);
}

} // namespace

BaseRaidMonitor::BaseRaidMonitor(StorLibPlugin* storLibIN, std::string debugLogName, std::string eventsLogName,
                                 std::string snapshotFileName, std::string logDir)
{
    // Set before construct(), which tests the handle and logs an error when it is null;
    // construction still goes on.
    storLib = storLibIN;
    construct(std::move(debugLogName), std::move(eventsLogName), std::move(snapshotFileName), &logDir);
}

BaseRaidMonitor::BaseRaidMonitor(StorLibPlugin* storLibIN, std::string debugLogName, std::string eventsLogName,
                                 std::string snapshotFileName)
{
    storLib = storLibIN;
    construct(std::move(debugLogName), std::move(eventsLogName), std::move(snapshotFileName), nullptr);
}

// Runs inside the constructor body, so logDir need only stay valid for this call. The names are
// taken by value and moved into the paths built from them.
void BaseRaidMonitor::construct(std::string debugLogName, std::string eventsLogName, std::string snapshotFileName,
                                const std::string* logDir)
{
    // Must come first: the log folder, the catalogue path and the snapshot path below are all
    // built from nrmPath.
    setNRMPath();
    std::string logDirectory;
    if (logDir) {
        setNRMLogPath(*logDir);
        logDirectory = nrmLogPath;
    } else {
        // Assume failure first; only a 0 left by create_directory() selects the subdirectory, and
        // any other status falls back to nrmPath itself.
        logDirStatus = -1;
        create_directory();
        logDirectory = tarnellLogFolder(logDirStatus == 0 ? nrmPath + LOG_SUBDIRECTORY : nrmPath);
    }

    debugLogPath = logDirectory + orDefault(std::move(debugLogName), "NRMDebug.log");
    debugLog = nrmOpenLog(debugLogPath);

    // Under the mask an earlier monitor left: none while no monitor has set it.
    if (!storLib)
        logDebugGroup(NRM_DEBUG_ERRORS,
                      "ERROR: BaseRaidMonitor::BaseRaidMonitor Error constructing. StorLibPlugin handle is NULL!!!\n");
    // Turns error lines on for the catalogue check and readConfig(), as the configured level is
    // not known yet.
    setDebugFlag(NRM_DEBUG_LEVEL_ERRORS);

    // A catalogue that is not believed (StorOpenTrustedFd) is not used and
    // not replaced: lookups answer "" as without one. A missing one is made
    // empty where the monitor keeps its configuration beside it; where the
    // build fixes the configuration's folder, the library folder is the
    // packages' (under /usr), which nothing writes at run time.
    const std::string cataloguePath = nrmPath + CATALOGUE_FILE;
    // Only STOR_FILE_UNAVAILABLE leads to the missing-file branches; any other refusal passes
    // through both, leaving the file untouched.
    StorFileRefusal refusal = STOR_FILE_UNAVAILABLE;
    // Opened only to learn whether it can be used, and closed at once; the parser is given the
    // path, not this handle.
    if (FILE* existing = StorOpenTrustedFile(cataloguePath.c_str(), &refusal)) {
        fclose(existing);
    } else if (refusal == STOR_FILE_UNAVAILABLE && *TARNELL_CONFIG_PREFIX) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::BaseRaidMonitor() NLS File (%s) not found.\n",
                      cataloguePath.c_str());
    } else if (refusal == STOR_FILE_UNAVAILABLE) {
        logDebugGroup(NRM_DEBUG_ERRORS,
                      "ERROR: BaseRaidMonitor::BaseRaidMonitor() NLS File (%s) not found. Creating an empty file.\n",
                      cataloguePath.c_str());
        if (FILE* created = StorOpenFile(cataloguePath.c_str(), "a", STOR_SHARED_FILE_MODE))
            fclose(created);
    }
    catalogue.resetParser(cataloguePath);

    // Has to precede the queue, which is made with the eventQueueSize read here, and the final
    // setDebugFlag(), which uses debugMask.
    readConfig();

    // All three or none: a monitor that cannot be made leaves nothing behind.
    std::unique_ptr<NRMEventCollection> queue(new NRMEventCollection(
        logDirectory + orDefault(std::move(eventsLogName), "NRMEvents.log"), eventQueueSize, NRM_EVENT_TASK_RUNNING));
    // The state folder fixed at build time is made again when it is missing,
    // as the log folder is; the library folder is not, nor a process's own
    // folder (tarnellSetOwnFolder), which its program made.
    std::unique_ptr<NRMConfigBuilder> builder(new NRMConfigBuilder(
        tarnellStateFolder(nrmPath) + orDefault(std::move(snapshotFileName), "NRMConfig.xml"),
        *TARNELL_STATE_PREFIX != '\0' && !*tarnellOwnFolder()));
    // If this allocation throws, the two unique_ptrs still own the queue and the builder and free
    // them, because a constructor that throws never reaches its destructor. The releases below
    // cannot throw, so ownership passes to the members only once all three objects exist.
    progress = new NRMProgressCollection();
    eventQueue = queue.release();
    configBuilder = builder.release();

    // Replaces the temporary errors level. A configured value other than 0, 1 or 2 changes
    // nothing, so the errors level then stays.
    setDebugFlag(static_cast<EnumDebugNRM>(debugMask));

    pollSeconds = 5;
    running = false;
    // isStopped() thus answers true for a monitor whose poll loop has not begun.
    stopped = true;
    startTime = Date::now();
    unsupportedDrivesTimer = {UNSUPPORTED_DRIVES_INTERVAL, ReportTimer::NOT_FIRED};
    criticalLogicalDrivesTimer = {CRITICAL_LOGICAL_DRIVES_INTERVAL, ReportTimer::NOT_FIRED};
    sasDriveMapTimer = {SAS_DRIVE_MAP_INTERVAL, ReportTimer::NOT_FIRED};
    badStripeTimer = {BAD_STRIPE_INTERVAL, ReportTimer::NOT_FIRED};
    firstRefresh = true;
    vendorCheck = true;
}

// Frees the objects made by construct() but not storLib, which belongs to the caller. A debugLog
// that is null needs no test, as deleting null does nothing.
BaseRaidMonitor::~BaseRaidMonitor()
{
    delete eventQueue;
    eventQueue = nullptr;
    delete configBuilder;
    configBuilder = nullptr;
    delete progress;
    progress = nullptr;
    delete debugLog;
    debugLog = nullptr;
}

int BaseRaidMonitor::compareRelativeChanges(Adapter*, Adapter*) { return 0; }

int BaseRaidMonitor::compareRelativeChanges(HardDrive*, HardDrive*) { return 0; }

int BaseRaidMonitor::compareRelativeChanges(LogicalDrive*, LogicalDrive*) { return 0; }

void BaseRaidMonitor::setProgress() {}

std::string BaseRaidMonitor::getLogicalName(LogicalDrive*) { return std::string(); }

// Combines the adapter id of the adapter searched with the channel and device id of the drive, so
// a drive from an older image is found even when the adapter's id has changed. For example, a
// drive at channel 1, device 4 of old adapter 0, sought in new adapter 2, is looked up as adapter
// 2, channel 1, device 4.
RaidObject* BaseRaidMonitor::findPD(HardDrive* hardDrive, Adapter* adapter)
{
    if (!adapter) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::findPD adapter is NULL!!!\n");
        return nullptr;
    }
    if (!hardDrive) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::findPD hardDrive is NULL!!!\n");
        return nullptr;
    }
    Channel* channel = hardDrive->getChannel();
    return adapter->getObject(adapter->getAdapterID(), STORID_UNDEFINED, STORID_UNDEFINED,
                              channel ? channel->getChannelID() : STORID_UNDEFINED, hardDrive->getDeviceID());
}

RaidObject* BaseRaidMonitor::findLD(LogicalDrive* logicalDrive, Adapter* adapter)
{
    if (!adapter) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::findLD adapter is NULL!!!\n");
        return nullptr;
    }
    if (!logicalDrive) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::findLD logicalDrive is NULL!!!\n");
        return nullptr;
    }
    // The adapter's own logical drives: the model's lookup by address would
    // walk the whole configuration for each drive, which makes a comparison
    // of many adapters quadratic, and could answer with a drive of another
    // adapter of the same id.
    const STORID_T id = logicalDrive->getLogicalDriveID();
    std::vector<RaidObject*> drives;
    adapter->getChildren(drives, "LogicalDrive", true, false);
    for (RaidObject* drive : drives) {
        // The cast relies on the class name given to getChildren(). A drive without an owner
        // cannot be matched and is passed over.
        const Adapter* owner = static_cast<LogicalDrive*>(drive)->getAdapter();
        if (drive->getLogicalDriveID() == id && owner && owner->getAdapterID() == adapter->getAdapterID())
            return drive;
    }
    return nullptr;
}

bool BaseRaidMonitor::isValidLogicalDrive(Adapter* adapter, LogicalDrive* logicalDrive)
{
    if (!adapter || !logicalDrive) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::isValidLogicalDrive object is NULL!!!\n");
        return false;
    }
    const uint32_t id = logicalDrive->getLogicalDriveID();
    // The limit itself is accepted: with a limit of 64, id 64 passes and 65 is discarded.
    if (id <= static_cast<uint32_t>(adapter->getLimit(MAX_LOGICAL_DRIVES)))
        return true;
    logDebugGroup(NRM_DEBUG_TRACE, "       Discarding logical drive as spurious (&ecIN, LD: %d) State = %d.\n",
                  static_cast<int>(id), static_cast<int>(logicalDrive->getState()));
    return false;
}

bool BaseRaidMonitor::isValidPhysicalDrive(Adapter* adapter, HardDrive* hardDrive)
{
    if (!adapter || !hardDrive) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::isValidPhysicalDrive object is NULL!!!\n");
        return false;
    }
    const uint32_t id = hardDrive->getDeviceID();
    // Compares all 16 low bits, not just the lowest byte: 0x100FF is discarded because its low
    // half is 0x00FF, while 0x01FF passes.
    if ((id & 0xFFFF) != 0xFF)
        return true;
    logDebugGroup(NRM_DEBUG_TRACE, "       Discarding physical drive as spurious (&ecIN, PD: %d) State = %d.\n",
                  static_cast<int>(id), static_cast<int>(hardDrive->getState()));
    return false;
}

bool BaseRaidMonitor::claimStart(int32_t group, const char* alreadyRunning)
{
    // The exchange sets the flag and reads its old value in one atomic step, so when two threads
    // call start() together only one sees false and gets the loop. A separate test and set would
    // let both in.
    if (running.exchange(true)) {
        // Passed as an argument rather than as the format, so a percent sign in the text is
        // printed as it stands.
        logDebugGroup(group, "%s", alreadyRunning);
        return false;
    }
    if (startTime == 0)
        startTime = Date::now();
    return true;
}

// The count may be out of date at once, since the monitor thread can queue more; rely on what
// getEvents() returns for the number taken.
int BaseRaidMonitor::getNumberOfEvents() { return eventQueue ? eventQueue->getNumberOfEvents() : 0; }

int BaseRaidMonitor::getEvents(NRMEvent* events, int max)
{
    // Checked before the queue is touched, because events taken out with nowhere to put them would
    // be lost.
    if (!events || !eventQueue || max <= 0)
        return 0;
    std::vector<NRMEvent> taken = eventQueue->getEvents(max);
    int moved = 0;
    for (NRMEvent& event : taken) {
        // Keeps writes within the caller's array, whatever number of records the queue hands back.
        if (moved >= max)
            break;
        events[moved++] = std::move(event);
    }
    return moved;
}

bool BaseRaidMonitor::isStopped() { return stopped.load(); }

// Runs a full pass in the calling thread and gives poll() the caller's collection instead of
// eventQueue.
int BaseRaidMonitor::getCurrentEvents(NRMEventCollection& events) { return poll(CHECK_CONFIG, events); }

std::vector<NRMEvent> BaseRaidMonitor::getEvents(int n)
{
    if (!eventQueue)
        return std::vector<NRMEvent>();
    // Zero is the request for everything; a negative n goes to the queue unchanged, unlike in the
    // array overload, which refuses it.
    return n != 0 ? eventQueue->getEvents(n) : eventQueue->getAllEvents();
}

bool BaseRaidMonitor::setEventTypeLevel(EnumEventType level)
{
    if (!eventQueue) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::setEventTypeLevel() EventCollection is NULL!!\n");
        return false;
    }
    return eventQueue->setEventTypeLevel(level);
}

EnumEventType BaseRaidMonitor::getEventTypeLevel()
{
    if (!eventQueue) {
        logDebugGroup(NRM_DEBUG_ERRORS, "ERROR: BaseRaidMonitor::getEventTypeLevel() EventCollection is NULL!!\n");
        // A caller cannot tell this answer from a queue really set to that level; only the error
        // line shows the difference.
        return NRM_EVENT_TASK;
    }
    return eventQueue->getEventTypeLevel();
}
