#include "base/shared_random.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace vuzad {
namespace {

TEST(SharedRandom, SeedTakesTheSinglePrecisionBitPattern) {
    struct Case {
        long double seed;
        uint32_t state;
    };
    const Case cases[] = {
        {0, 0x00000000},
        {1, 0x3F800000},
        {0.1L, 0x3DCCCCCD},
        {16777217, 0x4B800000},               // 2^24 + 1 rounds to the even neighbour 2^24
        {131352665525370000.0L, 0x5BE95447},  // a 64-bit file time taken as a number
        {-2, 0xC0000000},
    };
    for (const Case& c : cases) {
        SharedRandom r;
        r.seed(c.seed);
        EXPECT_EQ(r.state, c.state) << static_cast<double>(c.seed);
    }
}

TEST(SharedRandom, DrawsFollowTheCongruence) {
    SharedRandom r;  // state 0, as at start-up
    const std::array<uint32_t, 5> states = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u};
    for (uint32_t expected : states) {
        double v = r.next();
        EXPECT_EQ(r.state, expected);
        EXPECT_EQ(v, static_cast<double>(expected >> 1) / 2147483648.0);
    }
    // The largest state gives the largest draw, still below 1.
    r.state = 1298181734u;  // its successor is 2^32 - 1
    EXPECT_EQ(r.next(), 2147483647.0 / 2147483648.0);
    // This state's successor is 2^31, a draw of exactly 0.5; later tests use it.
    r.state = 2796574515u;
    EXPECT_EQ(r.next(), 0.5);
}

TEST(SharedRandom, BetweenStaysInsideItsBoundsAndReachesBoth) {
    SharedRandom r;
    r.seed(45296.789L);
    std::array<int, 6> seen{};
    for (int i = 0; i < 6000; ++i) {
        int32_t v = r.between(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++seen[static_cast<size_t>(v - 1)];
    }
    for (int count : seen) EXPECT_GT(count, 800);

    // floor(draw * span) + a: a draw of 0.5 over 1..6 gives 1 + 3.
    r.state = 2796574515u;
    EXPECT_EQ(r.between(1, 6), 4);
    // The full 32-bit range does not overflow.
    r.state = 2796574515u;
    EXPECT_EQ(r.between(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()), 0);
}

TEST(SharedRandom, RoundDrawRoundsHalvesToEven) {
    struct Case {
        long double k, c;
        int64_t expected;
    };
    // Each draw below is exactly 0.5, so k * 0.5 + c lands on a half.
    const Case cases[] = {{1, 0, 0}, {3, 0, 2}, {5, 0, 2}, {1, 1, 2}, {-3, 0, -2}, {1, 0.01L, 1}, {2, 0.49L, 1}};
    for (const Case& c : cases) {
        SharedRandom r;
        r.state = 2796574515u;
        EXPECT_EQ(r.roundDraw(c.k, c.c), c.expected) << static_cast<double>(c.k) << " " << static_cast<double>(c.c);
    }
}

}  // namespace
}  // namespace vuzad
