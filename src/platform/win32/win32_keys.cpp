#include "platform/win32/win32_keys.h"

#include <windows.h>

#include "app/text.h"

namespace vuzad::win32 {

namespace {
std::string extended(char letter) { return std::string{'\0', letter}; }
}  // namespace

std::string keyTextForVirtualKey(unsigned vk) {
    switch (vk) {
    case VK_RETURN: return "\r";
    case VK_BACK: return "\b";
    case VK_ESCAPE: return "\x1b";
    case VK_HOME: return extended('G');
    case VK_UP: return extended('H');
    case VK_PRIOR: return extended('I');
    case VK_LEFT: return extended('K');
    case VK_RIGHT: return extended('M');
    case VK_END: return extended('O');
    case VK_DOWN: return extended('P');
    case VK_NEXT: return extended('Q');
    case VK_INSERT: return extended('R');
    case VK_DELETE: return extended('S');
    case VK_F11: return extended('W');
    case VK_F12: return extended('X');
    default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F10) return extended(static_cast<char>(59 + (vk - VK_F1)));
    return {};
}

std::string keyTextForCharacter(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return {};
    const int byte = codePageByte(unit);
    if (byte < 32 || byte == 127) return {};
    return std::string(1, static_cast<char>(byte));
}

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
