#ifndef TARNELLDIRS_H
#define TARNELLDIRS_H

// The folders the libraries write into, fixed at build time by the CMake
// options TARNELL_LOG_DIR, TARNELL_STATE_DIR, TARNELL_CONFIG_DIR and
// TARNELL_RUN_DIR (the packaged build sets /var/log/tarnell,
// /var/lib/tarnell, /etc/tarnell and /run/tarnell). Each is a folder with its
// final '/', or "" where the option is not set: the library then writes
// in its own places (the current directory, the folder of the monitor
// libraries, "logs/krnalogs/" beside the module, and / for the record
// queues and the lock files).
//
//   TARNELL_LOG_PREFIX     every log: the core's debug files, the monitors'
//                          and the module's logs, the diagnostics' log
//   TARNELL_STATE_PREFIX   the monitors' snapshots
//   TARNELL_CONFIG_PREFIX  the monitors' configuration file NRMConfig.conf
//   TARNELL_RUN_PREFIX     the record queues and the inter-process locks'
//                          files, which root's processes share; a folder of
//                          root's alone, emptied at each boot and made again
//                          by the libraries when missing

#include <cstring>
#include <string>

#include "RaidLib/Util/StorExport.h"

#include "RaidLib/Util/StorOS.h"

#ifndef TARNELL_LOG_PREFIX
#define TARNELL_LOG_PREFIX ""
#endif
#ifndef TARNELL_STATE_PREFIX
#define TARNELL_STATE_PREFIX ""
#endif
#ifndef TARNELL_CONFIG_PREFIX
#define TARNELL_CONFIG_PREFIX ""
#endif
#ifndef TARNELL_RUN_PREFIX
#define TARNELL_RUN_PREFIX ""
#endif

// The folder fixed at build time (one of the prefixes above), else the
// place the caller chooses itself.
inline std::string tarnellFolder(const char* fixed, const std::string& otherwise)
{
    return *fixed ? std::string(fixed) : otherwise;
}

// A folder of the process's own in place of the log and state folders,
// fixed or not: a program whose controllers and clock are simulated
// (watch_events) names it before it makes a library object, so that its
// lines and snapshots never go into the logs and snapshots that real
// processes share. The configuration and run folders stay as they are. A
// path with its final '/', or "" for none (the default); set before the
// process starts a thread of the libraries. False for a path that does not
// end in '/' or is too long.
STOR_EXPORT bool tarnellSetOwnFolder(const char* folder);
// The folder named there, or "".
STOR_EXPORT const char* tarnellOwnFolder();

// The folder of the logs and that of the monitors' snapshots: the
// process's own, else the one fixed at build time, else the caller's.
inline std::string tarnellLogFolder(const std::string& otherwise)
{
    return *tarnellOwnFolder() ? std::string(tarnellOwnFolder()) : tarnellFolder(TARNELL_LOG_PREFIX, otherwise);
}
inline std::string tarnellStateFolder(const std::string& otherwise)
{
    return *tarnellOwnFolder() ? std::string(tarnellOwnFolder()) : tarnellFolder(TARNELL_STATE_PREFIX, otherwise);
}

// Before a file is made in the run folder (a path that begins with
// TARNELL_RUN_PREFIX): the folder made again when a boot emptied /run, root's
// with mode 0755 whatever the umask, and checked as every folder is
// (StorFolder::Make). Nothing for any other path.
inline void tarnellMakeRunFolderFor(const char* path)
{
    if (!*TARNELL_RUN_PREFIX || strncmp(path, TARNELL_RUN_PREFIX, strlen(TARNELL_RUN_PREFIX)) != 0)
        return;
    StorFolder folder;
    folder.Make(TARNELL_RUN_PREFIX, STOR_FOLDER_MODE);
}

#endif
