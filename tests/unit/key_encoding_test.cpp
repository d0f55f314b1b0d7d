/*
 * Tests the mapping from SDL keycodes, together with the Num Lock state, to the program's Key
 * values and their extended flag. They also cover how UTF-8 typed text becomes one-byte character
 * keys and which keycodes have a held-key AsyncKey slot. Printable keys and Tab never come as key
 * presses, and the keypad's meaning depends on Num Lock.
 */
#include "platform/sdl/key_encoding.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace vuzad {
namespace {

// The codes of typed text, one byte per key, for comparing in one go.
std::string bytesOf(const std::vector<Key>& keys) {
    // Each key has to be a character key; its byte is appended, so a whole typed string can be
    // compared in one go.
    std::string bytes;
    for (Key k : keys) {
        EXPECT_EQ(k.code, KeyCode::Character);
        bytes.push_back(static_cast<char>(k.byte));
    }
    return bytes;
}

TEST(KeyEncoding, KeysBecomeTheProgramsKeys) {
    struct Case {
        int32_t sym;
        bool numLock;
        Key key;
        bool extended;  // a navigation, editing or function key
    } cases[] = {
        {SDLK_RETURN, true, EnterKey, false},
        {SDLK_KP_ENTER, true, EnterKey, false},
        {SDLK_BACKSPACE, true, BackspaceKey, false},
        {SDLK_ESCAPE, true, EscapeKey, false},
        {SDLK_HOME, true, HomeKey, true},
        {SDLK_UP, true, UpKey, true},
        {SDLK_PAGEUP, true, PageUpKey, true},
        {SDLK_LEFT, true, LeftKey, true},
        {SDLK_RIGHT, true, RightKey, true},
        {SDLK_END, true, EndKey, true},
        {SDLK_DOWN, true, DownKey, true},
        {SDLK_PAGEDOWN, true, PageDownKey, true},
        {SDLK_INSERT, true, InsertKey, true},
        {SDLK_DELETE, true, DeleteKey, true},
        {SDLK_F1, true, Key::function(1), true},
        {SDLK_F10, true, Key::function(10), true},
        {SDLK_F11, true, Key::function(11), true},
        {SDLK_F12, true, Key::function(12), true},
        // The keypad with Num Lock off navigates; with it on, digits come as text.
        {SDLK_KP_8, false, UpKey, true},
        {SDLK_KP_3, false, PageDownKey, true},
        {SDLK_KP_PERIOD, false, DeleteKey, true},
        {SDLK_KP_8, true, NoKey, false},
        // Never delivered as key presses: Tab, and printable keys (they come as text).
        {SDLK_TAB, true, NoKey, false},
        {SDLK_a, true, NoKey, false},
        {SDLK_SPACE, true, NoKey, false},
    };
    // Both the key and its extended flag are checked, so a keycode that maps to the right key with
    // the wrong flag still fails.
    for (const auto& c : cases) {
        const Key key = keyForKeyDown(c.sym, c.numLock);
        EXPECT_EQ(key, c.key) << "keycode " << c.sym;
        EXPECT_EQ(key.isExtended(), c.extended) << "keycode " << c.sym;
    }
}

TEST(KeyEncoding, TypedTextGoesThroughTheSingleByteCodePage) {
    // Printable characters in the single-byte range pass through unchanged, one key each.
    EXPECT_EQ(bytesOf(keysForTypedText("a<7 ")), "a<7 ");
    EXPECT_EQ(bytesOf(keysForTypedText("\xc3\xa9")), "\xe9") << "e acute is one byte";
    EXPECT_EQ(bytesOf(keysForTypedText("\xe2\x82\xac")), "\x80") << "the euro sign";
    // Everything in this string is refused, and the empty result shows that none of it leaks
    // through as a key.
    EXPECT_TRUE(keysForTypedText("\t\x7f\xe4\xb8\xad").empty()) << "controls and characters outside the code page";
}

TEST(KeyEncoding, NavigationKeysHaveTheirHeldState) {
    // Count is only a starting value; each call that returns true must overwrite it.
    AsyncKey key = AsyncKey::Count;
    ASSERT_TRUE(asyncKeyFor(SDLK_PAGEDOWN, true, key));
    EXPECT_EQ(key, AsyncKey::PageDown);
    // With Num Lock off, keypad 7 takes the Home slot, matching how the keypad navigates in
    // keyForKeyDown.
    ASSERT_TRUE(asyncKeyFor(SDLK_KP_7, false, key));
    EXPECT_EQ(key, AsyncKey::Home);
    EXPECT_FALSE(asyncKeyFor(SDLK_KP_7, true, key)) << "with Num Lock on the keypad types digits";
    // A letter has no held-key slot whatever the Num Lock state.
    EXPECT_FALSE(asyncKeyFor(SDLK_a, false, key));
}

}  // namespace
}  // namespace vuzad
