#include "engine/crypto/key_check.h"

#include <sodium.h>

#include <cstring>
#include <system_error>

#include "base/little_endian.h"

namespace vuzad {

namespace {

// KeyCheckOpsLimit and KeyCheckMemLimit: about 0.3 s and 64 MiB on one core
// of the machine they were tuned on: slow enough that every guess at a key
// costs as much, quick enough beside a run. (Half the memory with twice the
// passes would cost a run as much, but a guesser with many cores only half
// as much.)

// Separates this derivation from any other use of the same key material.
constexpr std::string_view Context = "vuzad key check 1";

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The password given to Argon2id: a BLAKE2b hash of the context, the year,
// the month and every key word's 62 key bits (little endian, whatever the
// machine's byte order), so that the 512 KiB of words are never copied whole.
// Both the hash state and the staging buffer are wiped before they are left.
void keyDigest(const KeyBits& key, uint16_t year, uint16_t month, unsigned char digest[crypto_generichash_BYTES_MAX]) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(Context.data()), Context.size());
    const unsigned char date[4] = {static_cast<unsigned char>(year & 0xff), static_cast<unsigned char>(year >> 8),
                                   static_cast<unsigned char>(month & 0xff), static_cast<unsigned char>(month >> 8)};
    crypto_generichash_update(&state, date, sizeof date);

    constexpr int32_t WordsPerBlock = 512;
    unsigned char block[WordsPerBlock * 8];
    const int64_t* words = key.words();
    for (int32_t first = 0; first < KeyWordCount; first += WordsPerBlock) {
        for (int32_t i = 0; i < WordsPerBlock; ++i) {
            const uint64_t w = static_cast<uint64_t>(words[first + i] & KeyWordMask);
            for (int b = 0; b < 8; ++b) block[i * 8 + b] = static_cast<unsigned char>((w >> (8 * b)) & 0xff);
        }
        crypto_generichash_update(&state, block, sizeof block);
    }
    crypto_generichash_final(&state, digest, crypto_generichash_BYTES_MAX);
    sodium_memzero(block, sizeof block);
    sodium_memzero(&state, sizeof state);
}

using KeyDigest = std::array<unsigned char, 64>;
static_assert(crypto_generichash_BYTES_MAX == 64);

// The tag of a key digest under the check's limits and salt; false when
// Argon2id could not run (its memory could not be had).
bool deriveTag(const KeyDigest& digest, KeyCheck& check) {
    static_assert(sizeof(KeyCheck::salt) == crypto_pwhash_SALTBYTES);
    const int rc = crypto_pwhash(check.tag.data(), check.tag.size(), reinterpret_cast<const char*>(digest.data()),
                                 digest.size(), check.salt.data(), check.opsLimit, static_cast<size_t>(check.memLimit),
                                 crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0) sodium_memzero(check.tag.data(), check.tag.size());
    return rc == 0;
}

// A new check's limits and salt, with the key's digest; empty when libsodium
// cannot start.
std::optional<KeyCheck> newCheck(const KeyBits& key, uint16_t year, uint16_t month, uint64_t runSize, uint64_t opsLimit,
                                 uint64_t memLimit, KeyDigest& digest) {
    if (!sodiumReady()) return std::nullopt;
    KeyCheck check{KeyCheckVersion, year, month, opsLimit, memLimit, {}, {}, runSize};
    randombytes_buf(check.salt.data(), check.salt.size());
    keyDigest(key, year, month, digest.data());
    return check;
}

// The check with the tag that the key digest gives under its limits and
// salt; the digest is wiped.
std::optional<KeyCheck> finishCheck(KeyCheck check, KeyDigest& digest) {
    const bool derived = deriveTag(digest, check);
    sodium_memzero(digest.data(), digest.size());
    if (!derived) return std::nullopt;
    return check;
}

}  // namespace

std::string encodeKeyCheck(const KeyCheck& check) {
    std::string out;
    out.reserve(KeyCheckEncodedSize);
    out.push_back(static_cast<char>(check.version));
    putLittleEndian(out, check.year, 2);
    putLittleEndian(out, check.month, 2);
    putLittleEndian(out, check.opsLimit, 8);
    putLittleEndian(out, check.memLimit, 8);
    out.append(reinterpret_cast<const char*>(check.salt.data()), check.salt.size());
    out.append(reinterpret_cast<const char*>(check.tag.data()), check.tag.size());
    putLittleEndian(out, check.runSize, 8);
    out[0] = static_cast<char>(KeyCheckVersion);
    return out;
}

KeyCheckReading readKeyCheck(std::string_view bytes) {
    KeyCheckReading reading;
    if (bytes.empty()) return reading;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t expected = p[0] == 1 ? KeyCheckFirstVersionSize : p[0] == KeyCheckVersion ? KeyCheckEncodedSize : 0;
    if (expected == 0 || bytes.size() != expected) return reading;
    KeyCheck check{};
    check.version = p[0];
    check.year = static_cast<uint16_t>(getLittleEndian(p + 1, 2));
    check.month = static_cast<uint16_t>(getLittleEndian(p + 3, 2));
    check.opsLimit = getLittleEndian(p + 5, 8);
    check.memLimit = getLittleEndian(p + 13, 8);
    std::memcpy(check.salt.data(), p + 21, check.salt.size());
    std::memcpy(check.tag.data(), p + 37, check.tag.size());
    if (check.version >= 2) check.runSize = getLittleEndian(p + 69, 8);
    if (check.opsLimit < crypto_pwhash_OPSLIMIT_MIN || check.opsLimit > MaxKeyCheckOpsLimit ||
        check.memLimit < crypto_pwhash_MEMLIMIT_MIN || check.memLimit > MaxKeyCheckMemLimit) {
        reading.kind = KeyCheckReading::Damaged;
        return reading;
    }
    reading.kind = KeyCheckReading::Valid;
    reading.check = check;
    return reading;
}

std::optional<KeyCheck> decodeKeyCheck(std::string_view bytes) { return readKeyCheck(bytes).check; }

std::optional<KeyCheck> makeKeyCheck(const KeyBits& key, uint16_t year, uint16_t month, uint64_t runSize,
                                     uint64_t opsLimit, uint64_t memLimit) {
    KeyDigest digest;
    const std::optional<KeyCheck> check = newCheck(key, year, month, runSize, opsLimit, memLimit, digest);
    if (!check) return std::nullopt;
    return finishCheck(*check, digest);
}

namespace {

// The verdict on a key digest (wiped here): the same limits and salt give
// the tag this key would have.
KeyVerdict verdictOn(const KeyCheck& check, KeyDigest& digest) {
    std::optional<KeyCheck> again = finishCheck(check, digest);
    if (!again) return KeyVerdict::CannotTell;
    const bool same = sodium_memcmp(again->tag.data(), check.tag.data(), check.tag.size()) == 0;
    sodium_memzero(again->tag.data(), again->tag.size());
    return same ? KeyVerdict::Matches : KeyVerdict::Differs;
}

}  // namespace

KeyVerdict checkKey(const KeyCheck& check, const KeyBits& key, uint16_t year, uint16_t month) {
    if (!sodiumReady()) return KeyVerdict::CannotTell;
    KeyDigest digest;
    keyDigest(key, year, month, digest.data());
    return verdictOn(check, digest);
}

KeyCheckTrial::~KeyCheckTrial() { (void)verdict(); }

void KeyCheckTrial::start(const KeyCheck& stored, const KeyBits& key) {
    (void)verdict();
    if (!sodiumReady()) {
        verdict_ = KeyVerdict::CannotTell;
        return;
    }
    stored_ = stored;
    keyDigest(key, stored.year, stored.month, digest_.data());
    verdict_.reset();
    try {
        tester_ = std::thread([this] { verdict_ = verdictOn(stored_, digest_); });
    } catch (const std::system_error&) {
        verdict_ = verdictOn(stored_, digest_);
    }
}

KeyVerdict KeyCheckTrial::verdict() {
    if (tester_.joinable()) tester_.join();
    return verdict_.value_or(KeyVerdict::CannotTell);
}

RunKeyCheck::~RunKeyCheck() { wait(); }

void RunKeyCheck::useKnown(const KeyCheck& known) {
    wait();
    made_ = known;
}

void RunKeyCheck::startMaking(const KeyBits& key, uint16_t year, uint16_t month, uint64_t runSize) {
    wait();
    made_ = newCheck(key, year, month, runSize, KeyCheckOpsLimit, KeyCheckMemLimit, digest_);
    if (!made_) return;
    done_.store(false);
    try {
        maker_ = std::thread([this] {
            made_ = finishCheck(*made_, digest_);
            done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the check is made now.
        made_ = finishCheck(*made_, digest_);
        done_.store(true);
    }
}

std::optional<KeyCheck> RunKeyCheck::ifMade() const {
    if (!done_.load(std::memory_order_acquire)) return std::nullopt;
    return made_;
}

std::optional<KeyCheck> RunKeyCheck::wait() {
    if (maker_.joinable()) maker_.join();
    return made_;
}

}  // namespace vuzad
