#include "engine/crypto/keystream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/secure_wipe.h"

namespace vuzad {

// Windows are read and written as little-endian 64-bit values straight from
// memory; a big-endian port would need a byte swap at the loads and stores.
static_assert(std::endian::native == std::endian::little, "the chunk transform assumes little-endian");

namespace {

constexpr uint32_t Low16 = 0xFFFF;
constexpr uint64_t MixFactor = 536870911;  // 2^29 - 1
constexpr uint64_t Low56 = 0x00FFFFFFFFFFFFFFull;

// The exact sum, or the most negative value when the exact sum does not fit.
inline int64_t sum64(int64_t u, int64_t v) {
    int64_t r;
    bool overflow = __builtin_add_overflow(u, v, &r);
    return overflow ? std::numeric_limits<int64_t>::min() : r;
}

// Bit 62 cleared, bit 63 kept.
inline int64_t clear62(int64_t x) { return x & ~(int64_t{1} << 62); }

// One keystream step on indices held in registers. The indices are kept as
// 32-bit values whose low 16 bits are the real index: 2^16 divides 2^32, so
// the wrapping sums have the right low bits, and the masks move off the
// chain of additions (a -> b -> c -> a) that bounds the speed.
inline uint64_t step(int64_t* w, uint32_t& a, uint32_t& b, uint32_t& c) {
    a += c;
    b += a;
    c += b;
    int64_t v = clear62(sum64(w[c & Low16], w[b & Low16]));
    w[a & Low16] = v;
    return static_cast<uint64_t>(v);
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void xor64(uint8_t* p, uint64_t mask) {
    uint64_t v = load64(p) ^ mask;
    std::memcpy(p, &v, 8);
}

}  // namespace

uint32_t chunkSizeFor(uint64_t fileSize) { return static_cast<uint32_t>(std::min<uint64_t>(fileSize, ChunkLimit)); }

void prepareKeyWords(KeystreamState& s, uint16_t year, uint16_t month) {
    int64_t* w = s.words;

    // B = 1*b1 + 2*b2 + ... + k*bk over the set positions b1 < b2 < ... < bk,
    // modulo 65536. Unsigned 32-bit products wrap modulo 2^32, which keeps the
    // low 16 bits exact.
    uint32_t b = 0;
    uint32_t n = 0;
    for (int32_t i = 0; i < KeyWordCount; ++i) {
        uint64_t bits = static_cast<uint64_t>(w[i] & KeyWordMask);
        const uint32_t base = static_cast<uint32_t>(i) * KeyBitsPerWord;
        while (bits != 0) {
            ++n;
            b += n * (base + static_cast<uint32_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    }
    b &= Low16;

    uint32_t c = (static_cast<uint32_t>(month) * year + b) & Low16;
    uint32_t a = (c + b) & Low16;

    // As in the keystream, the indices wrap in 32 bits and are masked where
    // they are used. The added term stays below 2^61 and a key word below
    // 2^62, so the sum is exact; it is done unsigned so that no word can make
    // it undefined.
    for (uint32_t i = 0; i < static_cast<uint32_t>(KeyWordCount); ++i) {
        a += i + c;
        b += a;
        c += b;
        uint64_t added = uint64_t{a & Low16} * MixFactor * (b & Low16) + uint64_t{i} * (c & Low16);
        w[i] = static_cast<int64_t>(static_cast<uint64_t>(w[i]) + added);
    }

    s.a = static_cast<uint16_t>(a);
    s.b = static_cast<uint16_t>(b);
    s.c = static_cast<uint16_t>(c);
}

int64_t nextKeystreamWord(KeystreamState& s) {
    uint32_t a = s.a, b = s.b, c = s.c;
    uint64_t v = step(s.words, a, b, c);
    s.a = static_cast<uint16_t>(a);
    s.b = static_cast<uint16_t>(b);
    s.c = static_cast<uint16_t>(c);
    return static_cast<int64_t>(v);
}

void transformChunk(KeystreamState& s, uint8_t* chunk, size_t n, uint32_t chunkIndex) {
    int64_t* w = s.words;
    // 2^16 divides 2^32, so the wrapping 32-bit sum has the right low 16 bits.
    uint32_t a = s.a + chunkIndex;
    uint32_t b = s.b, c = s.c;

    // Window k covers bytes 7k..7k+7, so byte 7k meets byte 7 of word k-1 and
    // then byte 0 of word k. Folding that shared byte into the next window's
    // mask gives each window seven bytes of its own, which lets eight windows
    // (56 bytes) be applied as seven plain 64-bit XORs with no overlapping
    // stores.
    const size_t windows = n / 7;
    uint64_t carry = 0;  // byte 7 of the previous window's word, in bits 0..7
    uint8_t* p = chunk;
    size_t k = 0;
    for (; k + 8 <= windows; k += 8, p += 56) {
        uint64_t m[8];
        for (int i = 0; i < 8; ++i) {
            uint64_t v = step(w, a, b, c);
            m[i] = (v & Low56) ^ carry;
            carry = v >> 56;
        }
        xor64(p + 0, m[0] | m[1] << 56);
        xor64(p + 8, m[1] >> 8 | m[2] << 48);
        xor64(p + 16, m[2] >> 16 | m[3] << 40);
        xor64(p + 24, m[3] >> 24 | m[4] << 32);
        xor64(p + 32, m[4] >> 32 | m[5] << 24);
        xor64(p + 40, m[5] >> 40 | m[6] << 16);
        xor64(p + 48, m[6] >> 48 | m[7] << 8);
    }
    for (; k < windows; ++k, p += 7) {
        uint64_t v = step(w, a, b, c);
        uint64_t m = (v & Low56) ^ carry;
        carry = v >> 56;
        for (int i = 0; i < 7; ++i) p[i] ^= static_cast<uint8_t>(m >> (8 * i));
    }
    // The last window's eighth byte, unless it lies just past the chunk.
    if (windows > 0 && 7 * windows < n) chunk[7 * windows] ^= static_cast<uint8_t>(carry);

    s.a = static_cast<uint16_t>(a);
    s.b = static_cast<uint16_t>(b);
    s.c = static_cast<uint16_t>(c);
}

void transformTail(KeystreamState& s, uint8_t last7[7]) {
    uint64_t v = static_cast<uint64_t>(nextKeystreamWord(s));
    for (int i = 0; i < 7; ++i) last7[i] ^= static_cast<uint8_t>(v >> (8 * i));
}

bool transformInMemory(std::vector<uint8_t>& file, const KeyBits& key, uint16_t year, uint16_t month) {
    const uint64_t size = file.size();
    if (size < 7) return false;

    std::unique_ptr<int64_t[]> words(new int64_t[KeyWordCount]);
    std::memcpy(words.get(), key.words(), sizeof(int64_t) * KeyWordCount);
    KeystreamState s{words.get()};
    prepareKeyWords(s, year, month);

    const uint32_t chunk = chunkSizeFor(size);
    const uint64_t lastChunk = (size - 1) / chunk;
    for (uint64_t m = 0; m <= lastChunk; ++m) {
        const uint64_t offset = m * chunk;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, size - offset));
        transformChunk(s, file.data() + offset, n, static_cast<uint32_t>(m));
    }
    transformTail(s, file.data() + size - 7);

    secureWipe(words.get(), sizeof(int64_t) * KeyWordCount);
    s = KeystreamState{nullptr};
    return true;
}

}  // namespace vuzad
