#include "crypto/key_position.h"

#include <algorithm>

namespace vuzad {

namespace {
int32_t clampPosition(int64_t p) {
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, KeyMaxPosition));
}

// A typed digit builds the position as a decimal number, left to right. A
// digit that would reach KeyMaxPosition or beyond is refused, so the last
// position can only be reached with End or the arrow and page keys.
int32_t appendDigit(int32_t p, int d) {
    if (p < 0 || p > 999999) return p;
    const int64_t next = int64_t{p} * 10 + d;
    return next < KeyMaxPosition ? static_cast<int32_t>(next) : p;
}
}  // namespace

int32_t applyKeyToPosition(std::string_view keyText, int32_t p, const KeyBits& key) {
    // Wide arithmetic, so that a step from any starting value cannot overflow
    // before it is clamped.
    const int64_t q = p;
    if (keyText.size() == 2) {
        switch (keyText[1]) {
        case 'G': return 0;                        // Home
        case 'H': return clampPosition(q + 1);    // Up
        case 'I': return clampPosition(q + 100);  // Page Up
        case 'O': return KeyMaxPosition;           // End
        case 'P': return clampPosition(q - 1);    // Down
        case 'Q': return clampPosition(q - 100);  // Page Down
        default: return p;                         // Delete, Left, Right, ...
        }
    }
    if (keyText.size() != 1) return p;
    const char k = keyText[0];
    if (k == '\b') return p <= 9 ? 0 : clampPosition(q / 10);
    if (k == ' ') return key.bitsOn() > 0 ? clampPosition(key.findNextOn(clampPosition(q))) : p;
    if (k >= '0' && k <= '9') return clampPosition(appendDigit(p, k - '0'));
    return p;
}

}  // namespace vuzad
