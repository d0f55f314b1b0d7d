/*
 * Translates SDL key reports into the program's key texts and navigation-key ids.
 * keyTextForKeyDown covers the keys that send no text input: Enter, Backspace, Escape, navigation,
 * Insert, Delete, F1 to F12, and, with Num Lock off, the keypad's navigation keys.
 * keyTextsForTypedText turns typed UTF-8 into code-page bytes, and asyncKeyFor names the key for
 * the down-state table. The keypad mappings in keyTextForKeyDown and asyncKeyFor cover the same
 * digits and must stay in step.
 */
#include "platform/key_encoding.h"

#include <SDL2/SDL_keycode.h>

#include "app/text.h"

namespace vuzad {

namespace {
// The initializer-list constructor keeps the leading NUL, whereas a literal "\0G" passed as const
// char* would stop there and give an empty string.
std::string extended(char letter) { return std::string{'\0', letter}; }
}  // namespace

std::string keyTextForKeyDown(int32_t sym, bool numLock) {
    switch (sym) {
    // Keypad Enter gives "\r" whatever the Num Lock state.
    case SDLK_RETURN: case SDLK_KP_ENTER: return "\r";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_HOME: return extended('G');
    case SDLK_UP: return extended('H');
    case SDLK_PAGEUP: return extended('I');
    case SDLK_LEFT: return extended('K');
    case SDLK_RIGHT: return extended('M');
    case SDLK_END: return extended('O');
    case SDLK_DOWN: return extended('P');
    case SDLK_PAGEDOWN: return extended('Q');
    case SDLK_INSERT: return extended('R');
    case SDLK_DELETE: return extended('S');
    case SDLK_F11: return extended('W');
    case SDLK_F12: return extended('X');
    default: break;
    }
    // This relies on F1 to F10 having consecutive SDL keycodes: F1 gives byte 59 and F10 gives 68.
    // F11 and F12 have letters of their own in the switch above.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return extended(static_cast<char>(59 + (sym - SDLK_F1)));
    // The keypad's navigation keys with Num Lock off give the same codes;
    // with Num Lock on its digits arrive as text.
    if (!numLock) {
        switch (sym) {
        case SDLK_KP_7: return extended('G');
        case SDLK_KP_8: return extended('H');
        case SDLK_KP_9: return extended('I');
        case SDLK_KP_4: return extended('K');
        case SDLK_KP_6: return extended('M');
        case SDLK_KP_1: return extended('O');
        case SDLK_KP_2: return extended('P');
        case SDLK_KP_3: return extended('Q');
        case SDLK_KP_0: return extended('R');
        case SDLK_KP_PERIOD: return extended('S');
        default: break;
        }
    }
    // Any other key, printable ones included, gives empty text, since those characters come
    // through keyTextsForTypedText instead.
    return {};
}

std::string keyTextsForTypedText(std::string_view utf8) {
    std::string keys;
    for (char32_t c : decodeUtf8(utf8)) {
        int byte = codePageByte(c);
        // One test drops the control characters and any negative result, so a character outside
        // the code page adds nothing.
        if (byte < 32 || byte == 127) continue;
        keys.push_back(static_cast<char>(byte));
    }
    return keys;
}

bool asyncKeyFor(int32_t sym, bool numLock, AsyncKey& key) {
    // With Num Lock off, keypad keys are rewritten to their navigation keycodes and share the
    // switch below: keypad 8 becomes Up. Keypad 0 and the period are left alone, since Insert and
    // Delete have no AsyncKey.
    if (!numLock) {
        switch (sym) {
        case SDLK_KP_4: sym = SDLK_LEFT; break;
        case SDLK_KP_8: sym = SDLK_UP; break;
        case SDLK_KP_6: sym = SDLK_RIGHT; break;
        case SDLK_KP_2: sym = SDLK_DOWN; break;
        case SDLK_KP_7: sym = SDLK_HOME; break;
        case SDLK_KP_1: sym = SDLK_END; break;
        case SDLK_KP_9: sym = SDLK_PAGEUP; break;
        case SDLK_KP_3: sym = SDLK_PAGEDOWN; break;
        default: break;
        }
    }
    switch (sym) {
    case SDLK_ESCAPE: key = AsyncKey::Escape; return true;
    case SDLK_LEFT: key = AsyncKey::Left; return true;
    case SDLK_UP: key = AsyncKey::Up; return true;
    case SDLK_RIGHT: key = AsyncKey::Right; return true;
    case SDLK_DOWN: key = AsyncKey::Down; return true;
    case SDLK_HOME: key = AsyncKey::Home; return true;
    case SDLK_END: key = AsyncKey::End; return true;
    case SDLK_PAGEUP: key = AsyncKey::PageUp; return true;
    case SDLK_PAGEDOWN: key = AsyncKey::PageDown; return true;
    default: return false;
    }
}

}  // namespace vuzad
