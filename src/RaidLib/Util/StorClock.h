#ifndef STORCLOCK_H
#define STORCLOCK_H

// The libraries' clock: the time of day through one seam that tests set
// (StorSetClock), its seconds, a broken-down time stamp with milliseconds
// from one reading of it, and a millisecond sleep.

#include <cstdint>
#include <ctime>
#include <sys/time.h>

#include "RaidLib/Util/StorExport.h"

const bool STOR_GMT_TIME = true;
const bool STOR_LOCAL_TIME = false;

// Source of the time of day with the time-zone record; tests install a fixed
// clock. StorSetClock(nullptr) restores the system clock; it returns the
// clock that was in use.
typedef int (*StorClockFunc)(struct timeval* pTimeOUT, struct timezone* pZoneOUT);
STOR_EXPORT StorClockFunc StorSetClock(StorClockFunc clockIN);
// The seconds of the time of day by that clock.
STOR_EXPORT time_t StorClockSeconds();

// A broken-down time stamp with milliseconds.
class STOR_EXPORT StorTimeInfo {
public:
    explicit StorTimeInfo(bool bGmtIN = STOR_LOCAL_TIME);

    // Fills every field from one reading of the clock: UTC or local time.
    void GetTime(bool bGmtIN);
    // Fills every field from a given time of day and time-zone record.
    void SetTime(const struct timeval& timeIN, const struct timezone& zoneIN, bool bGmtIN);

    // Sort key: later times give larger keys.
    uint64_t BigTime() const;

    const char* MonthStr() const;
    const char* MonthAbbrev() const;
    const char* DayOfWeekStr() const;
    const char* DayOfWeekAbbrev() const;

    uint32_t year;       // full year
    uint32_t month;      // 0 = January
    uint32_t dayOfWeek;  // 0 = Sunday
    uint32_t dayOfMonth; // 1 .. 31
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
    uint32_t msecs;      // 0 .. 999
    uint32_t timeZone;   // minutes west of Greenwich
    bool bDST;
};

// Sleeps for the given milliseconds (select); a signal ends it early.
STOR_EXPORT void MilliSleep(long milliSec);

#endif
