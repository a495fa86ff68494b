#ifndef KRNADIAGUTILS_H
#define KRNADIAGUTILS_H

// The diagnostics' utilities: their own debug file "KRNA_Debug.log" (each
// message written as formed, at once), the fixed system keys of their
// instances, the lock of the jobs, records and associations that the runs
// leave behind, and the sweep that removes them after five minutes.

#include <cimple/Mutex.h>
#include <cimple/String.h>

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

    // Removes every job older than its time before removal, each with the
    // records and associations that carry its id.
    static void deleteExpiredInstances();

    // The module's answer to an idle cleanup of any of its MIs:
    // UNLOAD_NOT_NOW while it holds runs' jobs (with their records and
    // associations) that have not expired, which an idle unload would take
    // with the module, else UNLOAD_OK. Asked whichever MI the server cleans
    // up: the providers share one library, and in sfcb one process, of which
    // the server asks only some.
    static int moduleCanUnload();

    // "PG_ComputerSystem".
    static const char* getSystemCreationClassName();
    // A fixed loopback host name, not the machine's.
    static const char* getSystemName();

    // The module-wide lock of the six maps of the runs and the job counter,
    // held by every read of, addition to and sweep of them.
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
