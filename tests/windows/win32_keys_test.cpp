#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_keys.h"

namespace vuzad::win32 {
namespace {

TEST(Win32Keys, KeyDownGivesTheProgramsKeyTexts) {
    const struct {
        unsigned vk;
        std::string text;
    } cases[] = {
        {VK_RETURN, "\r"}, {VK_BACK, "\b"}, {VK_ESCAPE, "\x1b"},
        {VK_HOME, std::string("\0G", 2)}, {VK_UP, std::string("\0H", 2)}, {VK_PRIOR, std::string("\0I", 2)},
        {VK_LEFT, std::string("\0K", 2)}, {VK_RIGHT, std::string("\0M", 2)}, {VK_END, std::string("\0O", 2)},
        {VK_DOWN, std::string("\0P", 2)}, {VK_NEXT, std::string("\0Q", 2)}, {VK_INSERT, std::string("\0R", 2)},
        {VK_DELETE, std::string("\0S", 2)}, {VK_F1, std::string("\0;", 2)}, {VK_F10, std::string("\0D", 2)},
        {VK_F11, std::string("\0W", 2)}, {VK_F12, std::string("\0X", 2)},
        // Typed characters and keys the program never sees give nothing here.
        {'A', ""}, {VK_NUMPAD7, ""}, {VK_TAB, ""}, {VK_SHIFT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(keyTextForVirtualKey(c.vk), c.text);
    }
}

TEST(Win32Keys, TypedCharactersBecomeCodePageBytes) {
    const struct {
        char16_t unit;
        std::string text;
    } cases[] = {
        {u'a', "a"}, {u'7', "7"}, {u' ', " "}, {u'\u00e9', "\xe9"}, {u'\u20ac', "\x80"},
        {u'\b', ""}, {u'\r', ""}, {0x7F, ""}, {u'\u03b1', ""}, {0xD83D, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(keyTextForCharacter(c.unit), c.text);
    }
}

TEST(Win32Keys, NavigationKeysHaveAnAsyncState) {
    AsyncKey key = AsyncKey::Count;
    ASSERT_TRUE(asyncKeyForVirtualKey(VK_NEXT, key));
    EXPECT_EQ(key, AsyncKey::PageDown);
    ASSERT_TRUE(asyncKeyForVirtualKey(VK_ESCAPE, key));
    EXPECT_EQ(key, AsyncKey::Escape);
    EXPECT_FALSE(asyncKeyForVirtualKey(VK_RETURN, key));
}

}  // namespace
}  // namespace vuzad::win32
