#include "engine/crypto/key_position.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crypto/key_bits.h"

namespace vuzad {
namespace {

using namespace std::string_literals;

TEST(KeyBits, PositionsMapToWordAndBit) {
    struct Case {
        int32_t position;
        int word;
        int64_t bits;
    };
    const Case cases[] = {
        {0, 0, 1},
        {61, 0, int64_t{1} << 61},
        {62, 1, 1},
        {KeyMaxPosition, 65535, int64_t{1} << 61},
    };
    for (const Case& tc : cases) {
        KeyBits key;
        key.toggle(tc.position);
        EXPECT_TRUE(key.bit(tc.position));
        for (int w = 0; w < KeyWordCount; ++w)
            ASSERT_EQ(key.words()[w], w == tc.word ? tc.bits : 0) << "position " << tc.position << ", word " << w;
    }
}

TEST(KeyBits, CountFollowsTogglesAndClear) {
    KeyBits key;
    EXPECT_EQ(key.bitsOn(), 0u);
    key.toggle(5);
    key.toggle(KeyMaxPosition);
    key.toggle(62);
    EXPECT_EQ(key.bitsOn(), 3u);
    key.toggle(5);
    EXPECT_EQ(key.bitsOn(), 2u);
    EXPECT_FALSE(key.bit(5));

    // Out-of-range positions are never on and change nothing.
    key.toggle(-1);
    key.toggle(KeyBitCount);
    EXPECT_EQ(key.bitsOn(), 2u);
    EXPECT_FALSE(key.bit(-1));
    EXPECT_FALSE(key.bit(KeyBitCount));

    key.clear();
    EXPECT_EQ(key.bitsOn(), 0u);
    for (int w = 0; w < KeyWordCount; ++w) ASSERT_EQ(key.words()[w], 0) << "word " << w;
}

TEST(KeyBits, FindNextOnSearchesUpwardsAndWraps) {
    struct Case {
        std::vector<int32_t> on;
        int32_t from;
        int32_t want;
    };
    const Case cases[] = {
        {{}, 1234, 1234},                       // nothing on: stays
        {{1234}, 1234, 1234},                   // the only one: all the way round to itself
        {{500}, 1234, 500},                     // wraps past the end
        {{61, 62}, 61, 62},                     // across a word boundary
        {{0}, KeyMaxPosition, 0},               // from the last position to the first
        {{KeyMaxPosition}, 0, KeyMaxPosition},  // the last bit of the last word
        {{10, 3000000, 3000001}, 10, 3000000},  // over many zero words
        {{10, 3000000, 3000001}, 3000001, 10},
        {{7, 8}, 7, 8},
    };
    for (const Case& tc : cases) {
        KeyBits key;
        for (int32_t p : tc.on) key.toggle(p);
        EXPECT_EQ(key.findNextOn(tc.from), tc.want) << "from " << tc.from;
    }
}

TEST(KeyBits, FindNextOnIgnoresTheTwoSpareBits) {
    KeyBits key;
    key.toggle(200);
    key.words()[0] = int64_t{3} << 62;  // bits 62 and 63 are not positions
    EXPECT_EQ(key.findNextOn(0), 200);
    EXPECT_EQ(key.findNextOn(200), 200);
}

int32_t typeDigits(std::string_view digits, int32_t p = 0) {
    KeyBits key;
    for (char d : digits) p = applyKeyToPosition(Key::character(d), p, key);
    return p;
}

TEST(KeyPosition, DigitsBuildADecimalNumberBelowTheLastPosition) {
    EXPECT_EQ(typeDigits("4063230"), 4063230);
    EXPECT_EQ(typeDigits("4063231"), 406323);  // reaching the last position is refused
    EXPECT_EQ(typeDigits("4063239"), 406323);
    EXPECT_EQ(typeDigits("0007"), 7);            // leading zeros type nothing
    EXPECT_EQ(typeDigits("12345678"), 1234567);  // an eighth digit is refused
    EXPECT_EQ(typeDigits("5", 999999), 999999);  // 9999995 is beyond the key
    EXPECT_EQ(typeDigits("9", 406322), 4063229);
}

TEST(KeyPosition, NavigationKeysMoveAndClamp) {
    KeyBits key;
    struct Case {
        Key pressed;
        int32_t from;
        int32_t want;
    };
    const std::vector<Case> cases = {
        {HomeKey, 12345, 0},
        {UpKey, 5, 6},
        {UpKey, KeyMaxPosition, KeyMaxPosition},
        {PageUpKey, 5, 105},
        {PageUpKey, 4063200, KeyMaxPosition},
        {EndKey, 17, KeyMaxPosition},
        {DownKey, 5, 4},
        {DownKey, 0, 0},
        {PageDownKey, 150, 50},
        {PageDownKey, 50, 0},
        {BackspaceKey, 7, 0},
        {BackspaceKey, 9, 0},
        {BackspaceKey, 10, 1},
        {BackspaceKey, 4063230, 406323},
        {BackspaceKey, KeyMaxPosition, 406323},
        // Not position keys: Delete (the editor clears the key), Left, Right,
        // Enter, Escape, Insert, function keys, letters and no key.
        {DeleteKey, 77, 77},
        {LeftKey, 77, 77},
        {RightKey, 77, 77},
        {EnterKey, 77, 77},
        {EscapeKey, 77, 77},
        {InsertKey, 77, 77},
        {Key::function(3), 77, 77},
        {Key::character('a'), 77, 77},
        {NoKey, 77, 77},
    };
    for (const Case& tc : cases)
        EXPECT_EQ(applyKeyToPosition(tc.pressed, tc.from, key), tc.want)
            << "key code " << int(tc.pressed.code) << " byte " << int(tc.pressed.byte) << " from " << tc.from;
}

TEST(KeyPosition, FindMovesToTheNextBitOnlyWhenBitsAreOn) {
    KeyBits key;
    EXPECT_EQ(applyKeyToPosition(Key::character(' '), 300, key), 300);

    key.toggle(300);
    EXPECT_EQ(applyKeyToPosition(Key::character(' '), 300, key), 300);  // round the whole key and back
    EXPECT_EQ(applyKeyToPosition(Key::character(' '), KeyMaxPosition, key), 300);

    key.toggle(20);
    EXPECT_EQ(applyKeyToPosition(Key::character(' '), 20, key), 300);
    EXPECT_EQ(applyKeyToPosition(Key::character(' '), 300, key), 20);
}

}  // namespace
}  // namespace vuzad
