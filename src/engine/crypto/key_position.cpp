#include "engine/crypto/key_position.h"

#include <algorithm>

namespace vuzad {

namespace {
int32_t clampPosition(int64_t p) { return static_cast<int32_t>(std::clamp<int64_t>(p, 0, KeyMaxPosition)); }

// A typed digit builds the position as a decimal number, left to right. A
// digit that would reach KeyMaxPosition or beyond is refused, so the last
// position can only be reached with End or the arrow and page keys.
int32_t appendDigit(int32_t p, int d) {
    if (p < 0 || p > 999999) return p;
    const int64_t next = int64_t{p} * 10 + d;
    return next < KeyMaxPosition ? static_cast<int32_t>(next) : p;
}
}  // namespace

int32_t applyKeyToPosition(Key pressed, int32_t p, const KeyBits& key) {
    // Wide arithmetic, so that a step from any starting value cannot overflow
    // before it is clamped.
    const int64_t q = p;
    switch (pressed.code) {
    case KeyCode::Home: return 0;
    case KeyCode::Up: return clampPosition(q + 1);
    case KeyCode::PageUp: return clampPosition(q + 100);
    case KeyCode::End: return KeyMaxPosition;
    case KeyCode::Down: return clampPosition(q - 1);
    case KeyCode::PageDown: return clampPosition(q - 100);
    case KeyCode::Backspace: return p <= 9 ? 0 : clampPosition(q / 10);
    case KeyCode::Character: break;
    default: return p;  // Delete, Left, Right, ...
    }
    const char k = static_cast<char>(pressed.byte);
    if (k == ' ') return key.bitsOn() > 0 ? clampPosition(key.findNextOn(clampPosition(q))) : p;
    if (k >= '0' && k <= '9') return clampPosition(appendDigit(p, k - '0'));
    return p;
}

}  // namespace vuzad
