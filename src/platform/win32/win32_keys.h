#pragma once
#include <cstdint>

#include "platform/key.h"
#include "platform/window_port.h"

namespace vuzad::win32 {

// The program's key for a WM_KEYDOWN (or WM_SYSKEYDOWN, which F10 arrives
// as) of a virtual-key code. Windows already turns the keypad's keys into
// navigation keys while Num Lock is off and into digits (sent as WM_CHAR)
// while it is on. NoKey for keys that arrive as WM_CHAR instead and for keys
// the program never sees (Tab).
Key keyForVirtualKey(unsigned virtualKey);

// The key of one WM_CHAR code unit: its byte in the program's single-byte
// code page; NoKey for control characters (they came as WM_KEYDOWN),
// surrogates and characters outside the code page.
Key keyForCharacter(char16_t unit);

// The navigation key a virtual-key code stands for; false when it is none.
bool asyncKeyForVirtualKey(unsigned virtualKey, AsyncKey& key);

}  // namespace vuzad::win32
