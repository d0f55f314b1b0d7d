#include "base/digit_mask.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace vuzad {
namespace {

struct MaskCase {
    long double value;
    const char* mask;
    const char* expected;
};

class FormatMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(FormatMaskTest, WritesTheMaskedText) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(formatMask(c.value, c.mask), c.expected)
        << "value " << static_cast<double>(c.value) << " mask \"" << c.mask << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatMaskTest,
    testing::Values(
        // Optional digits give no leading zeros, and a mask blank is copied.
        MaskCase{50000, "## ### ###", " 50 000"}, MaskCase{1234567, "### ### ### ### ###", "  1 234 567"},
        MaskCase{0.25L, "#.################", ".25"}, MaskCase{0, "#.################", ""},
        MaskCase{1, "#.##", "1"},  // no point without a decimal after it
        // Always-written digits, and digits that overflow the mask.
        MaskCase{65, "000", "065"}, MaskCase{130560, "0.00", "130560.00"}, MaskCase{0, "0.000000", "0.000000"},
        MaskCase{3.1L, "0.0#", "3.1"},
        MaskCase{1180591620717411303424.0L, "### ###", "1180591620717411303 424"},  // 2^70
        // The negative section carries its own sign.
        MaskCase{-0.0123L, "0.000000;-0.000000", "-0.012300"}, MaskCase{0.0123L, "0.000000;-0.000000", "0.012300"},
        MaskCase{-0.0000006L, "0.000000;-0.000000", "-0.000001"},
        // A negative value that rounds to zero keeps the negative section.
        MaskCase{-0.0000004L, "0.000000;-0.000000", "-0.000000"},
        MaskCase{0.0000004L, "0.000000;-0.000000", "0.000000"}, MaskCase{0, "0.000000;-0.000000", "0.000000"},
        MaskCase{-0.0L, "0.000000;-0.000000", "0.000000"},  // negative zero is zero
        MaskCase{-0.0000004L, "0.000000", "0.000000"},      // no negative section, no sign
        MaskCase{-2.5L, "0.0", "-2.5"},                     // no negative section
        // Exact halves of the binary value round to even; anything past them rounds away.
        MaskCase{0.125L, "0.00", "0.12"}, MaskCase{0.375L, "0.00", "0.38"}, MaskCase{2.5L, "0", "2"},
        MaskCase{3.5L, "0", "4"}, MaskCase{7.99999951L, "0.000000", "8.000000"},
        MaskCase{7.99999949L, "0.000000", "7.999999"}));

TEST(FormatMask, RoundsOnTheBinaryValueNotTheDecimalLiteral) {
    // Just above and just below an exact half must round apart.
    EXPECT_EQ(formatMask(std::nextafter(0.125L, 1.0L), "0.00"), "0.13");
    EXPECT_EQ(formatMask(std::nextafter(0.125L, 0.0L), "0.00"), "0.12");
    // These doubles lie just below the decimal half their literals suggest.
    EXPECT_EQ(formatMask(static_cast<long double>(2.675), "0.00"), "2.67");
    EXPECT_EQ(formatMask(static_cast<long double>(0.015), "0.00"), "0.01");
    EXPECT_EQ(formatMask(static_cast<long double>(1.005), "0.00"), "1.00");
    // And this one just above.
    EXPECT_EQ(formatMask(static_cast<long double>(0.005), "0.00"), "0.01");
}

TEST(FormatMask, NonFiniteValuesGiveAText) {
    EXPECT_EQ(formatMask(std::numeric_limits<long double>::quiet_NaN(), "0.00"), "NAN");
    EXPECT_EQ(formatMask(std::numeric_limits<long double>::infinity(), "0.00"), "INF");
    EXPECT_EQ(formatMask(-std::numeric_limits<long double>::infinity(), "0.00"), "-INF");
}

TEST(FormatCount, GroupsDigitsInThreesWithoutLeadingBlanks) {
    EXPECT_EQ(formatCount(1234567), "1 234 567");
    EXPECT_EQ(formatCount(4096), "4 096");
    EXPECT_EQ(formatCount(999), "999");
    EXPECT_EQ(formatCount(1000), "1 000");
    EXPECT_EQ(formatCount(0), "0");
    EXPECT_EQ(formatCount(999'999'999'999'999), "999 999 999 999 999");
    // Digits beyond the mask's fifteen positions all go to its first one.
    EXPECT_EQ(formatCount(std::numeric_limits<uint64_t>::max()), "18446744 073 709 551 615");
    EXPECT_EQ(formatCount(50000, "## ### ###"), "50 000");
    EXPECT_EQ(formatCount(123456789012, "### ### ### ###"), "123 456 789 012");
}

TEST(TrimLeadingBlanks, KeepsInnerAndTrailingBlanks) {
    EXPECT_EQ(trimLeadingBlanks("   a b "), "a b ");
    EXPECT_EQ(trimLeadingBlanks("    "), "");
    EXPECT_EQ(trimLeadingBlanks(""), "");
}

}  // namespace
}  // namespace vuzad
