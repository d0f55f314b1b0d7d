// The code page tables as the system builds them, for pages other than the
// one this machine runs with: each is asked for by number, so Wine's prefix
// (1252 here) does not limit what is tested.
#include <gtest/gtest.h>

#include "base/tables.h"
#include "platform/win32/code_page.h"
#include "platform/win32/win32_keys.h"

namespace vuzad {
namespace {

// Sets a code page for one test and puts Windows-1252 back after it.
class CodePageInUse {
public:
    explicit CodePageInUse(const CodePageTable& table) { useCodePage(table); }
    ~CodePageInUse() { useCodePage(windows1252()); }
};

TEST(CodePageWin32, SingleBytePagesGiveTheirOwnCharacters) {
    const struct {
        unsigned page;
        unsigned char byte;
        char32_t c;
    } cases[] = {
        {1250, 0x8A, 0x0160}, {1250, 0xA5, 0x0104}, {1250, 0xE8, 0x010D}, {1250, 0x41, 'A'},
        {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0xA8, 0x0401}, {1251, 0x98, 0xFFFD},
        {1253, 0xC1, 0x0391}, {1253, 0xF9, 0x03C9}, {1253, 0xAA, 0xFFFD}, {1253, 0x80, 0x20AC},
        {1252, 0x80, 0x20AC}, {1252, 0xE9, 0x00E9}, {1252, 0x81, 0xFFFD}, {1252, 0x9F, 0x0178},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " byte " + std::to_string(c.byte));
        const auto table = codePageTable(c.page);
        ASSERT_TRUE(table);
        EXPECT_EQ((*table)[c.byte], c.c);
    }
}

TEST(CodePageWin32, TheSystemsTableOf1252IsTheBuiltInOne) {
    const auto table = codePageTable(1252);
    ASSERT_TRUE(table);
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ((*table)[byte], windows1252()[byte]) << byte;
}

TEST(CodePageWin32, PagesThatAreNotSingleByteGiveNoTable) {
    for (unsigned page : {65001u, 932u, 936u, 949u, 950u, 12345u}) EXPECT_FALSE(codePageTable(page)) << page;
}

TEST(CodePageWin32, TheActivePageDecidesNamesAndTypedKeys) {
    const auto cyrillic = codePageTable(1251);
    ASSERT_TRUE(cyrillic);
    CodePageInUse inUse(*cyrillic);
    EXPECT_EQ(charTables().controlCharNames[0xC0], "\u0410");
    EXPECT_EQ(win32::keyForCharacter(u'\u0410'), Key::character('\xc0'));
    EXPECT_EQ(win32::keyForCharacter(u'\u00c0'), NoKey) << "A grave is not in 1251";
    const auto greek = codePageTable(1253);
    ASSERT_TRUE(greek);
    useCodePage(*greek);
    EXPECT_EQ(charTables().controlCharNames[0xC1], "\u0391");
    EXPECT_EQ(win32::keyForCharacter(u'\u03b1'), Key::character('\xe1'));
}

}  // namespace
}  // namespace vuzad
