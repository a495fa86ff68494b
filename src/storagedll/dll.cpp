#include "storagedll/dll.h"

#include "RaidLib/Util/StorOS.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

DlHookProc procr = nullptr;

namespace {
// procr is shared by every thread that opens or closes a library (the legacy
// Java bridge opens one per Java object, on the caller's thread): it is
// written atomically, and each thread calls the hook it looked up itself,
// never one that another thread left in procr.
void setProcr(DlHookProc hook) { __atomic_store_n(&procr, hook, __ATOMIC_RELAXED); }

// Looks up a load hook, keeping it in procr, and calls it when present.
void callHook(void* handle, const char* hookName) {
    setProcr(nullptr);
    DlHookProc hook = reinterpret_cast<DlHookProc>(dlsym(handle, hookName));
    setProcr(hook);
    if (hook != nullptr) {
        hook();
    }
}

// Whether the load that failed last ran out of memory.
bool loaderRanOutOfMemory() {
    const char* error = dlerror();
    return error != nullptr && strstr(error, strerror(ENOMEM)) != nullptr;
}

// Whether the library that a path names may be loaded, and by which name
// (into resolved, PATH_MAX characters): only where no other user can change
// what the path names. The path is resolved as the loader would follow it
// (links followed), its folder opened as the libraries open a folder of
// their own (every folder on the way checked, the last one writable by its
// owner alone), and the name in it, not followed, must be a regular file:
// a FIFO, which the loader would wait on for ever, or a device, whose open
// can have effects, is never opened. As no one else can change that folder,
// the loader then opens the file checked by its resolved path, and the
// library's $ORIGIN is its real folder. A folder that another user may
// write is refused, and said: whatever lies in it could be theirs.
bool loadablePath(const char* path, char* resolved) {
    char folderPath[PATH_MAX];
    const char* file = nullptr;
    if (realpath(path, resolved) == nullptr || !StorSplitPath(resolved, folderPath, &file)) {
        return false;
    }
    StorFolder folder;
    struct stat st;
    if (!folder.Open(folderPath, true, path) || fstatat(folder.Fd(), file, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        StorSayRefusal(path, STOR_FILE_NOT_REGULAR);
        return false;
    }
    return true;
}
} // namespace

DynamicLinkLibKrna::DynamicLinkLibKrna(const char* libName)
    : name(nullptr), loadCount(0), handle(nullptr), noMemory(false) {
    if (libName != nullptr) {
        size_t len = strlen(libName) + 1;
        name = new (std::nothrow) char[len];
        if (name != nullptr) {
            memcpy(name, libName, len);
        }
    }
    LoadDLL();
    noMemory = noMemory || (libName != nullptr && name == nullptr);
}

DynamicLinkLibKrna::~DynamicLinkLibKrna() {
    delete[] name;
    if (handle != nullptr) {
        dlclose(handle);
    }
}

int DynamicLinkLibKrna::LoadDLL() {
    if (handle != nullptr) {
        ++loadCount;
        return 1;
    }
    setProcr(nullptr);
    // dlopen(NULL) would hand back the main program, so without a name
    // nothing is opened.
    noMemory = false;
    // A name with a '/' is the caller's path (loadablePath); a name without
    // one is looked for in the loader's folders, which are root's.
    char resolved[PATH_MAX];
    const char* loaded = name;
    if (name != nullptr && strchr(name, '/') != nullptr) {
        loaded = loadablePath(name, resolved) ? resolved : nullptr;
    }
    if (loaded != nullptr) {
        handle = dlopen(loaded, RTLD_NOW);
        noMemory = handle == nullptr && loaderRanOutOfMemory();
    }
    if (handle == nullptr) {
        loadCount = 0;
        return 0;
    }
    callHook(handle, "DlInit");
    loadCount = 1;
    return 1;
}

void* DynamicLinkLibKrna::LoadProcAddr(const char* symbol) {
    if (handle == nullptr || symbol == nullptr) {
        return nullptr;
    }
    return dlsym(handle, symbol);
}

int DynamicLinkLibKrna::UnloadDLL() {
    if (handle == nullptr) {
        return 1;
    }
    if (--loadCount > 0) {
        return 1;
    }
    callHook(handle, "DlTerm");
    int rc = dlclose(handle);
    handle = nullptr;
    loadCount = 0;
    return rc == 0 ? 1 : 0;
}
