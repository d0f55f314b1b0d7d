/*
 * Maps SDL keyboard input to the program's keys. keyForKeyDown turns a key press into an editing,
 * navigation or function key. keysForTypedText turns text-input UTF-8 into keys through the
 * single-byte code page. asyncKeyFor names the navigation key whose down state a press or release
 * changes. Keypad digits count as navigation keys only with Num Lock off.
 */
#include "platform/sdl/key_encoding.h"

#include <SDL2/SDL_keycode.h>

#include "base/text.h"

namespace vuzad {

Key keyForKeyDown(int32_t sym, bool numLock) {
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return EnterKey;
    case SDLK_BACKSPACE: return BackspaceKey;
    case SDLK_ESCAPE: return EscapeKey;
    case SDLK_HOME: return HomeKey;
    case SDLK_UP: return UpKey;
    case SDLK_PAGEUP: return PageUpKey;
    case SDLK_LEFT: return LeftKey;
    case SDLK_RIGHT: return RightKey;
    case SDLK_END: return EndKey;
    case SDLK_DOWN: return DownKey;
    case SDLK_PAGEDOWN: return PageDownKey;
    case SDLK_INSERT: return InsertKey;
    case SDLK_DELETE: return DeleteKey;
    case SDLK_F11: return Key::function(11);
    case SDLK_F12: return Key::function(12);
    default: break;
    }
    // Runs after the first switch, so F11 and F12 never reach it; F1 to F10 map by offset, e.g.
    // SDLK_F4 gives 1 + 3 = 4.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return Key::function(1 + (sym - SDLK_F1));
    // The keypad's navigation keys with Num Lock off give the same codes;
    // with Num Lock on its digits arrive as text.
    if (!numLock) {
        // Keypad Enter has already returned above, so it gives EnterKey whatever the Num Lock
        // state.
        switch (sym) {
        case SDLK_KP_7: return HomeKey;
        case SDLK_KP_8: return UpKey;
        case SDLK_KP_9: return PageUpKey;
        case SDLK_KP_4: return LeftKey;
        case SDLK_KP_6: return RightKey;
        case SDLK_KP_1: return EndKey;
        case SDLK_KP_2: return DownKey;
        case SDLK_KP_3: return PageDownKey;
        case SDLK_KP_0: return InsertKey;
        case SDLK_KP_PERIOD: return DeleteKey;
        default: break;
        }
    }
    return NoKey;
}

std::vector<Key> keysForTypedText(std::string_view utf8) {
    std::vector<Key> keys;
    for (char32_t c : decodeUtf8(utf8))
        if (Key key = keyForCodePageByte(codePageByte(c)); !key.none()) keys.push_back(key);
    return keys;
}

bool asyncKeyFor(int32_t sym, bool numLock, AsyncKey& key) {
    // Keypad keys are rewritten to the plain keycode first so the one switch below covers both;
    // KP_0 and KP_PERIOD are not rewritten, so Insert and Delete get no down state.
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
    // On false the key argument is left unchanged.
    default: return false;
    }
}

}  // namespace vuzad
