// The diagnostics' debug file, fixed keys, lock and sweep.
#include "KRNADiagUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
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

KRNALogger& diagnosticsLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// Made at load (its fork entry below) in a place of its own, where an
// allocation that failed would end the process; never destroyed.
cimple::Mutex& creationLock()
{
    alignas(cimple::Mutex) static unsigned char storage[sizeof(cimple::Mutex)];
    static cimple::Mutex& mutex = *new (storage) cimple::Mutex;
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

namespace {

// No job expires before this (microseconds since 1970): the earliest expiry
// of the jobs kept, or earlier when jobs went otherwise than by a sweep.
// Under the map lock.
cimple::uint64 firstExpiry = 0;

} // namespace

void KRNA_DiagUtils::jobKept(cimple::uint64 expiry) { firstExpiry = std::min(firstExpiry, expiry); }

void KRNA_DiagUtils::deleteExpiredInstances(Removed& removed)
{
    cimple::Auto_Mutex lock(mapLock());
    KRNA_DiagConcreteJob_Provider::traceDelete();
    const cimple::uint64 now = cimple::Datetime::now().usec();
    if (now < firstExpiry)
        return;
    const cimple::Instance_Map<cimple::KRNA_DiagConcreteJob>& jobs = KRNA_DiagConcreteJob_Provider::_map;
    JobIDs expired;
    cimple::uint64 next = ~cimple::uint64(0);
    for (size_t i = 0; i < jobs.size(); i++) {
        const cimple::uint64 expiry = KRNA_DiagConcreteJob_Provider::expiresAt(jobs[i]);
        if (now >= expiry)
            expired.insert(jobs[i]->InstanceID.value.str());
        else
            next = std::min(next, expiry);
    }
    if (expired.empty()) {
        firstExpiry = next;
        return;
    }
    // One line of each class that writes one, whatever the number of jobs.
    KRNA_DiagSettingRecord_Provider::traceDelete();
    KRNA_OwningJobElement_Provider::traceDelete();
    KRNA_LogManagesRecord_Provider::traceDelete();
    KRNA_AffectedJobElement_Provider::traceDelete();
    removeJobs(expired, removed);
    firstExpiry = next;
}

void KRNA_DiagUtils::deleteExpiredInstances()
{
    Removed removed;
    deleteExpiredInstances(removed);
}

void KRNA_DiagUtils::removeJobs(const JobIDs& jobIDs, Removed& removed)
{
    cimple::Auto_Mutex lock(mapLock());
    KRNA_DiagServiceRecord_Provider::removeJobs(jobIDs, removed);
    KRNA_DiagSettingRecord_Provider::removeJobs(jobIDs, removed);
    KRNA_OwningJobElement_Provider::removeJobs(jobIDs, removed);
    KRNA_LogManagesRecord_Provider::removeJobs(jobIDs, removed);
    KRNA_AffectedJobElement_Provider::removeJobs(jobIDs, removed);
    KRNA_DiagConcreteJob_Provider::removeJobs(jobIDs, removed);
}

namespace {

std::atomic<size_t> jobCapSet(KRNA_DiagUtils::DEFAULT_JOB_CAP);
// Whether the last refusal was said and the jobs kept have not fallen to
// half the cap since; under the map lock.
bool refusalSaid = false;

} // namespace

size_t KRNA_DiagUtils::jobCap() { return jobCapSet.load(); }

void KRNA_DiagUtils::setJobCap(size_t cap) { jobCapSet = cap ? cap : DEFAULT_JOB_CAP; }

std::string KRNA_DiagUtils::runRefusal(bool& say)
{
    cimple::Auto_Mutex lock(mapLock());
    say = false;
    const cimple::Instance_Map<cimple::KRNA_DiagConcreteJob>& jobs = KRNA_DiagConcreteJob_Provider::_map;
    const size_t cap = jobCap();
    if (jobs.size() < cap) {
        if (jobs.size() <= cap / 2)
            refusalSaid = false;
        return std::string();
    }
    // When the oldest job goes, in whole seconds from now.
    const cimple::uint64 now = cimple::Datetime::now().usec();
    cimple::uint64 first = ~cimple::uint64(0);
    for (size_t i = 0; i < jobs.size(); i++)
        first = std::min(first, KRNA_DiagConcreteJob_Provider::expiresAt(jobs[i]));
    const cimple::uint64 wait = first > now ? (first - now + cimple::Datetime::SEC - 1) / cimple::Datetime::SEC : 0;
    char why[200];
    snprintf(why, sizeof why,
             "RunKRNADiagnostic refused: %zu diagnostic jobs are kept, the most the module keeps (each five "
             "minutes after its run); the oldest goes in %llu s",
             jobs.size(), static_cast<unsigned long long>(wait));
    say = !refusalSaid;
    refusalSaid = true;
    return why;
}

void KRNA_DiagUtils::logRefusal(const std::string& why)
{
    diagnosticsLogger.warn("%s; runs are refused until jobs expire (said again once the jobs kept have fallen to %zu)",
                           why.c_str(), jobCap() / 2);
}

int KRNA_DiagUtils::moduleCanUnload()
{
    Removed removed;
    cimple::Auto_Mutex lock(mapLock());
    deleteExpiredInstances(removed);
    return KRNA_DiagConcreteJob_Provider::_map.size() == 0 ? cimple::UNLOAD_OK : cimple::UNLOAD_NOT_NOW;
}

const char* KRNA_DiagUtils::getSystemCreationClassName() { return "PG_ComputerSystem"; }

const char* KRNA_DiagUtils::getSystemName() { return "localhost"; }

// As creationLock.
cimple::Mutex& KRNA_DiagUtils::mapLock()
{
    alignas(cimple::Mutex) static unsigned char storage[sizeof(cimple::Mutex)];
    static cimple::Mutex& mutex = *new (storage) cimple::Mutex;
    return mutex;
}

void krnaDiagLog(const char* text) { KRNA_DiagUtils::getInstance()->logMessages(text); }

void krnaDiagTrace(const char* prefix, const char* provider, const char* operation)
{
    krnaDiagLog((std::string(prefix) + provider + "::" + operation + "\n").c_str());
}

} // namespace corvanecimple

// Test seam of the module as a CIM server loads it: the most jobs the runs
// keep (0: the default).
extern "C" CIMPLE_EXPORT void krnaSetDiagnosticJobCap(unsigned cap) { corvanecimple::KRNA_DiagUtils::setJobCap(cap); }
