#include "engine/crypto/key_bits.h"

#include <bit>

#include "platform/secure_wipe.h"

namespace vuzad {

namespace {
bool inRange(int32_t p) { return p >= 0 && p <= KeyMaxPosition; }

// The key bits of one word, with bits 62 and 63 left out.
uint64_t keyBitsOf(int64_t word) { return static_cast<uint64_t>(word & KeyWordMask); }

// The lowest position that is on in words [first, last), at or above bit
// `fromBit` of word `first`; -1 when there is none. Zero words are skipped
// whole, so a sparse key costs one test per word.
int32_t firstOnFrom(const int64_t* words, int32_t first, int32_t fromBit, int32_t last) {
    for (int32_t i = first; i < last; ++i) {
        uint64_t bits = keyBitsOf(words[i]);
        if (i == first) bits &= ~uint64_t{0} << fromBit;
        if (bits != 0) return i * KeyBitsPerWord + std::countr_zero(bits);
    }
    return -1;
}
}  // namespace

KeyBits::KeyBits() : words_(new int64_t[KeyWordCount]()) {}

KeyBits::~KeyBits() { clear(); }

bool KeyBits::bit(int32_t p) const {
    if (!inRange(p)) return false;
    return (words_[p / KeyBitsPerWord] >> (p % KeyBitsPerWord)) & 1;
}

void KeyBits::toggle(int32_t p) {
    if (!inRange(p)) return;
    int64_t mask = int64_t{1} << (p % KeyBitsPerWord);
    int64_t& word = words_[p / KeyBitsPerWord];
    word ^= mask;
    if (word & mask) ++bitsOn_;
    else --bitsOn_;
}

void KeyBits::clear() {
    secureWipe(words_.get(), sizeof(int64_t) * KeyWordCount);
    bitsOn_ = 0;
}

int32_t KeyBits::findNextOn(int32_t p) const {
    if (!inRange(p)) return p;
    const int64_t* w = words_.get();
    int32_t start = p + 1;
    if (start <= KeyMaxPosition) {
        int32_t found = firstOnFrom(w, start / KeyBitsPerWord, start % KeyBitsPerWord, KeyWordCount);
        if (found >= 0) return found;
    }
    // Wrap round: from position 0 up to p itself, which is found last.
    int32_t found = firstOnFrom(w, 0, 0, p / KeyBitsPerWord + 1);
    if (found >= 0 && found <= p) return found;
    return p;
}

}  // namespace vuzad
