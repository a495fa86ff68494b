#ifndef TESTS_ALLOC_FAILINGALLOCATOR_H
#define TESTS_ALLOC_FAILINGALLOCATOR_H

// Allocation failures on demand, for the programs that link
// FailingAllocator.cpp. It defines the process's global allocation
// operators (a program's own definitions serve every library of the
// process, ahead of the sanitizers' ones), which hand each request to the
// core library's own operators. An armed failure makes one request fail as
// the core's heap does when it is exhausted: the core's operator is asked
// for a block that no heap can give.
//
// Only a request that one of the build's libraries makes is failed; those of
// the program itself (the test, the test broker) and of the simulated
// controller library, which stands for an outside C library, are served.

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstring>

namespace allocfail {

// Arms one failure: the first request of a library at or after the n-th
// request from now (n counts from 1) fails; every other is served.
void failAt(unsigned long n);
// Counts requests from now on without failing any.
void startCount();
// Disarms; returns whether the armed failure happened.
bool disarm();
// The requests seen since the last failAt or startCount.
unsigned long count();
// With true, only the calling thread's requests are counted and may fail
// (a request and not the threads it starts); false (the default) counts
// every thread's again.
void onlyThisThread(bool only);
// Test seam: called by every request that passed the look at its thread,
// before it is counted; null for none.
void setAfterThreadLook(void (*hook)());
// Whether the file name (without its folder) is one of the language and C
// runtimes or the sanitizers: a request made there is made for the frame
// that called into them.
bool isRuntime(const char* base);

// One frame of a stack: its address and the object (program or library) it
// lies in.
struct Frame {
    void* pc;
    const void* objectStart; // where the object is mapped
    const char* base;        // the object's file name without its folder ("" for the program)
};

// The file name (without its folder) of the library of the first frame of
// the calling thread's stack that is neither in a runtime nor passed over by
// `passOver(frame)` (called for each frame in turn, from the innermost);
// null when there is none or a frame cannot be placed. The object of each
// frame is found without a symbol search (which dladdr makes in every
// library it is asked about, thousands of symbols in the runtimes, for each
// frame of each request a sweep looks at).
template <class PassOver>
const char* firstCallerLibrary(PassOver passOver)
{
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 0; i < n; ++i) {
        dl_find_object found;
        if (_dl_find_object(frames[i], &found) != 0 || !found.dlfo_link_map || !found.dlfo_link_map->l_name)
            return nullptr;
        const char* path = found.dlfo_link_map->l_name;
        const char* slash = std::strrchr(path, '/');
        const Frame frame{frames[i], found.dlfo_map_start, slash ? slash + 1 : path};
        if (!passOver(frame) && !isRuntime(frame.base))
            return frame.base;
    }
    return nullptr;
}

} // namespace allocfail

#endif
