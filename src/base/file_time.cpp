#include "base/file_time.h"

#include <limits>

namespace vuzad {

namespace {

// Days from 1601-01-01 to 1970-01-01; the civil-date arithmetic below counts
// from 1970 and is shifted by this much.
constexpr int64_t DaysFrom1601To1970 = 134'774;
constexpr int64_t SecondsFrom1601To1970 = DaysFrom1601To1970 * 86'400;

// Floor division: file times before 1601 are negative and must still land
// on the day that contains them, not on the next one.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// algorithm, which counts in 400-year eras of 146097 days).
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = floorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;                                    // 0..399
    const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // 0..365
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDate civilFromDays(int64_t days) {
    days += 719'468;
    const int64_t era = floorDiv(days, 146'097);
    const int64_t dayOfEra = days - era * 146'097;  // 0..146096
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0..365
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;                                      // 0..11, March first
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(year), month, day};
}

}  // namespace

CivilDate utcDateOfFileTime(int64_t fileTime) {
    return civilFromDays(floorDiv(fileTime, FileTicksPerDay) - DaysFrom1601To1970);
}

int64_t fileTimeOfUtcMidnight(int year, int month, int day) {
    return (daysFromCivil(year, month, day) + DaysFrom1601To1970) * FileTicksPerDay;
}

int64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    // Fold whole seconds out of the nanoseconds first, so that any
    // normalised or unnormalised pair gives the same instant.
    int64_t carry = floorDiv(nanoseconds, 1'000'000'000);
    int64_t ticksInSecond = (nanoseconds - carry * 1'000'000'000) / 100;  // 0..9999999
    int64_t total = 0;
    if (__builtin_add_overflow(seconds, carry, &total) ||
        __builtin_add_overflow(total, SecondsFrom1601To1970, &total) ||
        __builtin_mul_overflow(total, FileTicksPerSecond, &total) ||
        __builtin_add_overflow(total, ticksInSecond, &total)) {
        return seconds < 0 ? Min : Max;
    }
    return total;
}

}  // namespace vuzad
