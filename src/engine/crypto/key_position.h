#pragma once
#include <cstdint>

#include "engine/crypto/key_bits.h"
#include "platform/key.h"

namespace vuzad {

// The key editor's current position after one key (typed or produced by a
// button). The navigation keys move it, Backspace drops its last digit, a
// blank is FIND, '0'..'9' append a decimal digit. The result stays within
// 0..KeyMaxPosition. Any other key, Delete included (the editor clears the
// key for it), leaves p unchanged.
int32_t applyKeyToPosition(Key pressed, int32_t p, const KeyBits& key);

}  // namespace vuzad
