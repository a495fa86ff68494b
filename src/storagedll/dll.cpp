#include "storagedll/dll.h"

#include "RaidLib/Util/StorLoadable.h"

#include <dlfcn.h>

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
    // A name with a '/' is the caller's path, loaded only where no other user
    // can change what it names or the libraries it needs, by its path without
    // links, so that the library's $ORIGIN is the folder it really lies in
    // (StorFindLoadable);
    // a name without one is looked for in the loader's folders, which are
    // root's.
    char resolved[PATH_MAX];
    const char* loaded = name;
    if (name != nullptr && strchr(name, '/') != nullptr) {
        loaded = StorFindLoadable(name, resolved) ? resolved : nullptr;
        noMemory = loaded == nullptr && errno == ENOMEM;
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
