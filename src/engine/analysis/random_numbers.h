#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vuzad {

inline constexpr size_t RandomCount = 50000;
inline constexpr size_t RandomRecordWidth = 18;                           // the number, padded with blanks
inline constexpr size_t RandomRecordSize = RandomRecordWidth + 2;         // followed by CR LF
inline constexpr size_t RandomTextSize = RandomCount * RandomRecordSize;  // 1,000,000 characters

// The generator of the random-number tool: a table of extended-precision
// values that every generation stirs with a running sum. The table starts
// as zeros and is carried from one generation to the next, so two
// generations in one process differ even when started at the same time.
class RandomNumberTable {
public:
    RandomNumberTable() : values_(RandomCount, 0.0L) {}

    // Restarts the running sum at the fractional part of the time of day.
    void start(long double firstTime);

    // One update of entry i: the sum grows by i + entry, and the entry
    // becomes the fractional part of entry * sum + sum.
    void update(size_t i);

    long double value(size_t i) const { return values_[i]; }
    long double accumulator() const { return accumulator_; }

private:
    std::vector<long double> values_;
    long double accumulator_ = 0;
};

// A value in [0, 1) with the mask "#.################", padded with blanks
// or cut to exactly 18 characters. No digit ever stands before the point: a
// value so close to 1 that 16 decimals would round it up shows as
// .9999999999999999. A value that rounds to no significant digit (exactly 0,
// which the generator gives only in degenerate cases) shows as "0".
std::string formatRandomRecord(long double v);

// One generation from the two readings of the time of day t1 and t2: the sum
// starts at frac(t1); w = round(10 + (t2 mod 10)), ties to even, and w + 1
// warm-up passes over the whole table precede the output pass. text becomes
// the 50000 records of 18 characters, each followed by CR LF. onEarlyValue,
// if set, receives each of the first 24 values as soon as it is made, for the
// panel's bars.
void generateRandomNumbers(RandomNumberTable& table, long double t1, long double t2, std::string& text,
                           const std::function<void(size_t i, long double v)>& onEarlyValue);

}  // namespace vuzad
