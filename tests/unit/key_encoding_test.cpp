#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/sdl/key_encoding.h"

namespace vuzad {
namespace {

// The codes of typed text, one byte per key, for comparing in one go.
std::string bytesOf(const std::vector<Key>& keys) {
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
        char scanLetter;
    } cases[] = {
        {SDLK_RETURN, true, EnterKey, 0},        {SDLK_KP_ENTER, true, EnterKey, 0},
        {SDLK_BACKSPACE, true, BackspaceKey, 0}, {SDLK_ESCAPE, true, EscapeKey, 0},
        {SDLK_HOME, true, HomeKey, 'G'},         {SDLK_UP, true, UpKey, 'H'},
        {SDLK_PAGEUP, true, PageUpKey, 'I'},     {SDLK_LEFT, true, LeftKey, 'K'},
        {SDLK_RIGHT, true, RightKey, 'M'},       {SDLK_END, true, EndKey, 'O'},
        {SDLK_DOWN, true, DownKey, 'P'},         {SDLK_PAGEDOWN, true, PageDownKey, 'Q'},
        {SDLK_INSERT, true, InsertKey, 'R'},     {SDLK_DELETE, true, DeleteKey, 'S'},
        {SDLK_F1, true, Key::function(1), ';'},  {SDLK_F10, true, Key::function(10), 'D'},
        {SDLK_F11, true, Key::function(11), 'W'}, {SDLK_F12, true, Key::function(12), 'X'},
        // The keypad with Num Lock off navigates; with it on, digits come as text.
        {SDLK_KP_8, false, UpKey, 'H'},          {SDLK_KP_3, false, PageDownKey, 'Q'},
        {SDLK_KP_PERIOD, false, DeleteKey, 'S'}, {SDLK_KP_8, true, NoKey, 0},
        // Never delivered as key presses: Tab, and printable keys (they come as text).
        {SDLK_TAB, true, NoKey, 0},              {SDLK_a, true, NoKey, 0},
        {SDLK_SPACE, true, NoKey, 0},
    };
    for (const auto& c : cases) {
        const Key key = keyForKeyDown(c.sym, c.numLock);
        EXPECT_EQ(key, c.key) << "keycode " << c.sym;
        EXPECT_EQ(scanLetter(key), c.scanLetter) << "keycode " << c.sym;
        EXPECT_EQ(key.isExtended(), c.scanLetter != 0) << "keycode " << c.sym;
    }
}

TEST(KeyEncoding, TypedTextGoesThroughTheSingleByteCodePage) {
    EXPECT_EQ(bytesOf(keysForTypedText("a<7 ")), "a<7 ");
    EXPECT_EQ(bytesOf(keysForTypedText("\xc3\xa9")), "\xe9") << "e acute is one byte";
    EXPECT_EQ(bytesOf(keysForTypedText("\xe2\x82\xac")), "\x80") << "the euro sign";
    EXPECT_TRUE(keysForTypedText("\t\x7f\xe4\xb8\xad").empty()) << "controls and characters outside the code page";
}

TEST(KeyEncoding, NavigationKeysHaveTheirHeldState) {
    AsyncKey key = AsyncKey::Count;
    ASSERT_TRUE(asyncKeyFor(SDLK_PAGEDOWN, true, key));
    EXPECT_EQ(key, AsyncKey::PageDown);
    ASSERT_TRUE(asyncKeyFor(SDLK_KP_7, false, key));
    EXPECT_EQ(key, AsyncKey::Home);
    EXPECT_FALSE(asyncKeyFor(SDLK_KP_7, true, key)) << "with Num Lock on the keypad types digits";
    EXPECT_FALSE(asyncKeyFor(SDLK_a, false, key));
}

}  // namespace
}  // namespace vuzad
