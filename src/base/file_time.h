#pragma once
#include <cstdint>

namespace vuzad {

// File times count 100-nanosecond ticks since 1601-01-01 00:00 UTC, the unit
// the program's dates and the encryption marker are written in on every
// platform. A Linux time stamp is turned into one with fileTimeFromUnix.
inline constexpr int64_t FileTicksPerSecond = 10'000'000;
inline constexpr int64_t FileTicksPerDay = 86'400 * FileTicksPerSecond;

// A calendar date in the proleptic Gregorian calendar.
struct CivilDate {
    int year;
    int month;  // 1..12
    int day;    // 1..31
    bool operator==(const CivilDate&) const = default;
};

// The UTC calendar date on which a file time falls. Exact for the years
// 1601..9999; file time 0 is 1601-01-01. Negative file times (before 1601)
// count backwards through the same calendar.
CivilDate utcDateOfFileTime(int64_t fileTime);

// The file time of 00:00:00.0000000 UTC on the given date. The month and day
// must be a valid date; years are meant to lie in 1601..9999.
int64_t fileTimeOfUtcMidnight(int year, int month, int day);

// Converts a Unix time stamp (seconds since 1970-01-01 UTC plus nanoseconds)
// to a file time, dropping the nanoseconds below one tick. Results outside
// the 64-bit range saturate at its ends.
int64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

}  // namespace vuzad
