#ifndef TESTS_SUPPORT_SANITIZERS_H
#define TESTS_SUPPORT_SANITIZERS_H

// The sanitizer the code around is built with, as GCC (__SANITIZE_*__) and
// clang (__has_feature) each say it: TARNELL_UNDER_ASAN for
// AddressSanitizer, TARNELL_UNDER_TSAN for ThreadSanitizer; and what the
// heap holds.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TARNELL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNELL_UNDER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define TARNELL_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARNELL_UNDER_TSAN 1
#endif
#endif

// The bytes the process's heap hands out now: the sanitizer's own count
// under one (its runtime's function, which GCC ships no header of), else the
// C library's.
#if defined(TARNELL_UNDER_ASAN) || defined(TARNELL_UNDER_TSAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
inline size_t heapBytesInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline size_t heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

#endif
