#ifndef TARNELLUTILS_H
#define TARNELLUTILS_H

// The family log "TARNELLlog.txt": a plain text file in the current directory
// of the process when the library is loaded, emptied then; or, where the
// build fixes a log folder (TarnellDirs.h), in that folder, which every
// process shares: opened at its first line, never emptied. Each line is the
// time stamp, a blank, the tag of the level and the caller's text, written
// by one write on the file kept open (StorLogFile): never through a link,
// never blocking (a FIFO is refused), never another user's file, and
// emptied only once accepted. When the file cannot be opened, the first
// line of a later second tries again (the cause is said once, StorSayOnce)
// until it can. The log is bounded: a line that would take it past
// STOR_LOG_MAX_SIZE renames it to "TARNELLlog.txt.1" (replacing an older
// one) and starts a new file.

#include <mutex>
#include <string>

#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorForkSafe.h"

class StorLogFile;

// Levels of the family log. The fixed underlying type lets a caller pass a
// value outside the four; such a line gets no tag.
enum LOG_TYPE : int {
    INFORMATION_INFO = 0,
    WARNING_INFO = 1,
    FATAL_INFO = 2,
    DEBUG_INFO = 3
};

class STOR_EXPORT TarnellUtils {
public:
    static const char* const LOG_FILE_NAME;

    // Appends one line and flushes it, opening the log first when it could
    // not be opened before; nothing when logging is off. Lines of concurrent
    // callers do not interleave.
    static void logMessage(LOG_TYPE logType, std::string message);
    // The local time as "month/day/year hour:minute:second " without padding.
    static std::string getCurrentTime();

    // (Re)opens the log as the library load does (in the current directory,
    // emptying it; or, with a folder prefix such as "/var/log/tarnell/",
    // that of a build with that folder fixed), or in the process's own
    // folder once one is named (tarnellSetOwnFolder); closeLog switches
    // logging off. Used by tests and watch_events.
    static void openLog();
    static void openLogIn(const char* pFolderPrefixIN);
    static void closeLog();
    static bool isLogOpen();

    TarnellUtils() = delete;

private:
    // Opened (or pointed at) as the library is loaded, which is never
    // unloaded; left open at the process's end. A plain pointer: the library
    // registers no exit handler.
    static StorLogFile* outFile;
    static std::mutex outFileLock;
    // The lock is made anew in a forked child: a thread of the parent may
    // hold it across a line, which waits a second at most for another
    // process's rollover.
    static StorForkSafe outFileLockRenewed;
    // Logging is on: the log is open or tried again at a later line.
    static bool logWanted;
};

#endif
