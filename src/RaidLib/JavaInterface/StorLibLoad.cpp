// Load and unload hooks of the core library: the process-wide mutex that
// guards the debug-log table is set at load and never destroyed; the debug
// state of the Tarnell type exists from load on. The library is never
// unloaded (-z nodelete), and at the process's end it runs nothing: what it
// holds goes with the process. my_fini, for a host that calls it, cleans the
// debug state up and deletes the Java storage bridge's library.

#include "RaidLib/JavaInterface/StorDataProc.h"

#include "RaidLib/Util/StorDebug.h"

// Application name in the debug-log time stamps.
const char* pStorLibAppName = "JNI";

// The load hook runs from the library's own load under a name the library
// does not export; my_init exports the same code. The loader never calls the
// exported name, so a library loaded earlier that exports one like it cannot
// take the hook's place.
extern "C" {

__attribute__((constructor, visibility("hidden"))) void tarnellCoreLoaded()
{
    pStorLibGlobalThreadLocker = storLibProcessLock();
    doStorDebugInitialization(STORLIB_TARNELL);
}

STOR_EXPORT void my_fini()
{
    doStorDebugCleanup(STORLIB_TARNELL);
    StorDebugDeleteAll();
    deleteStorDataProcLibrary();
}

STOR_EXPORT void my_init() __attribute__((alias("tarnellCoreLoaded")));

} // extern "C"
