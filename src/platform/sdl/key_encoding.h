#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "platform/window_port.h"

namespace vuzad {

// The program's key for a key press reported by SDL (an SDL_Keycode and
// whether Num Lock is on). NoKey for keys that arrive as text input instead
// (printable characters) and for keys never delivered (Tab).
Key keyForKeyDown(int32_t sdlKeycode, bool numLock);

// The keys of typed text (UTF-8): each character in the single-byte code
// page, control characters and characters outside it left out.
std::vector<Key> keysForTypedText(std::string_view utf8);

// The navigation key an SDL keycode stands for, for the "down or pressed
// since" state (the keypad's only with Num Lock off); false when it is none.
bool asyncKeyFor(int32_t sdlKeycode, bool numLock, AsyncKey& key);

}  // namespace vuzad
