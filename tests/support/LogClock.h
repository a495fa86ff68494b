#ifndef TESTSUPPORT_LOGCLOCK_H
#define TESTSUPPORT_LOGCLOCK_H

// The core's clock (StorSetClock) held at one second while the object
// lives, moved on only by Step: what a log writer does once a second (its
// look at the path of a file it keeps, the next try of a refused log) then
// comes where the test says, never where the wall clock's second happens to
// fall between two entries. Processes forked meanwhile share it.

#include <atomic>
#include <ctime>
#include <sys/time.h>

#include "RaidLib/Util/StorOS.h"

namespace testsupport {

class HeldLogClock {
public:
    HeldLogClock() : previous(StorSetClock(&read)) {}
    ~HeldLogClock() { StorSetClock(previous); }
    HeldLogClock(const HeldLogClock&) = delete;
    HeldLogClock& operator=(const HeldLogClock&) = delete;

    // The next second, or as many seconds on as asked.
    static void Step(time_t secondsIN = 1) { seconds.fetch_add(secondsIN); }

private:
    static int read(struct timeval* now, struct timezone* zone)
    {
        now->tv_sec = seconds.load();
        now->tv_usec = 0;
        if (zone)
            zone->tz_minuteswest = zone->tz_dsttime = 0;
        return 0;
    }

    static inline std::atomic<time_t> seconds{1796738709};
    StorClockFunc previous;
};

} // namespace testsupport

#endif
