#include "RaidLib/Util/StorClock.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/select.h>

#include "RaidLib/Util/StorForkSafe.h"

// ---------------------------------------------------------------- time

namespace {

const char* const monthStr[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const monthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const dowStr[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const dowAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int systemClock(struct timeval* pTimeOUT, struct timezone* pZoneOUT) { return gettimeofday(pTimeOUT, pZoneOUT); }

std::atomic<StorClockFunc> currentClock{&systemClock};

// ---------------------------------------------------------------- breakdowns

const int64_t DAY = 86400;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The days from 1970-01-01 to a date of the proleptic Gregorian calendar,
// and back, by whole eras of 400 years (146,097 days), as the calendar
// repeats itself after one.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// The fields of a time `offset` seconds east of UTC, as glibc fills them;
// false when the year does not fit the fields.
bool fieldsAt(int64_t seconds, long offset, int dst, const char* zone, struct tm& fields)
{
    // Far beyond any year the fields hold, and kept clear of overflow.
    const int64_t LIMIT = INT64_C(1) << 56;
    if (seconds > LIMIT || seconds < -LIMIT)
        return false;
    const int64_t local = seconds + offset;
    const int64_t days = floorDiv(local, DAY);
    const int64_t inDay = local - days * DAY;
    const int64_t shifted = days + 719468;
    const int64_t era = floorDiv(shifted, 146097);
    const unsigned dayOfEra = static_cast<unsigned>(shifted - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
    if (year - 1900 > INT_MAX || year - 1900 < INT_MIN)
        return false;
    memset(&fields, 0, sizeof fields);
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_mon = static_cast<int>(month - 1);
    fields.tm_mday = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    fields.tm_hour = static_cast<int>(inDay / 3600);
    fields.tm_min = static_cast<int>(inDay / 60 % 60);
    fields.tm_sec = static_cast<int>(inDay % 60);
    // 1970-01-01 was a Thursday.
    fields.tm_wday = static_cast<int>(days - floorDiv(days + 4, 7) * 7 + 4);
    fields.tm_yday = static_cast<int>(days - daysFromCivil(year, 1, 1));
    fields.tm_isdst = dst;
    fields.tm_gmtoff = offset;
    fields.tm_zone = zone;
    return true;
}

// The offset from UTC and summer time of local time as the parent last saw
// it near the present, one word so that a child finds both of one reading
// (the offset times two, plus one for summer time), and the zone's name
// (glibc's own string, which stays). Kept at load and by each breakdown in
// the parent of a time within a day of now.
std::atomic<long> keptZone{0};
std::atomic<const char*> keptZoneName{"UTC"};
// Set in a child forked while the library is loaded.
std::atomic<bool> inForkedChild{false};

void keepZone(const struct tm& fields, time_t seconds)
{
    const time_t now = time(nullptr);
    if (seconds > now + DAY || seconds < now - DAY)
        return;
    const long word = fields.tm_gmtoff * 2 + (fields.tm_isdst > 0);
    if (keptZone.load(std::memory_order_relaxed) != word)
        keptZone.store(word, std::memory_order_relaxed);
    if (keptZoneName.load(std::memory_order_relaxed) != fields.tm_zone)
        keptZoneName.store(fields.tm_zone, std::memory_order_relaxed);
}

bool keptFieldsAt(int64_t seconds, struct tm& fields)
{
    const long word = keptZone.load(std::memory_order_relaxed);
    const long offset = (word - (word & 1)) / 2;
    return fieldsAt(seconds, offset, static_cast<int>(word & 1), keptZoneName.load(std::memory_order_relaxed),
                    fields);
}

bool keepZoneOfNow()
{
    const time_t now = time(nullptr);
    struct tm fields;
    if (localtime_r(&now, &fields))
        keepZone(fields, now);
    return true;
}

const bool zoneKeptAtLoad = keepZoneOfNow();

void markForkedChild() { inForkedChild.store(true, std::memory_order_relaxed); }

StorForkSafe clockInChild(nullptr, nullptr, markForkedChild);

} // namespace

bool StorLocalTime(time_t secondsIN, struct tm& fieldsOUT)
{
    if (inForkedChild.load(std::memory_order_relaxed))
        return keptFieldsAt(secondsIN, fieldsOUT);
    if (!localtime_r(&secondsIN, &fieldsOUT))
        return false;
    keepZone(fieldsOUT, secondsIN);
    return true;
}

bool StorUtcTime(time_t secondsIN, struct tm& fieldsOUT) { return fieldsAt(secondsIN, 0, 0, "GMT", fieldsOUT); }

time_t StorMakeLocalTime(struct tm& fieldsINOUT)
{
    if (!inForkedChild.load(std::memory_order_relaxed)) {
        const time_t seconds = mktime(&fieldsINOUT);
        if (seconds != static_cast<time_t>(-1))
            keepZone(fieldsINOUT, seconds);
        return seconds;
    }
    // The fields as they stand, each carried into the next as mktime does.
    const struct tm& f = fieldsINOUT;
    const int64_t month = f.tm_mon;
    const int64_t year = int64_t{f.tm_year} + 1900 + floorDiv(month, 12);
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month - floorDiv(month, 12) * 12 + 1), 1) +
                         f.tm_mday - 1;
    const long word = keptZone.load(std::memory_order_relaxed);
    const int64_t seconds =
        days * DAY + int64_t{f.tm_hour} * 3600 + int64_t{f.tm_min} * 60 + f.tm_sec - (word - (word & 1)) / 2;
    struct tm fields;
    if (static_cast<time_t>(seconds) != seconds || seconds == -1 || !keptFieldsAt(seconds, fields))
        return static_cast<time_t>(-1);
    fieldsINOUT = fields;
    return static_cast<time_t>(seconds);
}

bool StorCtime(time_t secondsIN, char (&textOUT)[STOR_CTIME_SIZE])
{
    textOUT[0] = '\0';
    struct tm f;
    if (!StorLocalTime(secondsIN, f) || f.tm_year > INT_MAX - 1900)
        return false;
    // asctime's form, whose 26 bytes hold a line end too: four digits of
    // year at most.
    char text[64];
    const int n = snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", dowAbbrev[f.tm_wday],
                           monthAbbrev[f.tm_mon], f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, f.tm_year + 1900);
    if (n < 0 || static_cast<size_t>(n) + 2 > STOR_CTIME_SIZE)
        return false;
    memcpy(textOUT, text, static_cast<size_t>(n) + 1);
    return true;
}

StorClockFunc StorSetClock(StorClockFunc clockIN)
{
    return currentClock.exchange(clockIN ? clockIN : &systemClock);
}

time_t StorClockSeconds()
{
    // The system clock's seconds without reading the time stamp counter: the
    // trace layer asks once per scope, and time() reads the seconds the
    // kernel keeps (a few nanoseconds against some tens for gettimeofday).
    const StorClockFunc clock = currentClock.load();
    if (clock == &systemClock)
        return time(nullptr);
    struct timeval now;
    memset(&now, 0, sizeof now);
    clock(&now, nullptr);
    return now.tv_sec;
}

StorTimeInfo::StorTimeInfo(bool bGmtIN)
    : year(0), month(0), dayOfWeek(0), dayOfMonth(0), hour(0), minute(0), second(0), msecs(0), timeZone(0),
      bDST(false)
{
    GetTime(bGmtIN);
}

void StorTimeInfo::GetTime(bool bGmtIN)
{
    // Date and milliseconds come from the same reading, so a stamp taken
    // across a second boundary cannot pair one second with the other's
    // milliseconds.
    struct timeval now;
    struct timezone zone;
    memset(&now, 0, sizeof now);
    memset(&zone, 0, sizeof zone);
    currentClock.load()(&now, &zone);
    SetTime(now, zone, bGmtIN);
}

void StorTimeInfo::SetTime(const struct timeval& timeIN, const struct timezone& zoneIN, bool bGmtIN)
{
    time_t seconds = timeIN.tv_sec;
    struct tm fields;
    memset(&fields, 0, sizeof fields);
    if (bGmtIN)
        StorUtcTime(seconds, fields);
    else
        StorLocalTime(seconds, fields);

    year = static_cast<uint32_t>(fields.tm_year + 1900);
    month = static_cast<uint32_t>(fields.tm_mon);
    dayOfWeek = static_cast<uint32_t>(fields.tm_wday);
    dayOfMonth = static_cast<uint32_t>(fields.tm_mday);
    hour = static_cast<uint32_t>(fields.tm_hour);
    minute = static_cast<uint32_t>(fields.tm_min);
    second = static_cast<uint32_t>(fields.tm_sec);
    long usec = timeIN.tv_usec;
    if (usec < 0)
        usec = 0;
    msecs = static_cast<uint32_t>(usec / 1000);
    if (msecs > 999)
        msecs = 999;
    timeZone = static_cast<uint32_t>(zoneIN.tz_minuteswest);
    bDST = zoneIN.tz_dsttime != 0;
}

uint64_t StorTimeInfo::BigTime() const
{
    return (static_cast<uint64_t>(year & 0xFFFFu) << 48) | (static_cast<uint64_t>(month & 0xFu) << 44) |
           (static_cast<uint64_t>(dayOfMonth & 0xFFu) << 36) | (static_cast<uint64_t>(hour & 0xFFu) << 28) |
           (static_cast<uint64_t>(minute & 0xFFu) << 20) | (static_cast<uint64_t>(second & 0xFFu) << 12) |
           static_cast<uint64_t>(msecs & 0xFFFu);
}

const char* StorTimeInfo::MonthStr() const { return month < 12 ? monthStr[month] : "???"; }

const char* StorTimeInfo::MonthAbbrev() const { return month < 12 ? monthAbbrev[month] : "???"; }

const char* StorTimeInfo::DayOfWeekStr() const { return dayOfWeek < 7 ? dowStr[dayOfWeek] : "???"; }

const char* StorTimeInfo::DayOfWeekAbbrev() const { return dayOfWeek < 7 ? dowAbbrev[dayOfWeek] : "???"; }

// ---------------------------------------------------------------- sleep

void MilliSleep(long milliSec)
{
    if (milliSec <= 0)
        return;
    struct timeval timeout;
    timeout.tv_sec = milliSec / 1000;
    timeout.tv_usec = (milliSec % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}
