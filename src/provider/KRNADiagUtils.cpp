// The diagnostics' debug file, fixed keys, lock and sweep.
#include "KRNADiagUtils.h"

#include <cstring>
#include <new>
#include <string>

#include "KRNADiagProviders.h"
#include "KRNALogger.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/TarnellDirs.h"

namespace corvanecimple {

KRNA_DiagUtils* KRNA_DiagUtils::diagutil = nullptr;

namespace {

const char* const DEBUG_FILE = "KRNA_Debug.log";

cimple::Mutex& creationLock()
{
    static cimple::Mutex& mutex = *new cimple::Mutex;
    return mutex;
}

} // namespace

cimple::Mutex& KRNA_DiagUtils::creationLockForTest() { return creationLock(); }

KRNA_DiagUtils::KRNA_DiagUtils() : maxSize(KRNALogger::DEFAULT_MAX_SIZE) {}

void KRNA_DiagUtils::afterForkInChild()
{
    if (diagutil)
        StorForkSafe::Renew(diagutil->mutex);
}

namespace {

// In the core's list of what a fork does, for good: the module is never
// unloaded (-z nodelete). The locks of the object's creation and of the
// runs' maps are made anew in a forked child too: another thread may hold
// them at the fork, the maps' across a sweep of the runs.
StorForkSafe diagnosticsAroundForks(nullptr, nullptr, KRNA_DiagUtils::afterForkInChild);
StorForkSafe diagnosticsCreationRenewed(creationLock());
StorForkSafe mapLockRenewed(KRNA_DiagUtils::mapLock());

} // namespace

KRNA_DiagUtils* KRNA_DiagUtils::getInstance()
{
    cimple::Auto_Mutex lock(creationLock());
    if (!diagutil)
        diagutil = new KRNA_DiagUtils;
    return diagutil;
}

void KRNA_DiagUtils::logMessages(const cimple::String& text)
{
    // A message that cannot be put together for want of memory is dropped
    // as one whose file cannot be written.
    try {
        cimple::Auto_Mutex lock(mutex);
        const std::string dir = KRNALogger::redirectedDirectory();
        const std::string path = (dir.empty() ? std::string(TARNELL_LOG_PREFIX) : dir + "/") + DEBUG_FILE;
        const char* message = text.c_str();
        file.append(path, message, strlen(message), maxSize);
    } catch (const std::bad_alloc&) {
    }
}

void KRNA_DiagUtils::setMaxSize(int maxSizeIN)
{
    cimple::Auto_Mutex lock(mutex);
    maxSize = maxSizeIN;
}

void KRNA_DiagUtils::deleteExpiredInstances()
{
    cimple::Auto_Mutex lock(mapLock());
    for (;;) {
        const cimple::String jobID = KRNA_DiagConcreteJob_Provider::deleteExpiredInstance();
        if (jobID.empty())
            return;
        KRNA_DiagServiceRecord_Provider::deleteExpiredInstance(jobID);
        KRNA_DiagSettingRecord_Provider::deleteExpiredInstance(jobID);
        KRNA_OwningJobElement_Provider::deleteExpiredInstance(jobID);
        KRNA_LogManagesRecord_Provider::deleteExpiredInstance(jobID);
        KRNA_AffectedJobElement_Provider::deleteExpiredInstance(jobID);
        // The job last (see deleteExpiredInstance).
        KRNA_DiagConcreteJob_Provider::removeJob(jobID);
    }
}

int KRNA_DiagUtils::moduleCanUnload()
{
    cimple::Auto_Mutex lock(mapLock());
    deleteExpiredInstances();
    return KRNA_DiagConcreteJob_Provider::_map.size() == 0 ? cimple::UNLOAD_OK : cimple::UNLOAD_NOT_NOW;
}

const char* KRNA_DiagUtils::getSystemCreationClassName() { return "PG_ComputerSystem"; }

const char* KRNA_DiagUtils::getSystemName() { return "localhost"; }

cimple::Mutex& KRNA_DiagUtils::mapLock()
{
    static cimple::Mutex& mutex = *new cimple::Mutex;
    return mutex;
}

void krnaDiagLog(const char* text) { KRNA_DiagUtils::getInstance()->logMessages(text); }

void krnaDiagTrace(const char* prefix, const char* provider, const char* operation)
{
    krnaDiagLog((std::string(prefix) + provider + "::" + operation + "\n").c_str());
}

} // namespace corvanecimple
