#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/key_encoding.h"

namespace vuzad {
namespace {

std::string extended(char letter) { return std::string{'\0', letter}; }

TEST(KeyEncoding, KeysBecomeTheProgramsKeyTexts) {
    struct Case {
        int32_t sym;
        bool numLock;
        std::string text;
    } cases[] = {
        {SDLK_RETURN, true, "\r"},          {SDLK_KP_ENTER, true, "\r"},      {SDLK_BACKSPACE, true, "\b"},
        {SDLK_ESCAPE, true, "\x1b"},        {SDLK_HOME, true, extended('G')}, {SDLK_UP, true, extended('H')},
        {SDLK_PAGEUP, true, extended('I')}, {SDLK_LEFT, true, extended('K')}, {SDLK_RIGHT, true, extended('M')},
        {SDLK_END, true, extended('O')},    {SDLK_DOWN, true, extended('P')}, {SDLK_PAGEDOWN, true, extended('Q')},
        {SDLK_INSERT, true, extended('R')}, {SDLK_DELETE, true, extended('S')},
        {SDLK_F1, true, extended(';')},     {SDLK_F10, true, extended('D')},  {SDLK_F11, true, extended('W')},
        {SDLK_F12, true, extended('X')},
        // The keypad with Num Lock off navigates; with it on, digits come as text.
        {SDLK_KP_8, false, extended('H')},  {SDLK_KP_3, false, extended('Q')}, {SDLK_KP_PERIOD, false, extended('S')},
        {SDLK_KP_8, true, ""},
        // Never delivered as key presses: Tab, and printable keys (they come as text).
        {SDLK_TAB, true, ""},               {SDLK_a, true, ""},               {SDLK_SPACE, true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(keyTextForKeyDown(c.sym, c.numLock), c.text) << "keycode " << c.sym;
}

TEST(KeyEncoding, TypedTextGoesThroughTheSingleByteCodePage) {
    EXPECT_EQ(keyTextsForTypedText("a<7 "), "a<7 ");
    EXPECT_EQ(keyTextsForTypedText("\xc3\xa9"), "\xe9") << "e acute is one byte";
    EXPECT_EQ(keyTextsForTypedText("\xe2\x82\xac"), "\x80") << "the euro sign";
    EXPECT_EQ(keyTextsForTypedText("\t\x7f\xe4\xb8\xad"), "") << "controls and characters outside the code page";
}

TEST(KeyEncoding, TheSlotKeepsOnlyTheLastKeyUntilItIsRead) {
    KeySlot slot;
    EXPECT_EQ(slot.take(), "");
    slot.put("a");
    slot.put(extended('H'));
    EXPECT_EQ(slot.take(), extended('H'));
    EXPECT_EQ(slot.take(), "") << "reading empties the slot";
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
