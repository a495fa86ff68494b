#include "FailingAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <initializer_list>
#include <new>

#include "RaidLib/Util/StorDebug.h"

namespace {

typedef void* (*NewFn)(std::size_t);
typedef void* (*NothrowNewFn)(std::size_t, const std::nothrow_t&);
typedef void (*DeleteFn)(void*);

const bool WIDE = sizeof(std::size_t) == 8;

// The core library's own operators.
struct CoreHeap {
    NewFn opNew;
    NewFn opNewArray;
    NothrowNewFn nothrowNew;
    NothrowNewFn nothrowNewArray;
    DeleteFn opDelete;
    DeleteFn opDeleteArray;
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "FailingAllocator: %s\n", what);
    std::abort();
}

// A name that the core library itself defines, looked up in that library.
void* coreSymbol(void* core, const char* path, const char* name)
{
    void* sym = dlsym(core, name);
    Dl_info info;
    if (!sym || !dladdr(sym, &info) || !info.dli_fname || std::strcmp(info.dli_fname, path) != 0)
        fail(name);
    return sym;
}

CoreHeap lookUpCoreHeap()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&doStorDebugInitialization), &info) || !info.dli_fname)
        fail("the core library is not loaded");
    void* core = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!core)
        fail("the core library cannot be opened");
    const char* path = info.dli_fname;
    CoreHeap heap;
    heap.opNew = reinterpret_cast<NewFn>(coreSymbol(core, path, WIDE ? "_Znwm" : "_Znwj"));
    heap.opNewArray = reinterpret_cast<NewFn>(coreSymbol(core, path, WIDE ? "_Znam" : "_Znaj"));
    heap.nothrowNew =
        reinterpret_cast<NothrowNewFn>(coreSymbol(core, path, WIDE ? "_ZnwmRKSt9nothrow_t" : "_ZnwjRKSt9nothrow_t"));
    heap.nothrowNewArray =
        reinterpret_cast<NothrowNewFn>(coreSymbol(core, path, WIDE ? "_ZnamRKSt9nothrow_t" : "_ZnajRKSt9nothrow_t"));
    heap.opDelete = reinterpret_cast<DeleteFn>(coreSymbol(core, path, "_ZdlPv"));
    heap.opDeleteArray = reinterpret_cast<DeleteFn>(coreSymbol(core, path, "_ZdaPv"));
    // The unwinder that backtrace loads on its first call is loaded now.
    void* frames[2];
    backtrace(frames, 2);
    return heap;
}

const CoreHeap& coreHeap()
{
    static const CoreHeap heap = lookUpCoreHeap();
    return heap;
}

std::atomic<unsigned long> seen{0};
std::atomic<unsigned long> target{0};
std::atomic<bool> armed{false};
std::atomic<bool> happened{false};
// Set while only one thread's requests count: that thread's flag is set.
std::atomic<bool> oneThread{false};
thread_local bool selectedThread = false;

bool endsWith(const char* text, const char* tail)
{
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

bool startsWith(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

// The build's libraries whose requests may fail.
bool isFailingLibrary(const char* base)
{
    for (const char* name : {"libtarnellcore.so", "libwatchtarnell.so", "libwatchpelm.so", "libwatchqorl.so",
                             "libpelmcore.so", "libveskcore.so", "libkrnacim.so", "libcimple.so"}) {
        if (endsWith(base, name))
            return true;
    }
    return false;
}

// The library of the request being served when it is one of those
// libraries, else null: the first frame outside the runtimes from the
// operator's caller on decides. The operator passes its return address,
// which is that caller's frame (the frames before it are this allocator's
// own).
const char* requestingLibrary(const void* caller)
{
    bool reached = false;
    const char* base = allocfail::firstCallerLibrary([&](const allocfail::Frame& frame) {
        reached = reached || frame.pc == caller;
        return !reached;
    });
    return base && isFailingLibrary(base) ? base : nullptr;
}

// A program whose failure is armed from its start on, the load of its
// libraries included (which comes before main): ALLOCFAIL_AT=n in its
// environment arms failAt(n) at its first request, and the failure is said
// as it happens in the file that ALLOCFAIL_REPORT names ("request n of
// library\n"), for the sweep that started it.
const char* reportPath = nullptr;

bool armFromEnvironment()
{
    const char* at = getenv("ALLOCFAIL_AT");
    reportPath = getenv("ALLOCFAIL_REPORT");
    if (at && *at)
        allocfail::failAt(std::strtoul(at, nullptr, 10));
    return true;
}

void reportFailure(unsigned long n, const char* library)
{
    if (!reportPath)
        return;
    char line[256];
    const int size = std::snprintf(line, sizeof line, "request %lu of %s\n", n, library);
    const int fd = open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || size <= 0)
        return;
    const ssize_t written = write(fd, line, static_cast<size_t>(size));
    (void)written;
    close(fd);
}

std::atomic<void (*)()> afterThreadLook{nullptr};

// Whether the calling thread's requests count: every thread's, or only the
// chosen one's.
bool threadCounts() { return !oneThread.load() || selectedThread; }

// Whether this request is the one to fail. The calling thread is looked at
// again once the failure is found armed: a thread that passed the first look
// before another thread alone was chosen and the failure armed (a library's
// thread, preempted there) is not chosen.
bool failThis(const void* caller)
{
    static const bool armedFromEnvironment = armFromEnvironment();
    (void)armedFromEnvironment;
    if (!threadCounts())
        return false;
    if (void (*hook)() = afterThreadLook.load())
        hook();
    const unsigned long n = seen.fetch_add(1) + 1;
    if (!armed.load() || n < target.load())
        return false;
    if (!threadCounts())
        return false;
    const char* library = requestingLibrary(caller);
    if (!library)
        return false;
    bool expected = true;
    if (!armed.compare_exchange_strong(expected, false))
        return false;
    happened = true;
    reportFailure(n, library);
    return true;
}

// More than any heap can give: the core's operators fail as on exhaustion.
const std::size_t IMPOSSIBLE = SIZE_MAX;

} // namespace

namespace allocfail {

void failAt(unsigned long n)
{
    coreHeap();
    happened = false;
    target = n;
    seen = 0;
    armed = true;
}

void startCount()
{
    armed = false;
    happened = false;
    seen = 0;
}

bool disarm()
{
    armed = false;
    return happened.load();
}

unsigned long count() { return seen.load(); }

bool isRuntime(const char* base)
{
    for (const char* name : {"libstdc++.so", "libc.so", "libgcc_s.so", "libm.so", "libasan.so", "libubsan.so",
                             "libtsan.so", "libclang_rt.", "ld-linux"}) {
        if (startsWith(base, name))
            return true;
    }
    return false;
}

void onlyThisThread(bool only)
{
    selectedThread = only;
    oneThread = only;
}

void setAfterThreadLook(void (*hook)()) { afterThreadLook = hook; }

} // namespace allocfail

// The program's operators, which every library of the process binds to.
#define ALLOCFAIL_EXPORT __attribute__((visibility("default")))

ALLOCFAIL_EXPORT void* operator new(std::size_t size)
{
    return coreHeap().opNew(failThis(__builtin_return_address(0)) ? IMPOSSIBLE : size);
}

ALLOCFAIL_EXPORT void* operator new[](std::size_t size)
{
    return coreHeap().opNewArray(failThis(__builtin_return_address(0)) ? IMPOSSIBLE : size);
}

ALLOCFAIL_EXPORT void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
    return coreHeap().nothrowNew(failThis(__builtin_return_address(0)) ? IMPOSSIBLE : size, tag);
}

ALLOCFAIL_EXPORT void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return coreHeap().nothrowNewArray(failThis(__builtin_return_address(0)) ? IMPOSSIBLE : size, tag);
}

ALLOCFAIL_EXPORT void operator delete(void* p) noexcept { coreHeap().opDelete(p); }
ALLOCFAIL_EXPORT void operator delete[](void* p) noexcept { coreHeap().opDeleteArray(p); }
ALLOCFAIL_EXPORT void operator delete(void* p, std::size_t) noexcept { coreHeap().opDelete(p); }
ALLOCFAIL_EXPORT void operator delete[](void* p, std::size_t) noexcept { coreHeap().opDeleteArray(p); }
ALLOCFAIL_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { coreHeap().opDelete(p); }
ALLOCFAIL_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { coreHeap().opDeleteArray(p); }
