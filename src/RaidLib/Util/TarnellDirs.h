#ifndef TARNELLDIRS_H
#define TARNELLDIRS_H

// The folders the libraries write into, fixed at build time by the CMake
// options TARNELL_LOG_DIR, TARNELL_STATE_DIR and TARNELL_CONFIG_DIR (the
// packaged build sets /var/log/tarnell, /var/lib/tarnell and /etc/tarnell).
// Each is a folder with its final '/', or "" where the option is not set: the
// library then writes where it always has (the current directory, the folder
// of the monitor libraries, "logs/krnalogs/" beside the module).
//
//   TARNELL_LOG_PREFIX     every log: the core's debug files, the monitors'
//                          and the module's logs, the diagnostics' log
//   TARNELL_STATE_PREFIX   the monitors' snapshots
//   TARNELL_CONFIG_PREFIX  the monitors' configuration file NRMConfig.conf

#include <string>

#ifndef TARNELL_LOG_PREFIX
#define TARNELL_LOG_PREFIX ""
#endif
#ifndef TARNELL_STATE_PREFIX
#define TARNELL_STATE_PREFIX ""
#endif
#ifndef TARNELL_CONFIG_PREFIX
#define TARNELL_CONFIG_PREFIX ""
#endif

// The folder fixed at build time (one of the prefixes above), else the
// place the caller chooses itself.
inline std::string tarnellFolder(const char* fixed, const std::string& otherwise)
{
    return *fixed ? std::string(fixed) : otherwise;
}

#endif
