/*
 * Checks the shared character tables that charTables returns: a name for each control code, the
 * character of the active code page in UTF-8 for every other code, eight binary digits and the
 * count of set bits for every byte, and the fixed labels and marks of the statistics panel. The
 * tables depend on global state set by useCodePage, which also drives codePageChar and
 * codePageByte. One test switches to another page and back, to show that the tables are built
 * again for whichever page is in use.
 */
#include "base/tables.h"

#include <gtest/gtest.h>
#include <string>

#include "base/text.h"

namespace vuzad {
namespace {

TEST(CharTables, ControlCharNamesCoverTheNamedCodes) {
    const auto& names = charTables().controlCharNames;
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {0, "NUL Null"},
        {1, "SOH Start Of Heading"},
        {9, "TAB Horizontal Tab"},
        {10, "LF Line Feed New line"},
        {12, "FF Form Feed New page"},
        {13, "CR Carriage Return"},
        {23, "ETB End of Transmission block"},
        {27, "ESC Escape"},
        {29, "GS Groupe Separator"},
        {31, "US Unit Separator"},
        {32, "SPC Space"},
        {127, "DEL (Delete)"},
    };
    // Each listed code must map to exactly the given string, spelling included.
    for (const Case& c : cases) EXPECT_EQ(names[static_cast<size_t>(c.code)], c.name) << c.code;
    // Every code from 0 to 32 must carry a real name, longer than 3 characters, not a bare
    // character.
    for (int code = 0; code <= 32; ++code) EXPECT_GT(names[static_cast<size_t>(code)].size(), 3u) << code;
}

TEST(CharTables, OtherCodesAreTheirCodePageCharacterInUtf8) {
    const auto& names = charTables().controlCharNames;
    EXPECT_EQ(names[0x41], "A");
    EXPECT_EQ(names[0x7E], "~");
    EXPECT_EQ(names[0x80], "\u20AC");  // euro sign in the single-byte code page
    EXPECT_EQ(names[0x99], "\u2122");
    // Codes the page leaves unassigned show as the replacement character and not as an empty
    // string.
    EXPECT_EQ(names[0x81], "\uFFFD");  // a code the page leaves unassigned
    EXPECT_EQ(names[0xA0], "\u00A0");
    EXPECT_EQ(names[0xE9], "\u00E9");
    EXPECT_EQ(names[0xFF], "\u00FF");
}

TEST(CharTables, NamesAndCharactersFollowTheCodePageInUse) {
    // A page that differs from 1252 in the high half: 0xC0 is Cyrillic A,
    // 0x80 has no character.
    CodePageTable other = windows1252();
    // Moving 0xC0 to another character also takes the old character out of the page, so it no
    // longer maps to any byte.
    other[0xC0] = 0x0410;
    other[0x80] = 0xFFFD;
    useCodePage(other);
    const std::string a = charTables().controlCharNames[0xC0];
    const std::string euro = charTables().controlCharNames[0x80];
    const char32_t shown = codePageChar(0xC0);
    // codePageByte gives -1 for a character the page has no byte for; both the old character at
    // 0xC0 and the one at 0x80 are gone here.
    const int typed = codePageByte(0x0410), typedOld = codePageByte(0x00C0), typedEuro = codePageByte(0x20AC);
    // All values are read while the other page is active, and the standard page comes back before
    // any check, so a failing expectation cannot leave the altered page in place for later tests.
    useCodePage(windows1252());
    EXPECT_EQ(a, "\u0410");
    EXPECT_EQ(euro, "\uFFFD");
    EXPECT_EQ(shown, 0x0410u);
    EXPECT_EQ(typed, 0xC0);
    EXPECT_EQ(typedOld, -1) << "a character the page lacks is not typed";
    EXPECT_EQ(typedEuro, -1);
    EXPECT_EQ(codePageByte(0xFFFD), -1) << "the replacement character is no byte";
    // Back to 1252: the tables are built for it again.
    EXPECT_EQ(charTables().controlCharNames[0xC0], "\u00C0");
    EXPECT_EQ(codePageByte(0x00C0), 0xC0);
}

TEST(CharTables, BinaryDigitsAndBitCounts) {
    const CharTables& t = charTables();
    EXPECT_EQ(t.binaryDigits[0], "00000000");
    EXPECT_EQ(t.binaryDigits[1], "00000001");
    EXPECT_EQ(t.binaryDigits[0x41], "01000001");
    EXPECT_EQ(t.binaryDigits[0x80], "10000000");
    EXPECT_EQ(t.binaryDigits[0xFF], "11111111");
    for (int code = 0; code < 256; ++code) {
        const std::string& digits = t.binaryDigits[static_cast<size_t>(code)];
        ASSERT_EQ(digits.size(), 8u);
        // Reading the digits back in base 2 proves they spell the code, and the ones counted from
        // them give the expected bit count.
        EXPECT_EQ(std::stoi(digits, nullptr, 2), code);
        int ones = 0;
        for (char c : digits) ones += c == '1';
        EXPECT_EQ(t.bitCounts[static_cast<size_t>(code)], ones) << code;
    }
}

TEST(CharTables, StatisticsLabelsAndVerdictMarks) {
    const CharTables& t = charTables();
    // The labels are read by fixed index, so their order in the table is part of what is checked.
    EXPECT_EQ(t.statisticsLabels[0], "Entropy");
    EXPECT_EQ(t.statisticsLabels[1], "Chi Square \xCF\x87\xC2\xB2");
    EXPECT_EQ(t.statisticsLabels[2], "Aritmetic Mean \xCE\xBC");
    EXPECT_EQ(t.statisticsLabels[3], "Monte Carlo \xCF\x80");
    EXPECT_EQ(t.statisticsLabels[4], "Serial Correlation");
    EXPECT_EQ(t.statisticsLabels[5], "Distribution of bits off");
    EXPECT_EQ(t.statisticsLabels[6], "Distribution of bits on");
    EXPECT_EQ(t.statisticsLabels[7], "File size in bytes");
    EXPECT_EQ(t.verdictMarks[0], "\xE2\x9C\x95");  // U+2715, failed
    EXPECT_EQ(t.verdictMarks[1], "\xE2\x9C\x93");  // U+2713, passed
}

}  // namespace
}  // namespace vuzad
