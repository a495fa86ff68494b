// Load and unload hooks of the core library: the process-wide mutex that
// guards the debug-log table is set at load and never destroyed (the unload
// hook also runs at exit, with other threads of the process still logging);
// the debug state of the Tarnell type exists from load to unload (its
// deletion waits for its last user); the Java storage bridge's library goes
// at unload.

#include "RaidLib/JavaInterface/StorDataProc.h"

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorLogFile.h"

// Application name in the debug-log time stamps.
const char* pStorLibAppName = "JNI";

// The hooks run from the library's own load and unload under names the
// library does not export; my_init and my_fini export the same code. The
// loader never calls the exported names, so a library loaded earlier that
// exports names of its own like them cannot take the hooks' place.
extern "C" {

__attribute__((constructor, visibility("hidden"))) void tarnellCoreLoaded()
{
    pStorLibGlobalThreadLocker = storLibProcessLock();
    doStorDebugInitialization(STORLIB_TARNELL);
}

__attribute__((destructor, visibility("hidden"))) void tarnellCoreUnloading()
{
    // The episodes' counts before anything that may wait (StorLogFile).
    StorLogFile::LibraryEnds();
    doStorDebugCleanup(STORLIB_TARNELL);
    StorDebugDeleteAll();
    deleteStorDataProcLibrary();
}

STOR_EXPORT void my_init() __attribute__((alias("tarnellCoreLoaded")));
STOR_EXPORT void my_fini() __attribute__((alias("tarnellCoreUnloading")));

} // extern "C"
