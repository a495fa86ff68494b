#ifndef TESTSUPPORT_HANGLIMIT_H
#define TESTSUPPORT_HANGLIMIT_H

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testsupport {

// How long a guard against a hang waits: the time given, which a quiet
// machine needs a small part of, multiplied by TARNELL_TEST_TIME_SCALE as
// every test's time limit is (cmake/TestTimeLimits.cmake); 1 when it is
// unset or no whole number from 1 to 100. Header-only, for the programs
// the tests start without the test framework too (server_stop_child).
inline std::chrono::milliseconds hangLimit(std::chrono::milliseconds base)
{
    const char* given = getenv("TARNELL_TEST_TIME_SCALE");
    long scale = 1;
    if (given && *given >= '0' && *given <= '9') {
        char* end = nullptr;
        errno = 0;
        const long read = strtol(given, &end, 10);
        if (*end == '\0' && errno == 0 && read >= 1 && read <= 100)
            scale = read;
    }
    return base * scale;
}

} // namespace testsupport

#endif
