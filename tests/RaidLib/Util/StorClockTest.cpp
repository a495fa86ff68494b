#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <sys/time.h>

#include "RaidLib/Util/StorClock.h"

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

} // namespace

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
