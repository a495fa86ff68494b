#include "RaidLib/Util/StorClock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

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

// ---------------------------------------------------------------- the zone a forked child reads

// A forked child calls no glibc time function (another thread of the parent
// may have held their lock at the fork). So the parent reads the zone as
// glibc reads it into a snapshot of fixed size, at load and again, once TZ
// is no longer what the snapshot was read for, at a stamp of its own or
// just before a fork: the zone file's transitions and types with the rule
// of its last line for the times after them, or a POSIX TZ string. It fills
// the snapshot not in use and then publishes it; a child finds the one
// published at the fork whole and computes from it alone, with no lock and
// no allocation. A zone the snapshot cannot hold (its file too large, leap
// seconds) gives UTC, named "UTC". (A TZ string with a summer time name and
// no rule takes the United States' rule here, M3.2.0,M11.1.0 at 2:00, with
// the string's own names and offsets, every year. glibc reads it from its
// file posixrules instead, New York's: up to that file's last change (2037)
// it shifts New York's changes by the string's offsets in a way of its own,
// so that a child's local time differs from glibc's for some hours around
// a change, once or twice a year, and after it glibc takes New York's
// rule, names and offsets, whatever the string said. Matching that quirk
// is left undone.)

const size_t ZONE_NAME_MAX = 32; // a name of a POSIX TZ string, with its end
const size_t ZONE_TRANSITIONS_MAX = 1200;
const size_t ZONE_TYPES_MAX = 256;
const size_t ZONE_CHARS_MAX = 512;
const size_t ZONE_FILE_MAX = 65536;
const char* const ZONE_DEFAULT_FILE = "/etc/localtime";
const char* const ZONE_DEFAULT_DIR = "/usr/share/zoneinfo";

// The day (Jn, n or Mm.w.d) and the time of day of a change of a POSIX TZ
// string.
struct PosixRule {
    enum Kind { J0, J1, M } kind;
    unsigned short m, n, d;
    int32_t secs;
};

// A POSIX TZ string as glibc reads it: the names and the offsets east of
// UTC of standard [0] and summer [1] time, and the change into each.
struct PosixZone {
    char name[2][ZONE_NAME_MAX];
    long offset[2];
    PosixRule rule[2];
};

// A local time type of a zone file: its offset, summer time or not, and
// where its name starts in the names.
struct ZoneType {
    int32_t offset;
    uint8_t isdst;
    uint16_t nameAt;
};

struct ZoneSnapshot {
    // What it was read for: TZ set or not, and its value's length and hash.
    bool tzSet;
    size_t tzLength;
    uint64_t tzHash;
    enum Source { UNREAD, POSIX, TZFILE } source;
    // The POSIX TZ string; for a zone file, its last line (hasRule).
    PosixZone posix;
    bool hasRule;
    uint32_t transitionCount;
    int64_t transitions[ZONE_TRANSITIONS_MAX];
    uint8_t transitionType[ZONE_TRANSITIONS_MAX];
    uint32_t typeCount;
    ZoneType types[ZONE_TYPES_MAX];
    char names[ZONE_CHARS_MAX + 1];
};

// Two snapshots, the one published and the one the next reading fills; only
// the thread that holds zoneBusy reads or fills either in the parent, and
// one that finds it held leaves the check to the holder.
ZoneSnapshot zones[2];
std::atomic<const ZoneSnapshot*> zoneNow{nullptr};
std::atomic_flag zoneBusy = ATOMIC_FLAG_INIT;
// The zone file as read and the name it is read by (under zoneBusy).
unsigned char zoneFile[ZONE_FILE_MAX + 1];
char zonePath[4096];

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at p as sscanf's %hu reads them (a value past an unsigned long
// is its largest); false, and p and value untouched, without one.
bool readShort(const char*& p, unsigned short& value)
{
    if (!isDigit(*p))
        return false;
    unsigned long v = 0;
    for (; isDigit(*p); ++p)
        v = v > (ULONG_MAX - 9) / 10 ? ULONG_MAX : v * 10 + static_cast<unsigned long>(*p - '0');
    value = static_cast<unsigned short>(v);
    return true;
}

// "hh[:mm[:ss]]" as sscanf reads "%hu%n:%hu%n:%hu%n": the fields read, p
// moved past the last of them.
int readClock(const char*& p, unsigned short& hh, unsigned short& mm, unsigned short& ss)
{
    const char* q = p;
    if (!readShort(q, hh))
        return 0;
    p = q;
    if (*q != ':' || !readShort(++q, mm))
        return 1;
    p = q;
    if (*q != ':' || !readShort(++q, ss))
        return 2;
    p = q;
    return 3;
}

// A name: three letters or more, or three or more of letters, digits, '+'
// and '-' between '<' and '>'. `fits` false for one longer than the
// snapshot holds.
bool readPosixName(const char*& tz, char (&name)[ZONE_NAME_MAX], bool& fits)
{
    const char* start = tz;
    const char* p = start;
    while (isAlpha(*p))
        ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length < 3) {
        p = tz;
        if (*p++ != '<')
            return false;
        start = p;
        while (isAlpha(*p) || isDigit(*p) || *p == '+' || *p == '-')
            ++p;
        length = static_cast<size_t>(p - start);
        if (*p != '>' || length < 3)
            return false;
        ++p;
    }
    if (length >= ZONE_NAME_MAX) {
        fits = false;
        length = ZONE_NAME_MAX - 1;
    }
    memcpy(name, start, length);
    name[length] = '\0';
    tz = p;
    return true;
}

// An offset, west of UTC when it has no sign or '+'; summer time's defaults
// to an hour east of standard time's.
bool readPosixOffset(const char*& tz, PosixZone& zone, int which)
{
    const char* p = tz;
    if (which == 0 && *p != '+' && *p != '-' && !isDigit(*p))
        return false;
    long sign = -1;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? 1 : -1;
    unsigned short hh = 0, mm = 0, ss = 0;
    if (readClock(p, hh, mm, ss) > 0) {
        zone.offset[which] = sign * (std::min<long>(ss, 59) + std::min<long>(mm, 59) * 60 +
                                     std::min<long>(hh, 24) * 3600);
    } else if (which == 0) {
        zone.offset[0] = 0;
        return false;
    } else {
        zone.offset[1] = zone.offset[0] + 3600;
    }
    tz = p;
    return true;
}

// A change: Jn (1 to 365, no leap day), n (0 to 365) or Mm.w.d, and a time
// of day (2:00 by default); none at all is the United States' rule.
bool readPosixRule(const char*& tz, PosixRule& rule, int which)
{
    const char* p = tz;
    p += *p == ',';
    if (*p == 'J' || isDigit(*p)) {
        rule.kind = *p == 'J' ? PosixRule::J1 : PosixRule::J0;
        if (rule.kind == PosixRule::J1 && !isDigit(*++p))
            return false;
        unsigned long d = 0;
        for (; isDigit(*p); ++p)
            d = d > 365 ? d : d * 10 + static_cast<unsigned long>(*p - '0');
        if (d > 365 || (rule.kind == PosixRule::J1 && d == 0))
            return false;
        rule.d = static_cast<unsigned short>(d);
    } else if (*p == 'M') {
        rule.kind = PosixRule::M;
        ++p;
        if (!readShort(p, rule.m) || *p++ != '.' || !readShort(p, rule.n) || *p++ != '.' ||
            !readShort(p, rule.d) || rule.m < 1 || rule.m > 12 || rule.n < 1 || rule.n > 5 || rule.d > 6)
            return false;
    } else if (*p == '\0') {
        rule.kind = PosixRule::M;
        rule.m = which == 0 ? 3 : 11;
        rule.n = which == 0 ? 2 : 1;
        rule.d = 0;
    } else {
        return false;
    }
    if (*p != '\0' && *p != '/' && *p != ',')
        return false;
    if (*p == '/') {
        if (*++p == '\0')
            return false;
        const bool negative = *p == '-';
        p += negative;
        unsigned short hh = 2, mm = 0, ss = 0;
        readClock(p, hh, mm, ss);
        rule.secs = (negative ? -1 : 1) * (hh * 3600 + mm * 60 + ss);
    } else {
        rule.secs = 2 * 3600;
    }
    tz = p;
    return true;
}

// A POSIX TZ string read as glibc reads it, what it reads of one that is
// not whole included; false for a name longer than the snapshot holds.
bool readPosixZone(const char* tz, PosixZone& zone)
{
    memset(&zone, 0, sizeof zone);
    bool fits = true;
    if (readPosixName(tz, zone.name[0], fits) && readPosixOffset(tz, zone, 0)) {
        if (*tz != '\0') {
            if (readPosixName(tz, zone.name[1], fits))
                readPosixOffset(tz, zone, 1);
            if (readPosixRule(tz, zone.rule[0], 0))
                readPosixRule(tz, zone.rule[1], 1);
        } else {
            memcpy(zone.name[1], zone.name[0], sizeof zone.name[0]);
            zone.offset[1] = zone.offset[0];
        }
    }
    return fits;
}

bool isLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

const unsigned short daysBeforeMonth[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                               {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// The instant of a rule's change in a year, by glibc's own reckoning (a
// year up to 1970 counts from 1970-01-01).
int64_t changeIn(const PosixRule& rule, long offset, int64_t year)
{
    int64_t t = 0;
    if (year > 1970)
        t = ((year - 1970) * 365 + ((year - 1) / 4 - 1970 / 4) - ((year - 1) / 100 - 1970 / 100) +
             ((year - 1) / 400 - 1970 / 400)) *
            DAY;
    switch (rule.kind) {
    case PosixRule::J1:
        t += (int64_t{rule.d} - 1) * DAY;
        if (rule.d >= 60 && isLeapYear(year))
            t += DAY;
        break;
    case PosixRule::J0:
        t += int64_t{rule.d} * DAY;
        break;
    case PosixRule::M:
        if (rule.m >= 1 && rule.m <= 12) {
            const unsigned short* days = &daysBeforeMonth[isLeapYear(year)][rule.m];
            t += int64_t{days[-1]} * DAY;
            // The weekday of the month's first day (Zeller), then the day of
            // the month of its n-th such weekday, the last when n is 5.
            const int64_t m1 = (rule.m + 9) % 12 + 1;
            const int64_t y0 = rule.m <= 2 ? year - 1 : year;
            const int64_t y1 = y0 / 100, y2 = y0 % 100;
            int64_t dow = ((26 * m1 - 2) / 10 + 1 + y2 + y2 / 4 + y1 / 4 - 2 * y1) % 7;
            if (dow < 0)
                dow += 7;
            int64_t d = rule.d - dow;
            if (d < 0)
                d += 7;
            for (unsigned i = 1; i < rule.n; ++i) {
                if (d + 7 >= days[0] - days[-1])
                    break;
                d += 7;
            }
            t += d * DAY;
        }
        break;
    }
    return t - offset + rule.secs;
}

// The offset, summer time and name of local time at an instant.
struct ZoneAt {
    long offset;
    int isdst;
    const char* name;
};

// By a POSIX TZ string, for the instant's year in UTC; false when that year
// is past the fields.
bool posixZoneAt(const PosixZone& zone, int64_t seconds, ZoneAt& at)
{
    struct tm utc;
    if (!fieldsAt(seconds, 0, 0, "", utc))
        return false;
    const int64_t year = int64_t{utc.tm_year} + 1900;
    const int64_t start = changeIn(zone.rule[0], zone.offset[0], year);
    const int64_t end = changeIn(zone.rule[1], zone.offset[1], year);
    // Summer time over a new year (the southern hemisphere) or within one.
    const int dst = start > end ? (seconds < end || seconds >= start) : (seconds >= start && seconds < end);
    at.offset = zone.offset[dst];
    at.isdst = dst;
    at.name = zone.name[dst];
    return true;
}

ZoneAt zoneAt(const ZoneSnapshot* zone, int64_t seconds)
{
    ZoneAt at = {0, 0, "UTC"};
    if (!zone || zone->source == ZoneSnapshot::UNREAD)
        return at;
    if (zone->source == ZoneSnapshot::POSIX) {
        if (!posixZoneAt(zone->posix, seconds, at))
            at = {zone->posix.offset[0], 0, zone->posix.name[0]};
        return at;
    }
    // Before the first transition, the first type of standard time (the
    // first type when all are summer time's); after the last, the rule of
    // the file's last line, or else the last transition's type.
    const uint32_t count = zone->transitionCount;
    uint32_t type = 0;
    if (count == 0 || seconds < zone->transitions[0]) {
        while (type < zone->typeCount && zone->types[type].isdst)
            ++type;
        if (type == zone->typeCount)
            type = 0;
    } else if (seconds >= zone->transitions[count - 1]) {
        if (zone->hasRule && posixZoneAt(zone->posix, seconds, at))
            return at;
        type = zone->transitionType[count - 1];
    } else {
        uint32_t lo = 0, hi = count - 1;
        while (lo + 1 < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (seconds < zone->transitions[mid])
                hi = mid;
            else
                lo = mid;
        }
        type = zone->transitionType[lo];
    }
    const ZoneType& t = zone->types[type];
    return {t.offset, t.isdst, zone->names + t.nameAt};
}

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads a zone file into the snapshot as glibc reads it (the 64-bit data of
// a file of version 2 or later, and its last line): 1 read, 0 not a zone
// file glibc reads (it then reads TZ as a POSIX string), -1 one the
// snapshot cannot hold.
int readZoneFile(const char* name, ZoneSnapshot& zone)
{
    const bool secure = getauxval(AT_SECURE) != 0;
    // A set-user-ID program reads only the system's zones, as glibc's.
    if (secure && ((name[0] == '/' && strcmp(name, ZONE_DEFAULT_FILE) != 0 &&
                    strncmp(name, ZONE_DEFAULT_DIR, strlen(ZONE_DEFAULT_DIR)) != 0) ||
                   strstr(name, "../") != nullptr))
        return 0;
    const char* path = name;
    if (name[0] != '/') {
        const char* dir = secure ? nullptr : getenv("TZDIR");
        if (!dir || !*dir)
            dir = ZONE_DEFAULT_DIR;
        const int n = snprintf(zonePath, sizeof zonePath, "%s/%s", dir, name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof zonePath)
            return 0;
        path = zonePath;
    }
    // Without waiting on a FIFO or a device: a regular file only.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    size_t size = 0;
    int result = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        result = 1;
        while (size < sizeof zoneFile) {
            const ssize_t n = read(fd, zoneFile + size, sizeof zoneFile - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                result = 0;
            if (n <= 0)
                break;
            size += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (result == 0)
        return 0;
    if (size > ZONE_FILE_MAX)
        return -1;
    const unsigned char* const file = zoneFile;
    const uint64_t HEADER = 44;
    if (size < HEADER || memcmp(file, "TZif", 4) != 0)
        return 0;
    // The counts: UT/local indicators, standard/wall indicators, leap
    // seconds, transitions, types, name bytes.
    uint64_t counts[6];
    const auto readCounts = [&](uint64_t at) {
        for (int i = 0; i < 6; ++i)
            counts[i] = bigEndian32(file + at + 20 + 4 * i);
    };
    readCounts(0);
    uint64_t at = HEADER;
    uint64_t width = 4;
    if (file[4] != '\0') {
        at += counts[3] * 5 + counts[4] * 6 + counts[5] + counts[2] * 8 + counts[1] + counts[0];
        if (at + HEADER > size || memcmp(file + at, "TZif", 4) != 0)
            return 0;
        readCounts(at);
        at += HEADER;
        width = 8;
    }
    const uint64_t timeCount = counts[3], typeCount = counts[4], charCount = counts[5];
    const uint64_t end =
        at + timeCount * (width + 1) + typeCount * 6 + charCount + counts[2] * (width + 4) + counts[1] + counts[0];
    if (end > size || typeCount == 0)
        return 0;
    if (timeCount > ZONE_TRANSITIONS_MAX || typeCount > ZONE_TYPES_MAX || charCount > ZONE_CHARS_MAX ||
        counts[2] != 0)
        return -1;
    zone.transitionCount = static_cast<uint32_t>(timeCount);
    for (uint64_t i = 0; i < timeCount; ++i) {
        const unsigned char* p = file + at + i * width;
        zone.transitions[i] = width == 8 ? static_cast<int64_t>((uint64_t{bigEndian32(p)} << 32) | bigEndian32(p + 4))
                                         : int64_t{static_cast<int32_t>(bigEndian32(p))};
    }
    at += timeCount * width;
    for (uint64_t i = 0; i < timeCount; ++i) {
        if (file[at + i] >= typeCount)
            return 0;
        zone.transitionType[i] = file[at + i];
    }
    at += timeCount;
    zone.typeCount = static_cast<uint32_t>(typeCount);
    for (uint64_t i = 0; i < typeCount; ++i) {
        const unsigned char* p = file + at + i * 6;
        if (p[4] > 1 || p[5] >= charCount)
            return 0;
        zone.types[i] = {static_cast<int32_t>(bigEndian32(p)), p[4], p[5]};
    }
    at += typeCount * 6;
    memcpy(zone.names, file + at, charCount);
    zone.names[charCount] = '\0';
    // The last line, "\n<POSIX TZ string>\n", for the times after the last
    // transition; an empty one is none.
    if (width == 8 && end + 1 < size && file[end] == '\n') {
        zoneFile[size - 1] = '\0';
        const char* rule = reinterpret_cast<const char*>(file + end + 1);
        if (*rule != '\0') {
            if (!readPosixZone(rule, zone.posix))
                return -1;
            zone.hasRule = true;
        }
    }
    return 1;
}

uint64_t textHash(const char* text, size_t& length)
{
    uint64_t hash = UINT64_C(14695981039346656037);
    for (length = 0; text[length]; ++length)
        hash = (hash ^ static_cast<unsigned char>(text[length])) * UINT64_C(1099511628211);
    return hash;
}

// Whether the snapshot was read for this value of TZ (null: unset).
bool readFor(const ZoneSnapshot& zone, const char* tz)
{
    if (!tz)
        return !zone.tzSet;
    size_t length = 0;
    const uint64_t hash = textHash(tz, length);
    return zone.tzSet && zone.tzLength == length && zone.tzHash == hash;
}

// Reads the zone as glibc's tzset does: TZ unset is /etc/localtime, empty
// is UTC; a leading ':' is dropped; then a zone file by that name (under
// TZDIR or /usr/share/zoneinfo unless it starts with '/'), or else a POSIX
// TZ string.
void readZone(ZoneSnapshot& zone, const char* tzValue)
{
    memset(&zone, 0, sizeof zone);
    zone.tzSet = tzValue != nullptr;
    if (tzValue)
        zone.tzHash = textHash(tzValue, zone.tzLength);
    const char* tz = tzValue;
    if (tz && *tz == '\0')
        tz = "Universal";
    if (tz && *tz == ':')
        ++tz;
    if (!tz)
        tz = ZONE_DEFAULT_FILE;
    const int file = *tz ? readZoneFile(tz, zone) : 0;
    if (file != 0) {
        zone.source = file > 0 ? ZoneSnapshot::TZFILE : ZoneSnapshot::UNREAD;
        return;
    }
    memset(&zone.posix, 0, sizeof zone.posix);
    zone.hasRule = false;
    zone.transitionCount = 0;
    zone.typeCount = 0;
    zone.source = ZoneSnapshot::POSIX;
    if (*tz == '\0' || strcmp(tz, ZONE_DEFAULT_FILE) == 0) {
        // No zone: UTC.
        strcpy(zone.posix.name[0], "UTC");
        strcpy(zone.posix.name[1], "UTC");
    } else if (!readPosixZone(tz, zone.posix)) {
        zone.source = ZoneSnapshot::UNREAD;
    }
}

// In the parent: reads the zone anew when TZ is no longer what the
// snapshot published was read for, or none is.
void noticeZone()
{
    if (zoneBusy.test_and_set(std::memory_order_acquire))
        return;
    const char* tz = getenv("TZ");
    const ZoneSnapshot* now = zoneNow.load(std::memory_order_relaxed);
    if (!now || !readFor(*now, tz)) {
        ZoneSnapshot& next = now == &zones[0] ? zones[1] : zones[0];
        readZone(next, tz);
        zoneNow.store(&next, std::memory_order_release);
    }
    zoneBusy.clear(std::memory_order_release);
}

bool zoneFieldsAt(int64_t seconds, struct tm& fields)
{
    const ZoneAt at = zoneAt(zoneNow.load(std::memory_order_acquire), seconds);
    return fieldsAt(seconds, at.offset, at.isdst, at.name, fields);
}

bool readZoneAtLoad()
{
    noticeZone();
    return true;
}

const bool zoneReadAtLoad = readZoneAtLoad();

// Set in a child forked while the library is loaded.
std::atomic<bool> inForkedChild{false};

// The child's only thread holds no zoneBusy (it read the zone before the
// fork); another thread of the parent may have.
void markForkedChild()
{
    inForkedChild.store(true, std::memory_order_relaxed);
    zoneBusy.clear(std::memory_order_relaxed);
}

// The zone read before each fork too, so that a child has the one TZ names
// then, though the parent changed TZ and made no stamp since.
StorForkSafe clockInChild(noticeZone, nullptr, markForkedChild);

} // namespace

bool StorLocalTime(time_t secondsIN, struct tm& fieldsOUT)
{
    if (inForkedChild.load(std::memory_order_relaxed))
        return zoneFieldsAt(secondsIN, fieldsOUT);
    noticeZone();
    return localtime_r(&secondsIN, &fieldsOUT) != nullptr;
}

bool StorUtcTime(time_t secondsIN, struct tm& fieldsOUT) { return fieldsAt(secondsIN, 0, 0, "GMT", fieldsOUT); }

time_t StorMakeLocalTime(struct tm& fieldsINOUT)
{
    if (!inForkedChild.load(std::memory_order_relaxed)) {
        noticeZone();
        return mktime(&fieldsINOUT);
    }
    // The fields as they stand, each carried into the next as mktime does.
    const struct tm& f = fieldsINOUT;
    const int64_t month = f.tm_mon;
    const int64_t year = int64_t{f.tm_year} + 1900 + floorDiv(month, 12);
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month - floorDiv(month, 12) * 12 + 1), 1) +
                         f.tm_mday - 1;
    const int64_t local = days * DAY + int64_t{f.tm_hour} * 3600 + int64_t{f.tm_min} * 60 + f.tm_sec;
    // The local time read with the offset of a day before and of a day
    // after: a time that both name (a change's repeated hour) is the
    // earlier, and one that neither names (its skipped hour) is read with
    // the offset before, as glibc's mktime reads them; summer time or not,
    // when given, picks between the two.
    const ZoneSnapshot* zone = zoneNow.load(std::memory_order_acquire);
    const ZoneAt before = zoneAt(zone, local - DAY), after = zoneAt(zone, local + DAY);
    const int64_t early = local - before.offset, late = local - after.offset;
    const bool earlyNamed = zoneAt(zone, early).offset == before.offset;
    const bool lateNamed = zoneAt(zone, late).offset == after.offset;
    int64_t seconds = earlyNamed || !lateNamed ? early : late;
    if (f.tm_isdst >= 0 && earlyNamed == lateNamed) {
        const int wanted = f.tm_isdst > 0;
        if (before.isdst != wanted && after.isdst == wanted)
            seconds = late;
    }
    struct tm fields;
    if (static_cast<time_t>(seconds) != seconds || seconds == -1 || !zoneFieldsAt(seconds, fields))
        return static_cast<time_t>(-1);
    fieldsINOUT = fields;
    return static_cast<time_t>(seconds);
}

namespace {

// The fields in ctime_r's form, without its line end; false for a year it
// cannot write in that form.
bool ctimeText(const struct tm& f, char (&textOUT)[STOR_CTIME_SIZE])
{
    if (f.tm_year > INT_MAX - 1900)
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

} // namespace

bool StorCtime(time_t secondsIN, char (&textOUT)[STOR_CTIME_SIZE])
{
    textOUT[0] = '\0';
    struct tm f;
    return StorLocalTime(secondsIN, f) && ctimeText(f, textOUT);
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
