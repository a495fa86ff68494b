#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorClock.h"
#include "support/TestUtil.h"

namespace {

// A fixed clock for the time tests, counting its readings.
struct timeval fixedTime;
int clockReadings;

int countingClock(struct timeval* tv, struct timezone* tz)
{
    ++clockReadings;
    *tv = fixedTime;
    if (tz) {
        tz->tz_minuteswest = -60;
        tz->tz_dsttime = 1;
    }
    return 0;
}

class FixedClock {
public:
    FixedClock(time_t seconds, long usec)
    {
        fixedTime.tv_sec = seconds;
        fixedTime.tv_usec = usec;
        clockReadings = 0;
        previous_ = StorSetClock(&countingClock);
    }
    ~FixedClock() { StorSetClock(previous_); }

private:
    StorClockFunc previous_;
};

StorTimeInfo utcAt(time_t seconds, long usec)
{
    FixedClock clock(seconds, usec);
    return StorTimeInfo(STOR_GMT_TIME);
}

const time_t JAN_1_2026 = 1767225600; // 2026-01-01 00:00:00 UTC

// The time zone of the environment for a test's time, tzset after each
// change; TZ=UTC again at its end, as the tests run.
class ZoneForTest {
public:
    explicit ZoneForTest(const std::string& zone) { set(zone.c_str()); }
    ~ZoneForTest() { set("UTC"); }
    static void set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
};

bool sameFields(const struct tm& a, const struct tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec && a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday &&
           a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff;
}

// Every stamp of the library that allocates nothing: local and UTC fields,
// ctime's text, a date's fields.
void stampWithoutAllocating()
{
    StorTimeInfo local(STOR_LOCAL_TIME), utc(STOR_GMT_TIME);
    char text[STOR_CTIME_SIZE];
    StorCtime(time(nullptr), text);
    Date date;
    struct tm fields;
    StorLocalTime(time(nullptr), fields);
    StorMakeLocalTime(fields);
}

// Every stamp of the library, as a forked child makes it: those, and a
// date's text.
void stampEveryWay()
{
    stampWithoutAllocating();
    Date().toString();
}

// Runs `body` in a forked child, which ends with what it returns; the
// child's status, -1 when it had not ended within a minute (killed then).
int inChild(const std::function<int()>& body)
{
    return testsupport::runChild([&](int) { _exit(body()); }, std::chrono::minutes(1), std::chrono::minutes(1))
        .status;
}

// The instants at which local time's offset changes in 2027, as glibc
// gives them in the zone of the environment.
std::vector<time_t> changesIn2027()
{
    const time_t start = 1798761600, end = 1830297600; // 2027-01-01, 2028-01-01 UTC
    const auto offsetAt = [](time_t t) {
        struct tm fields;
        localtime_r(&t, &fields);
        return fields.tm_gmtoff;
    };
    std::vector<time_t> changes;
    for (time_t t = start; t + 3600 <= end; t += 3600) {
        if (offsetAt(t) == offsetAt(t + 3600))
            continue;
        time_t lo = t, hi = t + 3600; // the offset of lo, then that of hi
        while (hi - lo > 1) {
            const time_t mid = lo + (hi - lo) / 2;
            (offsetAt(mid) == offsetAt(lo) ? lo : hi) = mid;
        }
        changes.push_back(hi);
    }
    return changes;
}

// A zone file (version 2) that glibc reads, one hour east of UTC ("XST"),
// with a leap second, which the snapshot of a forked child does not hold.
std::string zoneFileWithALeapSecond()
{
    std::string file;
    const auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file += static_cast<char>((v >> shift) & 0xFF);
    };
    for (const int width : {4, 8}) {
        file += "TZif2";
        file += std::string(15, '\0');
        for (const uint32_t count : {0u, 0u, 1u, 0u, 1u, 4u}) // UT, standard, leap, times, types, names
            put32(count);
        put32(3600);
        file += std::string("\0\0XST\0", 6);
        if (width == 8)
            put32(0);
        put32(78796800); // 1972-07-01, one second added
        put32(1);
    }
    return file + "\nXST-1\n";
}

} // namespace

// A forked child's local time is glibc's, as the parent computes it for
// the same instants: the fields, ctime's text, a stamp by the clock and the
// conversion back, a second before, at and after each change of 2027 and
// in the middle of each season, in zones with summer time (a half-hour's
// south of the equator too), named every way TZ names one, each set with
// tzset by the parent before its fork. A zone the child's snapshot cannot
// hold gives UTC, named so.
TEST(StorClock, AForkedChildsLocalTimeIsGlibcs)
{
    testsupport::TempCwd here;
    const std::string leapFile = here.path() + "/leap";
    {
        const std::string bytes = zoneFileWithALeapSecond();
        FILE* f = fopen(leapFile.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(fclose(f), 0);
    }
    struct Case {
        std::string tz; // "-" unsets TZ
        bool utcInChild;
    };
    const Case cases[] = {
        {"Europe/Berlin", false},
        {":America/New_York", false},
        {"/usr/share/zoneinfo/Australia/Lord_Howe", false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", false},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", false},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", false},
        {"XST-5:30", false},
        {"Nowhere/Zone", false},
        {"", false},
        {"-", false},
        {leapFile, true},
        {"America/New_York", false},
    };
    const auto setZone = [](const std::string& tz) {
        if (tz == "-")
            unsetenv("TZ");
        else
            setenv("TZ", tz.c_str(), 1);
        tzset();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("TZ=" + c.tz);
        setZone(c.tz);
        std::vector<time_t> instants;
        std::vector<time_t> bounds = changesIn2027();
        for (const time_t change : bounds)
            instants.insert(instants.end(), {change - 1, change, change + 1});
        bounds.insert(bounds.begin(), 1798761600);
        bounds.push_back(1830297600);
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            instants.push_back(bounds[i] + (bounds[i + 1] - bounds[i]) / 2);
        if (c.tz.find('/') != std::string::npos && c.tz != leapFile && c.tz != "Nowhere/Zone")
            EXPECT_EQ(instants.size(), 9u) << "two changes a year";
        if (c.utcInChild) {
            struct tm fields;
            localtime_r(&instants[0], &fields);
            EXPECT_EQ(fields.tm_gmtoff, 3600) << "glibc reads the file";
            setZone("UTC"); // glibc's UTC of a zone with leap seconds has them
        }
        // glibc's answers, here in the parent. The conversion back is given
        // the fields with summer time or not, which picks one of a repeated
        // hour's two times: it gives the instant again.
        struct Expected {
            struct tm fields;
            std::string zone, text;
        };
        std::vector<Expected> expected(instants.size());
        for (size_t i = 0; i < instants.size(); ++i) {
            Expected& e = expected[i];
            ASSERT_NE(localtime_r(&instants[i], &e.fields), nullptr);
            e.zone = e.fields.tm_zone;
            char text[64];
            ASSERT_NE(ctime_r(&instants[i], text), nullptr);
            e.text = std::string(text, strlen(text) - 1);
        }
        setZone(c.tz);
        const std::vector<std::string> answers = testsupport::runChildrenAtOnce(
            {[&] {
                std::string wrong;
                for (size_t i = 0; i < instants.size(); ++i) {
                    const Expected& e = expected[i];
                    const std::string at = "at " + std::to_string(instants[i]) + " (" + e.text + "): ";
                    struct tm fields;
                    if (!StorLocalTime(instants[i], fields) || !sameFields(fields, e.fields) ||
                        e.zone != fields.tm_zone)
                        wrong += at + "fields " + std::to_string(fields.tm_hour) + ":" +
                                 std::to_string(fields.tm_min) + " " + fields.tm_zone + "\n";
                    char text[STOR_CTIME_SIZE];
                    if (!StorCtime(instants[i], text) || e.text != text)
                        wrong += at + "text " + text + "\n";
                    FixedClock clock(instants[i], 0);
                    const StorTimeInfo stamp(STOR_LOCAL_TIME);
                    if (stamp.hour != static_cast<uint32_t>(e.fields.tm_hour) ||
                        stamp.minute != static_cast<uint32_t>(e.fields.tm_min) ||
                        stamp.dayOfMonth != static_cast<uint32_t>(e.fields.tm_mday))
                        wrong += at + "stamp " + std::to_string(stamp.hour) + ":" + std::to_string(stamp.minute) +
                                 "\n";
                    struct tm made = e.fields;
                    made.tm_gmtoff = 0;
                    if (StorMakeLocalTime(made) != instants[i] || !sameFields(made, e.fields))
                        wrong += at + "made " + std::to_string(made.tm_hour) + ":" + std::to_string(made.tm_min) +
                                 "\n";
                }
                return wrong;
            }},
            std::chrono::minutes(1));
        EXPECT_EQ(answers.at(0), "");
    }
    ZoneForTest::set("UTC");
}

// A TZ string that names a summer time without its rule: a forked child
// gives it the United States' rule (2:00 local time on March's second Sunday
// and on November's first), with the string's own names and offsets. glibc
// takes New York's changes from its file posixrules instead, hours apart
// (StorClock.cpp), so these are not compared with glibc's.
TEST(StorClock, AForkedChildGivesASummerTimeWithoutRuleTheUnitedStatesRule)
{
    ZoneForTest zone("AAA3BBB2");
    struct tm now;
    StorLocalTime(time(nullptr), now); // the zone read
    EXPECT_EQ(0, inChild([] {
        // 2027-03-14 05:00 and 2027-11-07 04:00 UTC, and a second before each.
        const struct {
            time_t at;
            long offset;
            const char* name;
        } expected[] = {{1805000399, -3 * 3600, "AAA"},
                        {1805000400, -2 * 3600, "BBB"},
                        {1825559999, -2 * 3600, "BBB"},
                        {1825560000, -3 * 3600, "AAA"}};
        int row = 0;
        for (const auto& e : expected) {
            ++row;
            struct tm fields;
            if (!StorLocalTime(e.at, fields) || fields.tm_gmtoff != e.offset || strcmp(fields.tm_zone, e.name) != 0 ||
                fields.tm_isdst != (e.offset == -2 * 3600))
                return row;
        }
        return 0;
    }));
}

// The breakdowns are glibc's, in the parent and in a forked child, which
// makes them by arithmetic of its own from the zone the parent read: UTC
// fields and ctime's text for times around the ends of months, leap days,
// centuries, the year 10000 that ctime cannot write and the ends of what
// the fields hold; local fields and their conversion back (normalised as
// mktime normalises them) in a zone 5:30 east of UTC.
TEST(StorClock, BreakdownsAreGlibcsInTheParentAndInAForkedChild)
{
    std::vector<time_t> times = {0, -1, 86399, 951782400 /* 2000-02-29 */, 951868799, JAN_1_2026 + 365 * 86400 - 1,
                                 INT32_MAX, INT32_MIN};
    if (sizeof(time_t) == 8) {
        // 2100-02-28, 1899-12-31, the last second of 9999, the first of 10000,
        // a year the fields hold and two they do not.
        for (const int64_t t : {INT64_C(4107542399), INT64_C(-2208988801), INT64_C(253402300799),
                                INT64_C(253402300800), INT64_C(60000000000000000), INT64_C(70000000000000000),
                                INT64_MIN})
            times.push_back(static_cast<time_t>(t));
    }
    const auto fieldsOf = [](int year, int month, int day, int hour, int minute) {
        struct tm fields;
        std::memset(&fields, 0, sizeof fields);
        fields.tm_year = year - 1900;
        fields.tm_mon = month;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        return fields;
    };
    const struct tm given[] = {fieldsOf(2026, 13, 0, 25, 0), fieldsOf(2000, -1, 31, 0, -90),
                               fieldsOf(1969, 11, 31, 23, 59)};
    // Compares each with glibc's answer, made here in the parent.
    const auto compare = [&]() {
        int row = 0;
        for (const time_t t : times) {
            ++row;
            struct tm ours, theirs;
            const bool utcOk = StorUtcTime(t, ours);
            if (utcOk != (gmtime_r(&t, &theirs) != nullptr) || (utcOk && !sameFields(ours, theirs)))
                return row;
            const bool localOk = StorLocalTime(t, ours);
            if (localOk != (localtime_r(&t, &theirs) != nullptr) || (localOk && !sameFields(ours, theirs)))
                return 100 + row;
            char text[STOR_CTIME_SIZE], glibc[64];
            const bool textOk = StorCtime(t, text);
            if (textOk != (ctime_r(&t, glibc) != nullptr) ||
                (textOk ? std::string(text) + "\n" != glibc : text[0] != '\0'))
                return 200 + row;
        }
        return 0;
    };
    ZoneForTest zone("XST-5:30");
    struct tm now;
    StorLocalTime(time(nullptr), now); // the zone read
    EXPECT_EQ(0, compare());
    // In the child, against glibc's answers given from the parent.
    struct Expected {
        bool utcOk, localOk, textOk;
        struct tm utc, local;
        char text[64];
    };
    std::vector<Expected> expected(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        Expected& e = expected[i];
        e.utcOk = gmtime_r(&times[i], &e.utc) != nullptr;
        e.localOk = localtime_r(&times[i], &e.local) != nullptr;
        e.textOk = ctime_r(&times[i], e.text) != nullptr;
    }
    struct tm made[3];
    time_t madeSeconds[3];
    for (int i = 0; i < 3; ++i) {
        made[i] = given[i];
        madeSeconds[i] = mktime(&made[i]);
    }
    EXPECT_EQ(0, inChild([&] {
        for (size_t i = 0; i < times.size(); ++i) {
            const Expected& e = expected[i];
            struct tm ours;
            char text[STOR_CTIME_SIZE];
            if (StorUtcTime(times[i], ours) != e.utcOk || (e.utcOk && !sameFields(ours, e.utc)))
                return 10 + static_cast<int>(i);
            if (StorLocalTime(times[i], ours) != e.localOk || (e.localOk && !sameFields(ours, e.local)))
                return 30 + static_cast<int>(i);
            if (StorCtime(times[i], text) != e.textOk || (e.textOk && std::string(text) + "\n" != e.text))
                return 50 + static_cast<int>(i);
        }
        for (int i = 0; i < 3; ++i) {
            struct tm fields = given[i];
            if (StorMakeLocalTime(fields) != madeSeconds[i] || !sameFields(fields, made[i]))
                return 70 + i;
        }
        return 0;
    }));
}

// A child forked while another thread of the process stamps times returns
// from every stamp of its own, twenty times in a row (glibc's time
// functions take a lock that a fork does not make anew). The other thread
// allocates nothing, and the first fork waits for its first round of
// stamps, its start over: AddressSanitizer's runtime (clang 14) has no fork
// handlers, and a child forked while that thread held one of the
// allocator's locks (in a free, or in its start) would wait for it for
// ever at its own first free (seen: the child spinning in the runtime
// under operator delete, from Date::toString).
TEST(StorClock, AChildStampsWhileAnotherThreadStamps)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> stamped{false};
    std::thread stamper([&] {
        while (!stop.load()) {
            stampWithoutAllocating();
            stamped = true;
        }
    });
    while (!stamped.load())
        std::this_thread::yield();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, inChild([] {
            stampEveryWay();
            return 0;
        })) << "fork "
            << i;
    stop = true;
    stamper.join();
}

// The same with glibc's time zone lock held for certain: another thread
// reads the zone from a FIFO (TZ=:path), which holds glibc's lock until the
// FIFO's writer closes it.
TEST(StorClock, AChildStampsWhileGlibcHoldsItsTimeZoneLock)
{
    testsupport::TempCwd here;
    const std::string fifo = here.path() + "/zone";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string zone = ":" + fifo;
    setenv("TZ", zone.c_str(), 1);
    std::thread reader([] { tzset(); });
    // The writer's end opens once the reader is in its open, within glibc's
    // lock, where it stays until the end is closed.
    int writer = -1;
    const auto giveUp = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(1));
    while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(writer, 0) << strerror(errno);
    if (writer >= 0) {
        EXPECT_EQ(0, inChild([] {
            stampEveryWay();
            return 0;
        }));
        close(writer);
    }
    reader.join();
    ZoneForTest::set("UTC");
}

TEST(StorTimeInfo, NamesAndOutOfRangeIndexes)
{
    StorTimeInfo t = utcAt(JAN_1_2026 + 3 * 86400, 0); // Sunday 4 January
    EXPECT_STREQ(t.MonthStr(), "January");
    EXPECT_STREQ(t.MonthAbbrev(), "Jan");
    EXPECT_STREQ(t.DayOfWeekStr(), "Sunday");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "Sun");
    t.month = 11;
    t.dayOfWeek = 6;
    EXPECT_STREQ(t.MonthStr(), "December");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "Sat");
    t.month = 12;
    t.dayOfWeek = 7;
    EXPECT_STREQ(t.MonthStr(), "???");
    EXPECT_STREQ(t.MonthAbbrev(), "???");
    EXPECT_STREQ(t.DayOfWeekStr(), "???");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "???");
}

TEST(StorTimeInfo, OneClockReadingGivesDateAndMilliseconds)
{
    // The last microsecond of 2026: date, time and milliseconds all come from
    // this one reading.
    FixedClock clock(JAN_1_2026 + 365 * 86400 - 1, 999999);
    StorTimeInfo t(STOR_GMT_TIME);
    EXPECT_EQ(clockReadings, 1);
    EXPECT_EQ(t.year, 2026u);
    EXPECT_EQ(t.month, 11u);
    EXPECT_EQ(t.dayOfMonth, 31u);
    EXPECT_EQ(t.dayOfWeek, 4u);
    EXPECT_EQ(t.hour, 23u);
    EXPECT_EQ(t.minute, 59u);
    EXPECT_EQ(t.second, 59u);
    EXPECT_EQ(t.msecs, 999u);
    EXPECT_EQ(static_cast<int32_t>(t.timeZone), -60);
    EXPECT_TRUE(t.bDST);

    StorTimeInfo local(STOR_LOCAL_TIME); // TZ=UTC in the tests
    EXPECT_EQ(local.BigTime(), t.BigTime());
}

TEST(StorTimeInfo, BigTimePacksFieldsInOrder)
{
    StorTimeInfo first = utcAt(JAN_1_2026, 0);
    EXPECT_EQ(first.BigTime(), (2026ULL << 48) | (1ULL << 36));

    StorTimeInfo last = utcAt(JAN_1_2026 + 365 * 86400 - 1, 999000);
    EXPECT_EQ(last.BigTime(), (2026ULL << 48) | (11ULL << 44) | (31ULL << 36) | (23ULL << 28) | (59ULL << 20) |
                                  (59ULL << 12) | 999ULL);

    // Each later instant gives a larger key.
    const time_t steps[][2] = {{0, 1000}, {1, 0}, {60, 0}, {3600, 0}, {86400, 0}, {31 * 86400, 0}};
    for (const auto& step : steps) {
        StorTimeInfo later = utcAt(JAN_1_2026 + 40 * 86400 + step[0], static_cast<long>(step[1]));
        StorTimeInfo earlier = utcAt(JAN_1_2026 + 40 * 86400, 0);
        EXPECT_GT(later.BigTime(), earlier.BigTime()) << step[0] << "s " << step[1] << "us";
    }
    EXPECT_GT(utcAt(JAN_1_2026 + 365 * 86400, 0).BigTime(), last.BigTime());
}

// A wait is at least as long as asked (load can only lengthen it, so the
// lower bound holds on any machine); none or a negative one returns. The
// upper bounds are guards against a hang, generous for a loaded machine; a
// wait counted in seconds instead of milliseconds (120 s) still fails them.
TEST(MilliSleep, WaitsTheGivenMilliseconds)
{
    using clock = std::chrono::steady_clock;
    const auto guard = std::chrono::seconds(30);
    auto start = clock::now();
    MilliSleep(0);
    MilliSleep(-5);
    EXPECT_LT(clock::now() - start, guard);

    start = clock::now();
    MilliSleep(120);
    auto waited = clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(120));
    EXPECT_LT(waited, guard);
}
