#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vuzad {

// The key is a set of switched-on positions: position p is bit (p mod 62)
// of word (p div 62). Bits 62 and 63 of every word stay 0 while the key is
// edited; the cipher uses them while it mixes the words.
constexpr int32_t KeyWordCount = 65536;
constexpr int32_t KeyBitsPerWord = 62;
constexpr int32_t KeyBitCount = KeyWordCount * KeyBitsPerWord;  // 4063232
constexpr int32_t KeyMaxPosition = KeyBitCount - 1;             // 4063231
constexpr int64_t KeyWordMask = (int64_t{1} << KeyBitsPerWord) - 1;

// The key words (512 KiB, on the heap) and the count of bits that are on.
// The words are wiped when the key is cleared and when it is destroyed; the
// key is neither copied nor moved, so there is only ever one copy to wipe.
class KeyBits {
public:
    KeyBits();
    ~KeyBits();
    KeyBits(const KeyBits&) = delete;
    KeyBits& operator=(const KeyBits&) = delete;

    // Positions outside 0..KeyMaxPosition are never on and cannot be toggled.
    bool bit(int32_t p) const;
    void toggle(int32_t p);
    uint32_t bitsOn() const { return bitsOn_; }

    // All words to 0 (wiped, not just released) and the count to 0.
    void clear();

    // The next position after p that is on, searching upwards and wrapping
    // from KeyMaxPosition to 0; p itself when it is the only one on, and p
    // when no position is on.
    int32_t findNextOn(int32_t p) const;

    // The raw words, for the cipher. Writing through them does not update
    // bitsOn(); the cipher clears the key after every run anyway.
    int64_t* words() { return words_.get(); }
    const int64_t* words() const { return words_.get(); }

private:
    std::unique_ptr<int64_t[]> words_;
    uint32_t bitsOn_ = 0;
};

}  // namespace vuzad
