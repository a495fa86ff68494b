/*
 * Makes, tracks and deletes the configuration trees of one controller family. newSystem() puts a
 * fresh tree in sys and remembers the one before it; buildOwnedSystem() lists and fills it, and
 * buildEnded() then retires the remembered tree or puts it back. getNewSystem(), pollFrom() and
 * releaseSystem() pass trees between a monitor and the library's snapshots. The poll clocks are
 * static, so library objects share them.
 */
#include "RaidLib/TarnellLib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorDebug.h"
#include "RaidModel/Implementation/Tarnell/TarnellAdapter.h"
#include "RaidModel/Implementation/Tarnell/TarnellEvents.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"

uint32_t TarnellLib::pollingRate = 15;
uint32_t TarnellLib::configChangePollingRate = 5;
// Zero means that the clock has not started; the constructor sets only clocks that are still 0.
uint32_t TarnellLib::lastMainThreadTimeCall = 0;
uint32_t TarnellLib::lastConfigChangeTimeCall = 0;
uint32_t TarnellLib::lastConfigChangeTime = 0;

namespace {

// The operations a client may ask supportsMethod about.
const char* const SUPPORTED_METHODS[] = {
    "getControllerCount",      "getControllerLog",    "setLogicalDriveCache",     "startTask",
    "setPhysicalDriveCache",   "synchronizeLogicalDrive", "getTasks",             "setDeviceState",
    "createLogicalDrive",      "identifyDevice",      "deleteLogicalDrive",       "initializeLogicalDrive",
    "getEvents",               "setStripeSize",       "increaseLogicalDriveSize", "modifyLogicalDrive",
    "setLogicalDriveState",    "createGlobalSpare",   "deleteSpare",              "syncRescan",
    "scsiPassThruCommand",     "downHardDrive",       "setCopyBack",              "clearControllerLog",
    "unblockLogicalDrive",     "setAdapterReadCache", "getSystem",
};

} // namespace

TarnellLib::TarnellLib()
    : StorLibPlugin(STORLIB_TARNELL), sys(nullptr), currentSys(nullptr), oldSys(nullptr), newSys(nullptr),
      replacedSys(nullptr)
{
    StorDebugTracer tracer(STORLIB_TARNELL, STOR_DEBUG_TRACE_IMPL_CONSTRUCT, "TarnellLib::TarnellLib()");
    // If push_back throws, ~TarnellLib does not run, so the unique_ptr must hold the system until
    // the list has its entry.
    std::unique_ptr<TarnellSystem> empty(new TarnellSystem);
    ownedSystems.push_back(OwnedSystem{empty.get(), false});
    sys = empty.release();
    const uint32_t now = Date().getTime();
    // Inside the trace scope, as in the poll.
    std::lock_guard<std::mutex> hold(TarnellEvents::pollLock());
    // A later library object must not disturb running clocks: if the first one stored 1000, a
    // second one made at 1600 leaves 1000 in place.
    if (lastMainThreadTimeCall == 0)
        lastMainThreadTimeCall = now;
    if (lastConfigChangeTimeCall == 0)
        lastConfigChangeTimeCall = now;
    if (lastConfigChangeTime == 0)
        lastConfigChangeTime = now;
}

// Only the systems of the owned list are deleted; sys may be the counted
// current system, which the base releases.
TarnellLib::~TarnellLib()
{
    for (const OwnedSystem& owned : ownedSystems)
        deleteSystem(owned.system);
    ownedSystems.clear();
    sys = currentSys = oldSys = newSys = replacedSys = nullptr;
    StorDebugTracer tracer(STORLIB_TARNELL, STOR_DEBUG_TRACE_IMPL_CONSTRUCT, "TarnellLib::~TarnellLib()");
}

// The system that sys named is kept until the new one is built, so that a
// build that fails can give sys back to it (buildEnded).
System* TarnellLib::newSystem()
{
    TarnellSystem* system = new (std::nothrow) TarnellSystem;
    if (!system)
        return nullptr;
    // Only one replaced system is remembered; another newSystem() before buildEnded() overwrites
    // it.
    replacedSys = sys;
    sys = system;
    return system;
}

void TarnellLib::buildEnded(TarnellSystem* system, bool built)
{
    // When sys has moved on, replacedSys belongs to a later build and must stay untouched.
    if (!system || system != sys)
        return;
    TarnellSystem* replaced = replacedSys;
    // Cleared before retire(), which spares any system that a member still names.
    replacedSys = nullptr;
    if (built)
        retire(replaced);
    else
        sys = replaced;
}

bool TarnellLib::supportsMethod(const char* method)
{
    if (!method)
        return false;
    for (const char* name : SUPPORTED_METHODS) {
        if (std::strcmp(name, method) == 0)
            return true;
    }
    return false;
}

RaidObject* TarnellLib::getCurrentObject(Addr& ldAddr) { return currentSys ? currentSys->findObject(ldAddr) : nullptr; }

RaidObject* TarnellLib::getOldObject(Addr& addr) { return oldSys ? oldSys->findObject(addr) : nullptr; }

TarnellSystem* TarnellLib::getNewSystem()
{
    TarnellSystem* system = buildOwnedSystem(true);
    if (!system)
        return nullptr;
    TarnellSystem* previous = newSys;
    newSys = system;
    if (!currentSys)
        currentSys = system;
    // A system still marked as handed out survives this, so a monitor may hold several at once.
    retire(previous);
    return newSys;
}

void TarnellLib::pollFrom(System* system)
{
    auto owned = ownedEntry(system);
    if (!system || owned == ownedSystems.end() || !owned->handedOut || system == currentSys)
        return;
    // currentSys must change first, or retire() would find the dropped snapshot still named and
    // keep it.
    TarnellSystem* dropped = currentSys;
    currentSys = static_cast<TarnellSystem*>(system);
    retire(dropped);
}

void TarnellLib::releaseSystem(System* system)
{
    auto owned = ownedEntry(system);
    if (!system || owned == ownedSystems.end() || !owned->handedOut)
        return;
    // The mark and newSys both have to go before retire() can delete anything. If sys still names
    // the system, it stays until a later successful build replaces it.
    owned->handedOut = false;
    if (newSys == system)
        newSys = nullptr;
    retire(system);
}

uint8_t TarnellLib::getLDMProgressType(Addr& addrIN)
{
    if (!currentSys)
        currentSys = buildOwnedSystem(false);
    if (!currentSys)
        return 0;
    RaidObject* object = currentSys->findObject(addrIN);
    if (!object || !object->isInstanceOf("TarnellAdapter"))
        return 0;
    _REBUILD_STATUS status;
    std::memset(&status, 0, sizeof status);
    // A failed read gives the same 0 as a status whose ucLdmOption is 0, so callers cannot tell
    // them apart.
    if (static_cast<TarnellAdapter*>(object)->returnProgress(status) != Ret(0))
        return 0;
    return status.ucLdmOption;
}

void TarnellLib::SetNRMStartTime(time_t nrmStartTime)
{
    std::lock_guard<std::mutex> hold(TarnellEvents::pollLock());
    TarnellEvents::SetNRMTime(static_cast<long>(nrmStartTime));
}

// Neither the owned list nor the members are updated here; the callers see to those themselves.
void TarnellLib::deleteSystem(System* system)
{
    if (!system)
        return;
    system->deleteAllChildren();
    delete system;
}

void TarnellLib::resetPollClocksForTest()
{
    lastMainThreadTimeCall = 0;
    lastConfigChangeTimeCall = 0;
    lastConfigChangeTime = 0;
}

TarnellSystem* TarnellLib::buildOwnedSystem(bool handedOut)
{
    TarnellSystem* system = nullptr;
    try {
        // Room first: once made, the system is kept without another allocation.
        ownedSystems.reserve(ownedSystems.size() + 1);
        system = static_cast<TarnellSystem*>(newSystem());
        if (!system)
            return nullptr;
        // Listed before the build, so that it is the last entry if memory runs out and pop_back()
        // removes the right one.
        ownedSystems.push_back(OwnedSystem{system, handedOut});
        Ret ret;
        // Only a lack of memory counts as failure here: ret is not examined, so a system is
        // returned whatever result the build left in it.
        system->buildChildren(this, ret);
        return system;
    } catch (const std::bad_alloc&) {
        // The build has given sys back already; the half-built system goes
        // with whatever it holds.
        if (system) {
            ownedSystems.pop_back();
            deleteSystem(system);
        }
        return nullptr;
    }
}

// Compares pointers without following them, so null or an unknown system is fine. The iterator
// holds only until the list next changes.
std::vector<TarnellLib::OwnedSystem>::iterator TarnellLib::ownedEntry(const System* system)
{
    return std::find_if(ownedSystems.begin(), ownedSystems.end(),
                        [system](const OwnedSystem& o) { return o.system == system; });
}

// Must cover every member that can point to a system; one left out would let retire() delete a
// system still in use.
bool TarnellLib::isNamed(const System* system) const
{
    return system == sys || system == currentSys || system == oldSys || system == newSys || system == replacedSys;
}

void TarnellLib::retire(System* system)
{
    if (!system || isNamed(system))
        return;
    auto owned = ownedEntry(system);
    // A system that a caller got straight from newSystem() has no entry, so it is left to that
    // caller. A listed one that is both sys and currentSys outlives the loss of either name and
    // goes with the second.
    if (owned == ownedSystems.end() || owned->handedOut)
        return;
    ownedSystems.erase(owned);
    deleteSystem(system);
}

namespace tarnellSDK {

StorLibSDK::StorLibSDK() : pLibHandle(new TarnellLib) {}

StorLibSDK::~StorLibSDK()
{
    // The destructors are virtual, so deleting through StorLib* runs ~TarnellLib, which also
    // deletes systems still handed out.
    if (pLibHandle)
        delete pLibHandle;
}

} // namespace tarnellSDK
