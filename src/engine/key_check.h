#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/key_bits.h"

namespace vuzad {

// A key check lets a decryption refuse a wrong key before a byte changes. It
// is a slow, salted, memory-hard derivation (Argon2id) of the key's switched-on
// positions and the marker's year and month, so that holding the check costs a
// guesser one slow derivation per guess and tells nothing else about the key.
//
// What user.vuzad.keycheck holds: version, the marker's year and month it
// was made for, Argon2id limits, salt, tag. The date tells a check that
// belongs to the marker beside it from one left over by a program that
// re-encrypted the file without knowing about checks.
struct KeyCheck {
    uint8_t version;
    uint16_t year;
    uint16_t month;
    uint64_t opsLimit;
    uint64_t memLimit;
    std::array<uint8_t, 16> salt;
    std::array<uint8_t, 32> tag;
};

inline constexpr uint8_t KeyCheckVersion = 1;
// The encoded form: version, year and month (2 bytes each), both limits
// (8 bytes each), salt, tag; numbers little endian.
inline constexpr size_t KeyCheckEncodedSize = 1 + 2 + 2 + 8 + 8 + 16 + 32;

// The attribute's bytes.
std::string encodeKeyCheck(const KeyCheck& check);

// Empty when malformed or of an unknown version. The limits come from the
// file, which anyone may have written: limits far beyond what this program
// writes are refused too, so that a crafted check cannot stall the program
// or exhaust its memory.
std::optional<KeyCheck> decodeKeyCheck(std::string_view bytes);

// A new check (fresh random salt) of the key's switched-on positions with the
// marker's year and month; empty when it cannot be computed (out of memory).
// The key must not yet have been mixed by prepareKeyWords.
std::optional<KeyCheck> makeKeyCheck(const KeyBits& key, uint16_t year, uint16_t month);

enum class KeyVerdict { Matches, Differs, CannotTell };  // CannotTell: not computable now (memory)

KeyVerdict checkKey(const KeyCheck& check, const KeyBits& key, uint16_t year, uint16_t month);

}  // namespace vuzad
