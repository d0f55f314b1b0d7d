#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/crypto/key_bits.h"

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
    // The bytes the encryption transformed, from the file's start: bytes
    // appended after them while it ran are not encrypted. 0 in a check of
    // the first version, which covered the whole file.
    uint64_t runSize = 0;
};

inline constexpr uint8_t KeyCheckVersion = 2;
// The encoded form: version, year and month (2 bytes each), both limits
// (8 bytes each), salt, tag, and from version 2 on the run's size (8 bytes);
// numbers little endian. Checks of version 1 are still read.
inline constexpr size_t KeyCheckEncodedSize = 1 + 2 + 2 + 8 + 8 + 16 + 32 + 8;
inline constexpr size_t KeyCheckFirstVersionSize = KeyCheckEncodedSize - 8;

// The limits of the checks this program makes, and the most a stored check
// may ask for: twice as much, so that a check planted beside a file cannot
// keep the window waiting much longer than the program's own.
inline constexpr uint64_t KeyCheckOpsLimit = 16;
inline constexpr uint64_t KeyCheckMemLimit = uint64_t{64} << 20;
inline constexpr uint64_t MaxKeyCheckOpsLimit = 2 * KeyCheckOpsLimit;
inline constexpr uint64_t MaxKeyCheckMemLimit = 2 * KeyCheckMemLimit;

// The attribute's bytes (of the current version).
std::string encodeKeyCheck(const KeyCheck& check);

// Empty when malformed or of an unknown version, or when its limits are
// beyond what this program accepts (see readKeyCheck).
std::optional<KeyCheck> decodeKeyCheck(std::string_view bytes);

// What stored bytes say, telling a check that asks for too much from bytes
// that are no check at all. The limits come from the file, which anyone may
// have written: limits beyond twice the program's own (or below what
// Argon2id takes) are refused at once, so that a crafted check cannot stall
// the program or exhaust its memory.
struct KeyCheckReading {
    enum Kind { Valid, Unknown, Damaged } kind = Unknown;  // Damaged: a check with limits out of bounds
    std::optional<KeyCheck> check;
};
KeyCheckReading readKeyCheck(std::string_view bytes);

// A new check (fresh random salt) of the key's switched-on positions with the
// marker's year and month, for a run over runSize bytes; empty when it cannot
// be computed (out of memory). The key must not yet have been mixed by
// prepareKeyWords. Tests pass smaller limits.
std::optional<KeyCheck> makeKeyCheck(const KeyBits& key, uint16_t year, uint16_t month, uint64_t runSize = 0,
                                     uint64_t opsLimit = KeyCheckOpsLimit, uint64_t memLimit = KeyCheckMemLimit);

enum class KeyVerdict { Matches, Differs, CannotTell };  // CannotTell: not computable now (memory)

KeyVerdict checkKey(const KeyCheck& check, const KeyBits& key, uint16_t year, uint16_t month);

// A key tried against a stored check on a thread of its own, so that a run
// can read its file meanwhile: the key's positions are digested at start
// (before the run mixes the key words), the slow derivation follows on the
// thread (or at once, where no thread can be had). The check's own year and
// month are the marker's.
class KeyCheckTrial {
public:
    KeyCheckTrial() = default;
    ~KeyCheckTrial();  // waits for the verdict
    KeyCheckTrial(const KeyCheckTrial&) = delete;
    KeyCheckTrial& operator=(const KeyCheckTrial&) = delete;

    void start(const KeyCheck& stored, const KeyBits& key);
    // Waits for the verdict; CannotTell when none was started.
    KeyVerdict verdict();

private:
    // While the thread runs it owns all three; the digest is wiped by it.
    KeyCheck stored_{};
    std::array<unsigned char, 64> digest_{};
    std::optional<KeyVerdict> verdict_;
    std::thread tester_;
};

// The check a run carries: one known when the run starts (the file's own,
// or the unfinished run's), or a new one made on a thread of its own beside
// the run, so that its slow derivation costs no time of the run's reads and
// writes. A run stores no byte of a check it does not have yet: its record
// gets the check once it is made, and until then the run's own checksums
// tell a wrong key (see finishOpenFile).
class RunKeyCheck {
public:
    RunKeyCheck() = default;
    ~RunKeyCheck();  // waits for a check still being made
    RunKeyCheck(const RunKeyCheck&) = delete;
    RunKeyCheck& operator=(const RunKeyCheck&) = delete;

    // The check is one known already.
    void useKnown(const KeyCheck& known);
    // Starts a new check (fresh salt) of the key's switched-on positions. They
    // are digested here, at once, since the run mixes the key words in place
    // next; the derivation follows on the thread (or here, where no thread can
    // be had).
    void startMaking(const KeyBits& key, uint16_t year, uint16_t month, uint64_t runSize);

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
