#ifndef TESTS_SUPPORT_SANITIZERS_H
#define TESTS_SUPPORT_SANITIZERS_H

// The sanitizer the code around is built with, as GCC (__SANITIZE_*__) and
// clang (__has_feature) each say it: TARNELL_UNDER_ASAN for
// AddressSanitizer, TARNELL_UNDER_TSAN for ThreadSanitizer.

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

#endif
