#ifndef STORCLOCK_H
#define STORCLOCK_H

// The libraries' clock: the time of day through one seam that tests set
// (StorSetClock), its seconds, a broken-down time stamp with milliseconds
// from one reading of it, and a millisecond sleep. Every time stamp of the
// libraries is broken down here (StorLocalTime, StorUtcTime, StorCtime).

#include <cstddef>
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

// The fields of a time as local time, as localtime_r gives them (tm_gmtoff
// and tm_isdst too); false for a time whose year they cannot hold. glibc's
// time functions take a lock of their own (its time zone's, for UTC as
// well), which a fork does not make anew: a child forked while another
// thread held it would wait for ever at its first stamp. So in a child
// forked while the library is loaded no glibc time function is called: the
// fields come from the zone the parent read as glibc reads it (at load, and
// again at a stamp or a fork once TZ has changed), its changes of summer
// time included; a zone it cannot hold gives UTC, named "UTC".
STOR_EXPORT bool StorLocalTime(time_t secondsIN, struct tm& fieldsOUT);
// The fields of a time as UTC, as gmtime_r gives them, by arithmetic alone.
STOR_EXPORT bool StorUtcTime(time_t secondsIN, struct tm& fieldsOUT);
// The seconds of local time fields, normalised as mktime normalises them
// (a month or a day out of range moves the date); summer time is decided
// for the date itself, in a forked child by the zone read before the fork
// (a time of a repeated hour is the earlier unless tm_isdst says which, a
// skipped one is read with the offset before it). -1 when the fields name
// no time that can be held.
STOR_EXPORT time_t StorMakeLocalTime(struct tm& fieldsINOUT);
// The local time as ctime_r writes it, without its line end
// ("Wed Jun 30 21:49:08 1993"); false, and an empty text, for a year it
// cannot write in that form (as ctime_r).
const size_t STOR_CTIME_SIZE = 26;
STOR_EXPORT bool StorCtime(time_t secondsIN, char (&textOUT)[STOR_CTIME_SIZE]);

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
