#include "engine/analysis/random_numbers.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "base/digit_mask.h"

namespace vuzad {
namespace {

std::string padded(std::string text) {
    text.resize(RandomRecordWidth, ' ');
    return text;
}

// Replays one generation with the update step alone, for a given number of
// warm-up passes.
void replay(RandomNumberTable& table, long double t1, int warmUpPasses) {
    table.start(t1);
    for (int pass = 0; pass < warmUpPasses + 1; ++pass)
        for (size_t i = 0; i < RandomCount; ++i) table.update(i);
}

TEST(RandomNumberTable, FirstUpdateFromZerosLeavesTheFraction) {
    RandomNumberTable table;
    const long double t = 45296.789L;
    const long double s = t - std::trunc(t);
    table.start(t);
    EXPECT_EQ(table.accumulator(), s);
    table.update(0);
    EXPECT_EQ(table.accumulator(), s);
    EXPECT_EQ(table.value(0), s);
    // The next entry: the sum grows by its index, the entry takes frac(0 * sum + sum).
    table.update(1);
    EXPECT_EQ(table.accumulator(), s + 1);
    EXPECT_EQ(table.value(1), (s + 1) - 1);
}

TEST(RandomNumberTable, UpdateTakesTheFractionalPart) {
    RandomNumberTable table;
    table.start(0.75L);
    table.update(3);  // sum 3.75; entry frac(0 * 3.75 + 3.75)
    EXPECT_EQ(table.value(3), 0.75L);
    table.update(3);  // sum 3.75 + 3.75 = 7.5; entry frac(0.75 * 7.5 + 7.5) = frac(13.125)
    EXPECT_EQ(table.accumulator(), 7.5L);
    EXPECT_EQ(table.value(3), 0.125L);
}

TEST(FormatRandomRecord, Formats) {
    struct Case {
        long double v;
        const char* text;
    };
    const Case cases[] = {
        {0.25L, ".25"},
        {0.5L, ".5"},
        {0, "0"},                                          // no significant digit at all
        {std::ldexp(1.0L, -55), "0"},                      // rounds to zero
        {std::ldexp(1.0L, -54), ".0000000000000001"},      // rounds up to the last decimal
        {std::ldexp(1.0L, -17), ".0000076293945312"},      // an exact half: ties to even, down
        {3 * std::ldexp(1.0L, -17), ".0000228881835938"},  // an exact half: ties to even, up
        {1 - std::ldexp(1.0L, -53), ".9999999999999999"},
        {1 - std::ldexp(1.0L, -55), ".9999999999999999"},  // would round to 1: kept below it
        {std::nextafter(1.0L, 0.0L), ".9999999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatRandomRecord(c.v), padded(c.text)) << static_cast<double>(c.v);
}

TEST(FormatRandomRecord, AgreesWithTheGeneralMask) {
    std::mt19937_64 gen(5);
    for (int k = 0; k < 100000; ++k) {
        // Values spread over many binary exponents, the full 64-bit significand used.
        long double v = std::ldexp(static_cast<long double>(gen()), -64 - static_cast<int>(gen() % 40));
        std::string general = formatMask(v, "#.################");
        if (general.empty() || general == "1") continue;  // the cases the record treats on its own
        ASSERT_EQ(formatRandomRecord(v), padded(general)) << static_cast<double>(v);
    }
}

TEST(GenerateRandomNumbers, TextHasFiftyThousandRecordsInRange) {
    RandomNumberTable table;
    std::string text;
    std::vector<std::pair<size_t, long double>> early;
    generateRandomNumbers(table, 45296.789L, 45296.790L, text,
                          [&](size_t i, long double v) { early.emplace_back(i, v); });
    ASSERT_EQ(text.size(), 1000000u);
    for (size_t i = 0; i < RandomCount; ++i) {
        std::string record = text.substr(i * RandomRecordSize, RandomRecordSize);
        ASSERT_EQ(record.substr(RandomRecordWidth), "\r\n") << i;
        ASSERT_EQ(record.substr(0, RandomRecordWidth), formatRandomRecord(table.value(i))) << i;
        ASSERT_TRUE(record[0] == '.' || record[0] == '0') << i;
        long double v = std::strtold(record.c_str(), nullptr);
        ASSERT_GE(v, 0) << i;
        ASSERT_LT(v, 1) << i;
    }
    ASSERT_EQ(early.size(), 24u);
    for (size_t i = 0; i < early.size(); ++i) {
        EXPECT_EQ(early[i].first, i);
        EXPECT_EQ(early[i].second, table.value(i));
    }
}

TEST(GenerateRandomNumbers, WarmUpPassesRoundHalvesToEven) {
    // t2 mod 10 = 0.5 gives round(10.5) = 10, so 11 warm-up passes;
    // t2 mod 10 = 1.5 gives round(11.5) = 12, so 13.
    struct Case {
        long double t2;
        int warmUps;
    };
    for (Case c : {Case{30.5L, 10}, Case{41.5L, 12}, Case{9.9L, 20}}) {
        RandomNumberTable generated, replayed;
        std::string text;
        generateRandomNumbers(generated, 1.25L, c.t2, text, nullptr);
        replay(replayed, 1.25L, c.warmUps);
        for (size_t i = 0; i < RandomCount; ++i) replayed.update(i);
        for (size_t i = 0; i < RandomCount; i += 997)
            ASSERT_EQ(generated.value(i), replayed.value(i)) << "t2 " << static_cast<double>(c.t2) << " index " << i;
    }
}

TEST(GenerateRandomNumbers, TwoGenerationsAtTheSameTimeDiffer) {
    RandomNumberTable table;
    std::string first, second;
    generateRandomNumbers(table, 45296.789L, 45296.789L, first, nullptr);
    generateRandomNumbers(table, 45296.789L, 45296.789L, second, nullptr);
    EXPECT_NE(first, second);
    // A fresh table at the same times repeats the first.
    RandomNumberTable fresh;
    std::string again;
    generateRandomNumbers(fresh, 45296.789L, 45296.789L, again, nullptr);
    EXPECT_EQ(again, first);
}

}  // namespace
}  // namespace vuzad
