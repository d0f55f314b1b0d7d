#include "base/file_time.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

#include "platform/files.h"

namespace vuzad {
namespace {

// Dates with their file times, worked out independently of this code.
struct KnownDate {
    CivilDate date;
    int64_t midnight;
};

const KnownDate KnownDates[] = {
    {{1601, 1, 1}, 0},
    {{1601, 3, 1}, 50976000000000},
    {{1700, 3, 1}, 31292352000000000},  // 1700 is no leap year
    {{1850, 1, 1}, 78576480000000000},
    {{1899, 1, 1}, 94039488000000000},
    {{1899, 12, 31}, 94353984000000000},
    {{1900, 1, 1}, 94354848000000000},
    {{1900, 3, 1}, 94405824000000000},  // nor is 1900
    {{1970, 1, 1}, 116444736000000000},
    {{2000, 2, 29}, 125962560000000000},  // but 2000 is
    {{2017, 3, 29}, 131352192000000000},
    {{2100, 3, 1}, 157520160000000000},
    {{9999, 12, 31}, 2650466880000000000},
};

TEST(FileTime, KnownDatesConvertBothWays) {
    for (const KnownDate& known : KnownDates) {
        SCOPED_TRACE(testing::Message() << known.date.year << "-" << known.date.month << "-" << known.date.day);
        EXPECT_EQ(fileTimeOfUtcMidnight(known.date.year, known.date.month, known.date.day), known.midnight);
        EXPECT_EQ(utcDateOfFileTime(known.midnight), known.date);
        // The last tick of the day still belongs to it.
        EXPECT_EQ(utcDateOfFileTime(known.midnight + FileTicksPerDay - 1), known.date);
    }
}

TEST(FileTime, EveryDayFrom1601To9999FollowsTheCalendar) {
    // Walk day by day with a plain calendar and compare: catches a wrong leap
    // rule or an off-by-one at any month or era boundary.
    auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    auto daysIn = [&](int y, int m) {
        static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && isLeap(y) ? 29 : Days[m - 1];
    };
    CivilDate date{1601, 1, 1};
    int64_t midnight = 0;
    int mismatches = 0;
    while (date.year <= 9999 && mismatches < 5) {
        if (fileTimeOfUtcMidnight(date.year, date.month, date.day) != midnight ||
            !(utcDateOfFileTime(midnight + FileTicksPerDay / 2) == date)) {
            ADD_FAILURE() << date.year << "-" << date.month << "-" << date.day;
            ++mismatches;
        }
        midnight += FileTicksPerDay;
        if (++date.day > daysIn(date.year, date.month)) {
            date.day = 1;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FileTime, TimesBefore1601CountBackwards) {
    EXPECT_EQ(utcDateOfFileTime(-1), (CivilDate{1600, 12, 31}));
    EXPECT_EQ(utcDateOfFileTime(-FileTicksPerDay), (CivilDate{1600, 12, 31}));
    EXPECT_EQ(utcDateOfFileTime(-FileTicksPerDay - 1), (CivilDate{1600, 12, 30}));
    EXPECT_EQ(utcDateOfFileTime(fileTimeOfUtcMidnight(1600, 2, 29)), (CivilDate{1600, 2, 29}));
}

TEST(FileTime, FromUnix) {
    constexpr int64_t Epoch = 116444736000000000;  // 1970-01-01 as a file time
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t seconds, nanoseconds, expected;
    } cases[] = {
        {0, 0, Epoch},
        {0, 99, Epoch},  // below one tick
        {0, 100, Epoch + 1},
        {1, 999'999'999, Epoch + 19'999'999},
        {-1, 0, Epoch - 10'000'000},
        {-1, 999'999'900, Epoch - 1},  // a time stamp before 1970 as statx gives it
        {0, -100, Epoch - 1},          // the same instant, not normalised
        {0, 1'500'000'000, Epoch + 15'000'000},
        {-11'644'473'600, 0, 0},  // 1601-01-01
        {1'600'000'000, 123'456'789, Epoch + 16'000'000'001'234'567},
        {Max, 0, Max},  // saturates instead of wrapping
        {Min, 0, Min},
        {922'337'203'685, 0, Max},  // just past the end after the shift to 1601
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileTimeFromUnix(c.seconds, c.nanoseconds), c.expected)
            << c.seconds << " s " << c.nanoseconds << " ns";
    }
}

// Sets TZ for one test and puts the old value back.
class LocalMidnight : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TZ")) saved_ = old;
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(LocalMidnight, UsesTheZoneInForceOnThatDate) {
    constexpr int64_t Hour = 3600 * FileTicksPerSecond;
    constexpr int64_t Minute = 60 * FileTicksPerSecond;
    struct Case {
        const char* zone;
        CivilDate date;
        int64_t utcMinusLocal;
    } cases[] = {
        {"UTC0", {2020, 3, 1}, 0},
        {"EST5", {2020, 3, 1}, 5 * Hour},                           // midnight there is 05:00 UTC
        {"<+0530>-5:30", {2020, 3, 1}, -(5 * Hour + 30 * Minute)},  // 18:30 UTC the day before
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2021, 1, 15}, -1 * Hour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2021, 7, 1}, -2 * Hour},  // summer time on that date
        {"<-12>12", {1899, 1, 1}, 12 * Hour},
    };
    for (const Case& c : cases) {
        useZone(c.zone);
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(fileTimeOfLocalMidnight(c.date.year, c.date.month, c.date.day),
                  fileTimeOfUtcMidnight(c.date.year, c.date.month, c.date.day) + c.utcMinusLocal);
    }
}

}  // namespace
}  // namespace vuzad
