#ifndef KRNADIAGUTILS_H
#define KRNADIAGUTILS_H

// The diagnostics' utilities: their own debug file "KRNA_Debug.log" (each
// message written as formed, at once), the fixed system keys of their
// instances, the lock of the jobs, records and associations that the runs
// leave behind, the sweep that removes them after five minutes, and the cap
// on the jobs kept.

#include <cimple/Instance.h>
#include <cimple/Mutex.h>
#include <cimple/Ref.h>
#include <cimple/String.h>

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "KRNALogFile.h"

namespace corvanecimple {

class KRNA_DiagUtils {
public:
    // The one object, made on first use and kept.
    static KRNA_DiagUtils* getInstance();

    // Appends the message as it is (it carries its own line end) to the
    // debug file, in the working directory (the build's log folder where
    // one is fixed, TarnellDirs.h) or in the directory the module's loggers
    // are pointed at (KRNALogger::setLogDirectory). The file is
    // bounded as the module's log is (KRNALogFile): a message that would take
    // it past its maximum size renames it to "KRNA_Debug.log.1". A message
    // that cannot be written is dropped, never written to the standard
    // output, which belongs to the CIM server.
    void logMessages(const cimple::String& text);
    // The debug file's maximum size: KRNALogger::DEFAULT_MAX_SIZE, or what a
    // test sets.
    void setMaxSize(int maxSize);

    // Instances taken out of the maps, destroyed with the holder: made
    // before the map lock is taken, it destroys them after the lock is let
    // go.
    typedef std::vector<cimple::Ref<cimple::Instance>> Removed;
    // Job ids ("KRNA_<count>").
    typedef std::unordered_set<std::string> JobIDs;

    // Removes every job older than its time before removal, with the
    // records and associations that carry its id, into `removed`: one pass
    // over each of the six maps, whatever the number of jobs expired (a few
    // steps per entry kept), under the map lock; none before the first
    // job expires (the earliest expiry of the jobs is kept). The job goes
    // last, so that a sweep that fails on the way (out of memory) leaves no
    // record without its job, which no later sweep would find.
    static void deleteExpiredInstances(Removed& removed);
    // The same, destroying what it removed at once.
    static void deleteExpiredInstances();
    // Takes what carries one of the ids out of the six maps into `removed`,
    // the jobs last; the caller holds the map lock.
    static void removeJobs(const JobIDs& jobIDs, Removed& removed);
    // A job was stored that expires at the time given (microseconds since
    // 1970); the caller holds the map lock.
    static void jobKept(cimple::uint64 expiry);

    // The most jobs the runs keep at once, with their records and
    // associations. A run beyond it is refused, not the oldest job dropped:
    // the CIM job model retains a finished job for its TimeBeforeRemoval
    // (five minutes here), which the job shows its client, and a client of
    // the job-control profile reads the job and its records within it.
    static const size_t DEFAULT_JOB_CAP = 1000;
    static size_t jobCap();
    // Test seam: the cap (0: the default again).
    static void setJobCap(size_t cap);
    // Under the map lock, after a sweep: empty when a new run may keep its
    // job (fewer jobs are kept than the cap); else why it may not, the text
    // of the CIM error, with `say` set when the module's log is to say it:
    // at the first refusal, and again only after the jobs kept have fallen
    // to half the cap, so that a client that keeps the store full makes
    // few lines.
    static std::string runRefusal(bool& say);
    // Says the refusal in the module's log (a warning); without the lock.
    static void logRefusal(const std::string& why);

    // The module's answer to an idle cleanup of any of its MIs:
    // UNLOAD_NOT_NOW while it holds runs' jobs (with their records and
    // associations) that have not expired, which an idle unload would take
    // with the module, else UNLOAD_OK. Asked whichever MI the server cleans
    // up: the providers share one library, and in sfcb one process, of which
    // the server asks only some. It sweeps first (one pass; what it removed
    // is destroyed after the lock is let go).
    static int moduleCanUnload();

    // "PG_ComputerSystem".
    static const char* getSystemCreationClassName();
    // A fixed loopback host name, not the machine's.
    static const char* getSystemName();

    // The module-wide lock of the six maps of the runs, the job counter and
    // the refusals' state, held by every read of, addition to and sweep of
    // them.
    static cimple::Mutex& mapLock();
    // The lock of the one object's creation, for a test that holds it while
    // another thread forks.
    static cimple::Mutex& creationLockForTest();

    static KRNA_DiagUtils* diagutil;

    // Makes the debug file's mutex anew in a forked child: a thread of the
    // parent may hold it across a message, which waits a second at most for
    // another process's rollover.
    static void afterForkInChild();

private:
    KRNA_DiagUtils();

    cimple::Mutex mutex;
    KRNALogFile file;
    int maxSize;
};

// Shorthand: one message to the debug file.
void krnaDiagLog(const char* text);
// "<prefix><provider>::<operation>\n", as the diagnostics providers trace.
void krnaDiagTrace(const char* prefix, const char* provider, const char* operation);

} // namespace corvanecimple

#endif
