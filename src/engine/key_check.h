#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

// The check a run carries: one known when the run starts (the file's own,
// or the unfinished run's), or a new one made on a thread of its own beside
// the run, so that its slow derivation costs no time of the run's reads and
// writes. A run stores no byte of a check it does not have yet: its record
// gets the check once it is made, and until then the run's own checksums
// tell a wrong key (see finishOpenFile).
class RunKeyCheck {
public:
    RunKeyCheck() = default;
    ~RunKeyCheck();   // waits for a check still being made
    RunKeyCheck(const RunKeyCheck&) = delete;
    RunKeyCheck& operator=(const RunKeyCheck&) = delete;

    // The check is one known already.
    void useKnown(const KeyCheck& known);
    // Starts a new check (fresh salt) of the key's switched-on positions. They
    // are digested here, at once, since the run mixes the key words in place
    // next; the derivation follows on the thread (or here, where no thread can
    // be had).
    void startMaking(const KeyBits& key, uint16_t year, uint16_t month);

    // The check if it is there now; empty while it is being made.
    std::optional<KeyCheck> ifMade() const;
    // Waits until it is made; empty when there is none or it could not be
    // made (no memory for the derivation).
    std::optional<KeyCheck> wait();

private:
    // While done_ is false, the thread owns made_ (the new check's limits and
    // salt, its tag to come) and digest_ (wiped once the tag is derived).
    std::optional<KeyCheck> made_;
    std::array<unsigned char, 64> digest_{};
    std::atomic<bool> done_{true};
    std::thread maker_;
};

}  // namespace vuzad
