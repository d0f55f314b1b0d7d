#pragma once
#include <cstdint>
#include <string_view>

#include "crypto/key_bits.h"

namespace vuzad {

// The key editor's current position after one key text (typed or produced by
// a button). Two-character texts are the navigation keys, recognised by their
// last character whatever the first (a zero character from the keyboard, a
// blank from a button); CHR(8) is Backspace, a single blank is FIND, '0'..'9'
// append a decimal digit. The result stays within 0..KeyMaxPosition. Any other
// text, Delete included (the editor clears the key for it), leaves p unchanged.
int32_t applyKeyToPosition(std::string_view keyText, int32_t p, const KeyBits& key);

}  // namespace vuzad
