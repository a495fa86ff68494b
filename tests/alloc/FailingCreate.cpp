#include "FailingCreate.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cimple/Instance.h>

#include "FailingAllocator.h"

namespace {

std::atomic<unsigned long> seen{0};
// The call that answers null; 0 when none is armed.
std::atomic<unsigned long> target{0};
std::atomic<bool> happened{false};

// Whether the call being served comes from the module: the first frame
// outside the runtimes, this program and the framework decides.
bool calledByModule()
{
    dl_find_object self;
    if (_dl_find_object(reinterpret_cast<void*>(&calledByModule), &self) != 0)
        return false;
    const char* base = allocfail::firstCallerLibrary([&](const allocfail::Frame& frame) {
        return frame.objectStart == self.dlfo_map_start || std::strcmp(frame.base, "libcimple.so") == 0;
    });
    return base && std::strcmp(base, "libkrnacim.so") == 0;
}

} // namespace

namespace createfail {

void failAt(unsigned long n)
{
    happened = false;
    seen = 0;
    target = n;
}

void startCount() { failAt(0); }

bool disarm()
{
    target = 0;
    return happened.load();
}

unsigned long count() { return seen.load(); }

} // namespace createfail

namespace cimple {

// The program's create, which every library of the process binds to.
__attribute__((visibility("default"))) Instance* create(const Meta_Class* mc, bool defaults)
{
    typedef Instance* (*Create)(const Meta_Class*, bool);
    static const Create framework = [] {
        void* sym = dlsym(RTLD_NEXT, "_ZN6cimple6createEPKNS_10Meta_ClassEb");
        if (!sym) {
            std::fprintf(stderr, "FailingCreate: the framework's create is not loaded\n");
            std::abort();
        }
        return reinterpret_cast<Create>(sym);
    }();
    if (calledByModule() && seen.fetch_add(1) + 1 == target.load()) {
        happened = true;
        return nullptr;
    }
    return framework(mc, defaults);
}

} // namespace cimple
