/*
 * Tests readKeyText, which reads a key written as decimal positions into KeyPositions. Positions
 * may be split by spaces, tabs, commas or line ends, and # starts a comment that runs to the end
 * of its line. A refused key reports a line and a reason and leaves the KeyPositions empty.
 * keyFileText writes positions in any order, and its text reads back as the same positions,
 * sorted.
 */
#include "cli/key_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/crypto/key_bits.h"

namespace vuzad {
namespace {

TEST(KeyText, ReadsGoodKeys) {
    struct Case {
        const char* text;
        std::vector<int32_t> positions;
    };
    const Case cases[] = {
        {"7", {7}},
        {"0 4063231", {0, 4063231}},
        {"1,2,3", {1, 2, 3}},
        {"5\n6\r\n7\n", {5, 6, 7}},
        {" 10 ,\t 20 ,,30 ", {10, 20, 30}},
        {"# my key\n12 # twelve\n#13\n14", {12, 14}},
        {"12#comment right after\n13", {12, 13}},
        {"007", {7}},
    };
    for (const Case& tc : cases) {
        KeyPositions key;
        const auto problem = readKeyText(tc.text, key);
        // On failure the reason is printed beside the text, so a broken case shows why it was
        // refused.
        EXPECT_FALSE(problem) << tc.text << ": " << (problem ? problem->reason : "");
        EXPECT_EQ(key.list(), tc.positions) << tc.text;
    }
}

TEST(KeyText, RefusesBadKeysWithLineAndReason) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"", 0, "the key holds no position"},
        {"# only a comment\n\n  ,\n", 0, "the key holds no position"},
        {"1\n4063232", 2, "position 4063232 is out of range (0 to 4063231)"},
        {"99999999999999999999999", 1, "position 99999999999999999999... is out of range (0 to 4063231)"},
        {"1 2\n3\n2", 3, "position 2 is given twice"},
        {"1\n-5", 2, "\"-5\" is not a position (a decimal number)"},
        {"1\n\n12a", 3, "\"12a\" is not a position (a decimal number)"},
        {"1;2", 1, "\"1;2\" is not a position (a decimal number)"},
        {"0x10", 1, "\"0x10\" is not a position (a decimal number)"},
        {"1\n\xff", 2, "\"?\" is not a position (a decimal number)"},
    };
    for (const Case& tc : cases) {
        KeyPositions key;
        const auto problem = readKeyText(tc.text, key);
        ASSERT_TRUE(problem) << tc.text;
        EXPECT_EQ(problem->line, tc.line) << tc.text;
        EXPECT_EQ(problem->reason, tc.reason) << tc.text;
        // A refused key leaves nothing behind to be used by mistake.
        EXPECT_EQ(key.size(), 0u) << tc.text;
    }
}

TEST(KeyText, KeyFileTextReadsBackToTheSameKey) {
    // The drawn positions are unsorted and include both ends of the range, the 61/62 word boundary
    // and a run of neighbours.
    const std::vector<int32_t> drawn = {4063231, 0, 17, 62, 61, 1000000, 5, 6, 7, 8};
    const std::string text = keyFileText(drawn);
    KeyPositions key;
    ASSERT_FALSE(readKeyText(text, key));
    std::vector<int32_t> sorted = drawn;
    // list() comes back in ascending order, so the drawn positions are sorted before comparing.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(key.list(), sorted);
    KeyBits bits;
    key.fill(bits);
    // The bit count equals the number of drawn positions, so fill() turned on no extra bits.
    EXPECT_EQ(bits.bitsOn(), drawn.size());
    for (int32_t p : drawn) EXPECT_TRUE(bits.bit(p));
}

}  // namespace
}  // namespace vuzad
