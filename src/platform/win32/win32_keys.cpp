/*
 * Maps Windows virtual-key codes and UTF-16 units typed at the console to the program's Key
 * values, and a smaller set of virtual keys to AsyncKey. Any key not listed gives NoKey, or false
 * from the AsyncKey mapping.
 */
#include "platform/win32/win32_keys.h"

#include <windows.h>

#include "base/text.h"

namespace vuzad::win32 {

Key keyForVirtualKey(unsigned vk) {
    switch (vk) {
    case VK_RETURN: return EnterKey;
    case VK_BACK: return BackspaceKey;
    case VK_ESCAPE: return EscapeKey;
    case VK_HOME: return HomeKey;
    case VK_UP: return UpKey;
    case VK_PRIOR: return PageUpKey;
    case VK_LEFT: return LeftKey;
    case VK_RIGHT: return RightKey;
    case VK_END: return EndKey;
    case VK_DOWN: return DownKey;
    case VK_NEXT: return PageDownKey;
    case VK_INSERT: return InsertKey;
    case VK_DELETE: return DeleteKey;
    case VK_F11: return Key::function(11);
    case VK_F12: return Key::function(12);
    default: break;
    }
    // F1 to F10 have consecutive codes, so VK_F3 gives function(1 + 2), which is 3.
    if (vk >= VK_F1 && vk <= VK_F10) return Key::function(1 + static_cast<int>(vk - VK_F1));
    return NoKey;
}

Key keyForCharacter(char16_t unit) {
    // A lone surrogate half is not a character by itself, so it maps to no key.
    if (unit >= 0xD800 && unit <= 0xDFFF) return NoKey;
    return keyForCodePageByte(codePageByte(unit));
}

// Only the listed keys set the out-parameter; for any other key it is left as it was and the
// result is false.
bool asyncKeyForVirtualKey(unsigned vk, AsyncKey& key) {
    switch (vk) {
    case VK_ESCAPE: key = AsyncKey::Escape; return true;
    case VK_LEFT: key = AsyncKey::Left; return true;
    case VK_UP: key = AsyncKey::Up; return true;
    case VK_RIGHT: key = AsyncKey::Right; return true;
    case VK_DOWN: key = AsyncKey::Down; return true;
    case VK_HOME: key = AsyncKey::Home; return true;
    case VK_END: key = AsyncKey::End; return true;
    case VK_PRIOR: key = AsyncKey::PageUp; return true;
    case VK_NEXT: key = AsyncKey::PageDown; return true;
    default: return false;
    }
}

}  // namespace vuzad::win32
