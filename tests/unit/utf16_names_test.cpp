/*
 * Checks the conversion of names between UTF-16 and UTF-8. Valid text and unpaired surrogates must
 * both survive the trip both ways, with a lone surrogate kept as its own three-byte sequence, so
 * any name Windows hands out comes back unchanged. Bytes that no UTF-16 name could produce are
 * mapped only one way, to U+FFFD replacement characters.
 */
#include "platform/utf16_names.h"

#include <gtest/gtest.h>

namespace vuzad {
namespace {

// label names the case in SCOPED_TRACE, wide is the UTF-16 form and bytes is the UTF-8 form the
// conversions must produce.
struct NameCase {
    const char* label;
    std::u16string wide;
    std::string bytes;
};

// Names as Windows may hand them out, and the bytes the program keeps.
const NameCase nameCases[] = {
    {"ASCII", u"notes.txt", "notes.txt"},
    {"Latin-1 and Greek", u"\u00e9t\u00e9 \u03b1\u03b2", "\xc3\xa9t\xc3\xa9 \xce\xb1\xce\xb2"},
    {"outside the BMP", u"\U0001F512.bin", "\xf0\x9f\x94\x92.bin"},
    {"lone high surrogate", std::u16string{u'a', char16_t(0xD83D), u'b'},
     "a\xed\xa0\xbd"
     "b"},
    {"lone low surrogate", std::u16string{char16_t(0xDD12)}, "\xed\xb4\x92"},
    {"low before high", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xed\xb0\x80\xed\xa0\x80"},
    {"empty", u"", ""},
};

TEST(Utf16Names, EveryWindowsNameSurvivesTheTripToBytesAndBack) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(utf8FromUtf16(c.wide), c.bytes);
        // Each case is checked in both directions, so the two functions must be exact inverses on
        // these names.
        EXPECT_EQ(utf16FromUtf8(c.bytes), c.wide);
    }
}

TEST(Utf16Names, BytesThatNoWindowsNameGivesBecomeReplacementCharacters) {
    const struct {
        const char* label;
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"truncated sequence at the end", "x\xe2\x82", u"x\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Written as two sequences, a surrogate pair would turn into the
        // single character U+1F512 in UTF-16: a different name.
        {"surrogate pair as two sequences", "\xed\xa0\xbd\xed\xb4\x92",
         std::u16string{char16_t(0xD83D), u'\uFFFD', u'\uFFFD', u'\uFFFD'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each bad byte gives its own U+FFFD: the two overlong bytes give two and the four bytes
        // past the range give four. A high surrogate sequence that is followed by a low one stays
        // unpaired, and the low one's three bytes become three replacements.
        EXPECT_EQ(utf16FromUtf8(c.bytes), c.wide);
    }
}

}  // namespace
}  // namespace vuzad
