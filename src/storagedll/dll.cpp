#include "storagedll/dll.h"

#include "RaidLib/Util/StorOS.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// A library named by its path is loaded through the descriptor that holds
// the file checked, by the descriptor's name ("/proc/self/fd/<fd>"). The
// loader matches a name it is asked for against every name a library still
// loaded was loaded by before, before it opens anything: a descriptor of the
// same number open on another file would load that library instead. So a
// descriptor whose name the loader may know stays open while it does: kept
// by its object while the library is open, and then, while another handle
// keeps the library loaded, here, until the loader no longer knows the name.
// One that finds no room here stays open for the process's life.
const int KEPT_MAX = 64;
pthread_mutex_t keptLock = PTHREAD_MUTEX_INITIALIZER;
int kept[KEPT_MAX];
int keptCount = 0;

// Whether the loader knows a library loaded by the descriptor's name (a
// handle keeps it loaded), or cannot be asked.
bool loaderKnows(int fd) {
    char byDescriptor[PATH_MAX];
    if (!StorDescriptorPath(fd, byDescriptor, sizeof byDescriptor)) {
        return true;
    }
    void* known = dlopen(byDescriptor, RTLD_NOW | RTLD_NOLOAD);
    if (known == nullptr) {
        return false;
    }
    dlclose(known);
    return true;
}

void keep(int fd) {
    pthread_mutex_lock(&keptLock);
    if (keptCount < KEPT_MAX) {
        kept[keptCount++] = fd;
    }
    pthread_mutex_unlock(&keptLock);
}

// Closes the descriptors kept here whose names the loader no longer knows.
// Looked at outside the lock: the loader's calls may run a library's code.
void closeUnknown() {
    int looked[KEPT_MAX];
    pthread_mutex_lock(&keptLock);
    const int count = keptCount;
    memcpy(looked, kept, sizeof(int) * static_cast<size_t>(count));
    keptCount = 0;
    pthread_mutex_unlock(&keptLock);
    for (int i = 0; i < count; ++i) {
        if (loaderKnows(looked[i])) {
            keep(looked[i]);
        } else {
            close(looked[i]);
        }
    }
}

// Lets go of the descriptor a library was loaded through, once its handle
// is closed.
void letGoOfDescriptor(int fd) {
    closeUnknown();
    if (loaderKnows(fd)) {
        keep(fd);
    } else {
        close(fd);
    }
}
} // namespace

DynamicLinkLibKrna::DynamicLinkLibKrna(const char* libName)
    : name(nullptr), loadCount(0), handle(nullptr), noMemory(false), libraryFd(-1) {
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
    closeLibraryFd();
}

void DynamicLinkLibKrna::closeLibraryFd() {
    if (libraryFd >= 0) {
        letGoOfDescriptor(libraryFd);
    }
    libraryFd = -1;
}

void* DynamicLinkLibKrna::openChecked() {
    closeUnknown();
    const int fd = StorOpenInputFd(name);
    if (fd < 0) {
        return nullptr;
    }
    char byDescriptor[PATH_MAX];
    void* opened = StorDescriptorPath(fd, byDescriptor, sizeof byDescriptor) ? dlopen(byDescriptor, RTLD_NOW)
                                                                              : nullptr;
    // A load that failed leaves the loader no name to know.
    if (opened == nullptr) {
        noMemory = loaderRanOutOfMemory();
        close(fd);
    } else {
        libraryFd = fd;
    }
    return opened;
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
    // A name with a '/' is the caller's path: what is not a regular file
    // there (a FIFO, which the loader would wait on for ever, a device,
    // whose open can have effects) is refused without being opened, and the
    // file checked is loaded, whatever the name names by then. A name
    // without one is looked for in the loader's folders, which are root's.
    if (name != nullptr && strchr(name, '/') != nullptr) {
        handle = openChecked();
    } else if (name != nullptr) {
        handle = dlopen(name, RTLD_NOW);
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
    closeLibraryFd();
    return rc == 0 ? 1 : 0;
}
