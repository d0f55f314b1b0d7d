/*
 * Checks the Windows key translation: virtual keys map to the program's named and function keys,
 * typed UTF-16 units map to single code page bytes, and navigation keys map to an async key state,
 * while anything unmapped gives NoKey or false.
 */
#include "platform/win32/win32_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace vuzad::win32 {
namespace {

TEST(Win32Keys, KeyDownGivesTheProgramsKeys) {
    const struct {
        unsigned vk;
        Key key;
    } cases[] = {
        {VK_RETURN, EnterKey},
        {VK_BACK, BackspaceKey},
        {VK_ESCAPE, EscapeKey},
        {VK_HOME, HomeKey},
        {VK_UP, UpKey},
        {VK_PRIOR, PageUpKey},
        {VK_LEFT, LeftKey},
        {VK_RIGHT, RightKey},
        {VK_END, EndKey},
        {VK_DOWN, DownKey},
        {VK_NEXT, PageDownKey},
        {VK_INSERT, InsertKey},
        {VK_DELETE, DeleteKey},
        {VK_F1, Key::function(1)},
        {VK_F10, Key::function(10)},
        {VK_F11, Key::function(11)},
        {VK_F12, Key::function(12)},
        // Typed characters and keys the program never sees give nothing here.
        {'A', NoKey},
        {VK_NUMPAD7, NoKey},
        {VK_TAB, NoKey},
        {VK_SHIFT, NoKey},
    };
    // SCOPED_TRACE prints the virtual key code, so a failing expectation names the case it came
    // from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(keyForVirtualKey(c.vk), c.key);
    }
}

// Control characters, DEL, a character with no byte in the code page such as alpha, and a lone
// high surrogate each give NoKey.
TEST(Win32Keys, TypedCharactersBecomeCodePageBytes) {
    const struct {
        char16_t unit;
        Key key;
    } cases[] = {
        {u'a', Key::character('a')},
        {u'7', Key::character('7')},
        {u' ', Key::character(' ')},
        {u'\u00e9', Key::character('\xe9')},
        {u'\u20ac', Key::character('\x80')},
        {u'\b', NoKey},
        {u'\r', NoKey},
        {0x7F, NoKey},
        {u'\u03b1', NoKey},
        {0xD83D, NoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(keyForCharacter(c.unit), c.key);
    }
}

TEST(Win32Keys, NavigationKeysHaveAnAsyncState) {
    // Starting from Count, the checks below fail if a successful lookup leaves key unchanged.
    AsyncKey key = AsyncKey::Count;
    ASSERT_TRUE(asyncKeyForVirtualKey(VK_NEXT, key));
    EXPECT_EQ(key, AsyncKey::PageDown);
    ASSERT_TRUE(asyncKeyForVirtualKey(VK_ESCAPE, key));
    EXPECT_EQ(key, AsyncKey::Escape);
    // Enter has a key-down mapping but no async state, so this lookup reports false.
    EXPECT_FALSE(asyncKeyForVirtualKey(VK_RETURN, key));
}

}  // namespace
}  // namespace vuzad::win32
