#include "engine/analysis/random_numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/digit_mask.h"

namespace vuzad {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t DecimalScale = 10000000000000000ull;  // 10^16, the mask's 16 decimals
constexpr size_t EarlyValues = 24;

// Writes v (0 <= v < 1) as the mask "#.################" would, into out,
// and returns the number of characters (1 to 17). The 16-decimal rounding is
// done exactly on the binary value, ties to even, as printf would do it, but
// without printf's cost: v = m * 2^-s with a 64-bit m, so v * 10^16 is
// m * 10^16 / 2^s, and m * 10^16 fits in 128 bits.
size_t writeFraction(long double v, char* out) {
    int exponent = 0;
    long double fraction = std::frexp(v, &exponent);  // v = fraction * 2^exponent, fraction in [0.5, 1)
    uint64_t rounded = 0;
    if (v > 0) {
        auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        int shift = 64 - exponent;  // v = mantissa * 2^-shift, shift > 64 since v < 1
        if (shift < 128) {
            Wide product = static_cast<Wide>(mantissa) * DecimalScale;
            Wide quotient = product >> shift;
            Wide remainder = product - (quotient << shift);
            Wide half = static_cast<Wide>(1) << (shift - 1);
            if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
            rounded = static_cast<uint64_t>(quotient);
        }
    }
    // Rounding up to 1 would put a digit before the point, which a number
    // in [0, 1) must never show.
    if (rounded >= DecimalScale) rounded = DecimalScale - 1;
    if (rounded == 0) {
        out[0] = '0';
        return 1;
    }
    char digits[16];
    for (int k = 15; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
    }
    int kept = 16;
    while (digits[kept - 1] == '0') --kept;
    out[0] = '.';
    std::memcpy(out + 1, digits, static_cast<size_t>(kept));
    return static_cast<size_t>(kept) + 1;
}

// Writes the 18-character record of v into out.
void writeRecord(long double v, char* out) {
    if (v >= 0 && v < 1) {
        size_t n = writeFraction(v, out);
        std::memset(out + n, ' ', RandomRecordWidth - n);
        return;
    }
    // Outside [0, 1) the generator never goes; the general mask keeps the
    // text honest should it ever be asked.
    std::string text = formatMask(v, "#.################");
    text.resize(RandomRecordWidth, ' ');
    std::memcpy(out, text.data(), RandomRecordWidth);
}

}  // namespace

void RandomNumberTable::start(long double firstTime) { accumulator_ = firstTime - std::trunc(firstTime); }

void RandomNumberTable::update(size_t i) {
    long double& entry = values_[i];
    accumulator_ = accumulator_ + (static_cast<long double>(i) + entry);
    long double stirred = entry * accumulator_ + accumulator_;
    entry = stirred - std::trunc(stirred);
}

std::string formatRandomRecord(long double v) {
    std::string record(RandomRecordWidth, ' ');
    writeRecord(v, record.data());
    return record;
}

void generateRandomNumbers(RandomNumberTable& table, long double t1, long double t2, std::string& text,
                           const std::function<void(size_t i, long double v)>& onEarlyValue) {
    table.start(t1);
    // A time of day lies in [0, 86400); anything else (never seen from the
    // clock) counts as 0 rather than giving a count the loop cannot use.
    long double phase = std::fmod(t2, 10.0L);
    if (!(phase >= 0)) phase = 0;
    auto warmUps = static_cast<int>(std::nearbyint(10 + phase));
    for (int pass = 0; pass <= warmUps; ++pass)
        for (size_t i = 0; i < RandomCount; ++i) table.update(i);

    text.assign(RandomTextSize, ' ');
    char* out = text.data();
    for (size_t i = 0; i < RandomCount; ++i) {
        table.update(i);
        long double v = table.value(i);
        char* record = out + i * RandomRecordSize;
        writeRecord(v, record);
        record[RandomRecordWidth] = '\r';
        record[RandomRecordWidth + 1] = '\n';
        if (i < EarlyValues && onEarlyValue) onEarlyValue(i, v);
    }
}

}  // namespace vuzad
