#include "engine/crypto/keystream.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "engine/crypto/key_bits.h"

namespace vuzad {
namespace {

// A slow, literal model of the keystream: positions are summed from a sorted
// list instead of walking the words, the indices are plain ints reduced with
// %, and the saturating sum tests the operands' signs against the limits
// instead of asking the compiler. It shares no code with the fast path, so
// the two agreeing means something.
struct ModelKeystream {
    std::vector<int64_t> words = std::vector<int64_t>(65536, 0);
    int a = 0, b = 0, c = 0;

    ModelKeystream(std::vector<int32_t> positions, int year, int month) {
        std::sort(positions.begin(), positions.end());
        for (int32_t p : positions) words[p / 62] |= int64_t{1} << (p % 62);
        long long sum = 0;
        for (size_t i = 0; i < positions.size(); ++i) sum = (sum + (long long)(i + 1) * positions[i]) % 65536;
        b = static_cast<int>(sum);
        c = static_cast<int>((static_cast<long long>(month) * year + b) % 65536);
        a = (c + b) % 65536;
        for (int i = 0; i < 65536; ++i) {
            a = (i + c + a) % 65536;
            b = (a + b) % 65536;
            c = (b + c) % 65536;
            // Below 2^61, and the word below 2^62: the sum fits, as the rules promise.
            long long added = static_cast<long long>(a) * b * 536870911 + static_cast<long long>(i) * c;
            words[i] += added;
        }
    }

    int64_t next() {
        a = (c + a) % 65536;
        b = (a + b) % 65536;
        c = (b + c) % 65536;
        const int64_t u = words[c], v = words[b];
        const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
        bool outside = (u > 0 && v > max - u) || (u < 0 && v < min - u);
        uint64_t bitsOf = outside ? 0x8000000000000000ull : static_cast<uint64_t>(u + v);
        bitsOf &= ~(uint64_t{1} << 62);
        words[a] = static_cast<int64_t>(bitsOf);
        return words[a];
    }

    // Step 4 read literally: for every window, byte i of the word goes to
    // byte p + i when that byte is inside the chunk.
    void chunk(std::vector<uint8_t>& file, size_t start, size_t n, uint32_t m) {
        a = static_cast<int>((a + m) % 65536);
        for (size_t p = 0; p + 7 <= n; p += 7) {
            uint64_t w = static_cast<uint64_t>(next());
            for (size_t i = 0; i < 8; ++i)
                if (p + i < n) file[start + p + i] ^= static_cast<uint8_t>(w >> (8 * i));
        }
    }

    void tail(std::vector<uint8_t>& file) {
        uint64_t w = static_cast<uint64_t>(next());
        for (size_t i = 0; i < 7; ++i) file[file.size() - 7 + i] ^= static_cast<uint8_t>(w >> (8 * i));
    }
};

std::vector<uint8_t> modelTransform(std::vector<uint8_t> file, const std::vector<int32_t>& positions, int year,
                                    int month) {
    ModelKeystream model(positions, year, month);
    const size_t size = file.size();
    const size_t chunk = std::min<size_t>(size, 262150);
    for (size_t m = 0; m * chunk < size; ++m)
        model.chunk(file, m * chunk, std::min(chunk, size - m * chunk), static_cast<uint32_t>(m));
    model.tail(file);
    return file;
}

void setBits(KeyBits& key, const std::vector<int32_t>& positions) {
    for (int32_t p : positions) key.toggle(p);
}

std::vector<uint8_t> patternBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& byte : v) byte = static_cast<uint8_t>(gen());
    return v;
}

std::vector<int32_t> spreadPositions(size_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> pick(0, KeyMaxPosition);
    std::vector<int32_t> v;
    while (v.size() < count) {
        int32_t p = pick(gen);
        if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
    }
    return v;
}

// One bit at position 0, year 1601, month 1, worked by hand:
// B = 1*0 = 0, C = 1*1601 + 0 = 1601, A = 1601 + 0 = 1601.
// a = 0: A = 0 + 1601 + 1601 = 3202, B = 3202, C = 3202 + 1601 = 4803,
//        word0 = 1 + 3202 * (2^29 - 1) * 3202 + 0 * 4803.
// a = 1: A = 1 + 4803 + 3202 = 8006, B = 8006 + 3202 = 11208,
//        C = 11208 + 4803 = 16011, word1 = 0 + 8006 * (2^29 - 1) * 11208 + 16011.
// The later figures come from an independent model of the same rules.
TEST(Keystream, OneBitAtZeroGivesTheWorkedValues) {
    KeyBits key;
    key.toggle(0);
    KeystreamState s{key.words()};
    prepareKeyWords(s, 1601, 1);

    EXPECT_EQ(key.words()[0], 1 + int64_t{3202} * 536870911 * 3202);
    EXPECT_EQ(key.words()[0], 5504432223784445);
    EXPECT_EQ(key.words()[1], int64_t{8006} * 536870911 * 11208 + 16011);
    EXPECT_EQ(key.words()[1], 48174096858942939);
    EXPECT_EQ(key.words()[2], 454255772643284619);
    EXPECT_EQ(key.words()[65535], 346255144786031919);
    EXPECT_EQ(s.a, 49278);
    EXPECT_EQ(s.b, 13088);
    EXPECT_EQ(s.c, 24849);

    struct Step {
        int64_t word;
        uint16_t a, b, c;
    };
    const Step steps[] = {{75445692435249508, 8591, 21679, 46528},
                          {282624830112568167, 55119, 11262, 57790},
                          {126746799261445434, 47373, 58635, 50889}};
    for (const Step& want : steps) {
        EXPECT_EQ(nextKeystreamWord(s), want.word);
        EXPECT_EQ(key.words()[want.a], want.word);  // the new word replaces word[A]
        EXPECT_EQ(s.a, want.a);
        EXPECT_EQ(s.b, want.b);
        EXPECT_EQ(s.c, want.c);
    }
}

// Whole runs pinned from the independent model: these bytes are the file
// format, and any change to them makes existing files undecryptable.
TEST(Keystream, WholeRunsGiveThePinnedBytes) {
    struct Case {
        std::vector<int32_t> bits;
        uint16_t year;
        std::vector<uint8_t> plain;
        std::vector<uint8_t> cipher;
    };
    std::vector<uint8_t> counting(20);
    for (int i = 0; i < 20; ++i) counting[i] = static_cast<uint8_t>(i);
    const Case cases[] = {
        {{0, 61, 62, 4063231}, 1777, counting, {0xb3, 0x85, 0xa3, 0x71, 0x65, 0x06, 0x84, 0xb4, 0x50, 0xd6,
                                                0xd4, 0xfc, 0x23, 0x1d, 0x6f, 0x3e, 0x7d, 0xaa, 0x5d, 0x07}},
        {{5, 1000, 4063230},
         1899,
         std::vector<uint8_t>(15, 0),
         {0xd5, 0xd4, 0x2b, 0xb5, 0xd5, 0x79, 0x07, 0x4c, 0x6e, 0xbb, 0xa5, 0x60, 0x3c, 0xe0, 0x0c}},
    };
    for (const Case& tc : cases) {
        KeyBits key;
        setBits(key, tc.bits);
        std::vector<uint8_t> file = tc.plain;
        ASSERT_TRUE(transformInMemory(file, key, tc.year, 1));
        EXPECT_EQ(file, tc.cipher) << "year " << tc.year;
    }
}

// Sparse keys keep every word below 2^62, so sums never saturate; a key with
// the high bits of its words on starts from words above 2^62, whose sums do,
// and the negative words that follow spread through the table.
std::vector<int32_t> highBitsOfEveryOtherWord() {
    std::vector<int32_t> v;
    for (int32_t w = 0; w < KeyWordCount; w += 2)
        for (int32_t bit = 55; bit < 62; ++bit) v.push_back(w * 62 + bit);
    return v;
}

std::vector<int32_t> everyPosition() {
    std::vector<int32_t> v(KeyBitCount);
    for (int32_t p = 0; p < KeyBitCount; ++p) v[p] = p;
    return v;
}

TEST(Keystream, PreparedWordsAndStreamMatchTheModel) {
    struct Case {
        std::vector<int32_t> bits;
        uint16_t year, month;
    };
    const Case cases[] = {
        {{KeyMaxPosition}, 1899, 1},
        {{61, 62, 123, 124}, 1601, 12},
        {spreadPositions(1000, 7), 1750, 1},
        {spreadPositions(20000, 8), 65535, 65535},  // the widest Mo*Y must not overflow
        {highBitsOfEveryOtherWord(), 1812, 1},
        {everyPosition(), 1700, 1},
    };
    for (const Case& tc : cases) {
        KeyBits key;
        setBits(key, tc.bits);
        KeystreamState s{key.words()};
        prepareKeyWords(s, tc.year, tc.month);
        ModelKeystream model(tc.bits, tc.year, tc.month);

        ASSERT_TRUE(std::equal(model.words.begin(), model.words.end(), key.words())) << tc.bits.size() << " bits";
        EXPECT_EQ(s.a, model.a);
        EXPECT_EQ(s.b, model.b);
        EXPECT_EQ(s.c, model.c);
        // Long enough for words to saturate and for negative words to appear.
        for (int i = 0; i < 200000; ++i) {
            int64_t want = model.next();
            ASSERT_EQ(nextKeystreamWord(s), want) << "word " << i << " with " << tc.bits.size() << " bits";
        }
    }
}

// With A = 0, B = 0, C = 1 the next step is A = 1, B = 1, C = 2, so
// word[1] = clear62(sum64(word[2], word[1])): crafted words test the rules.
TEST(Keystream, SaturatingSumAndBit62) {
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Bit62 = int64_t{1} << 62;
    struct Case {
        int64_t wordC, wordB, want;
    };
    const Case cases[] = {
        {5, 7, 12},
        {Bit62, Bit62, Min},  // 2^63 does not fit: saturates
        {Max, 1, Min},
        {Min, -1, Min},  // below -2^63: saturates too
        {Min, Min, Min},
        {Bit62, 1, 1},  // bit 62 of the sum is cleared
        {Bit62 | (Bit62 >> 1), 0, Bit62 >> 1},
        {-1, 0, -1 & ~Bit62},     // bit 63 is kept
        {Min, Max, -1 & ~Bit62},  // exactly in range: no saturation
    };
    std::vector<int64_t> words(KeyWordCount, 0);
    for (const Case& tc : cases) {
        words[2] = tc.wordC;
        words[1] = tc.wordB;
        KeystreamState s{words.data(), 0, 0, 1};
        EXPECT_EQ(nextKeystreamWord(s), tc.want) << tc.wordC << " + " << tc.wordB;
        EXPECT_EQ(words[1], tc.want);
        EXPECT_EQ(s.a, 1);
        EXPECT_EQ(s.b, 1);
        EXPECT_EQ(s.c, 2);
    }
}

TEST(Keystream, IndicesWrapModulo65536) {
    std::vector<int64_t> words(KeyWordCount, 0);
    words[65534] = 40;
    words[65533] = 2;
    // A = 65535 + 65535 -> 65534, B = 65534 + 65535 -> 65533, C = 65533 + 65535 -> 65532.
    KeystreamState s{words.data(), 65535, 65535, 65535};
    words[65532] = 100;
    EXPECT_EQ(nextKeystreamWord(s), 100 + 2);
    EXPECT_EQ(s.a, 65534);
    EXPECT_EQ(s.b, 65533);
    EXPECT_EQ(s.c, 65532);
}

TEST(Keystream, RoundTripAndModelAgreeAcrossChunkBoundaries) {
    const std::vector<int32_t> bits = {3, 77, 4000, 1234567, KeyMaxPosition};
    KeyBits key;
    setBits(key, bits);
    for (size_t size : {7u, 8u, 13u, 14u, 15u, 262149u, 262150u, 262151u, 524300u}) {
        const std::vector<uint8_t> plain = patternBytes(size, static_cast<uint32_t>(size));
        std::vector<uint8_t> file = plain;
        ASSERT_TRUE(transformInMemory(file, key, 1820, 1));
        EXPECT_EQ(file, modelTransform(plain, bits, 1820, 1)) << size << " bytes";
        EXPECT_NE(file, plain);
        ASSERT_TRUE(transformInMemory(file, key, 1820, 1));
        EXPECT_EQ(file, plain) << size << " bytes";
    }
    EXPECT_EQ(key.bitsOn(), bits.size());  // the run works on a copy of the key
    for (int32_t p : bits) EXPECT_TRUE(key.bit(p));
}

// 262151 bytes are a full chunk and a one-byte chunk. The one-byte chunk has
// no window, so its only effect is A + 1, which the tail word then shows.
TEST(Keystream, SecondChunkStartsWithAIncreasedByOne) {
    const size_t size = 262151;
    const std::vector<uint8_t> plain = patternBytes(size, 5);
    KeyBits key;
    setBits(key, {10, 20, 30});

    std::vector<uint8_t> whole = plain;
    ASSERT_TRUE(transformInMemory(whole, key, 1666, 1));

    auto byHand = [&](uint16_t secondChunkStep) {
        KeyBits copy;
        setBits(copy, {10, 20, 30});
        KeystreamState s{copy.words()};
        prepareKeyWords(s, 1666, 1);
        std::vector<uint8_t> file = plain;
        transformChunk(s, file.data(), 262150, 0);
        s.a = static_cast<uint16_t>(s.a + secondChunkStep);
        transformTail(s, file.data() + size - 7);
        return file;
    };
    EXPECT_EQ(whole, byHand(1));
    EXPECT_NE(whole, byHand(0));
}

// Chunk indices past 65535 (files above 17 GB) still move A modulo 65536.
TEST(Keystream, ChunkIndexMovesAModulo65536) {
    KeyBits key;
    setBits(key, {1, 2});
    KeystreamState prepared{key.words()};
    prepareKeyWords(prepared, 1850, 1);
    std::vector<int64_t> copy(key.words(), key.words() + KeyWordCount);
    const std::vector<uint8_t> plain = patternBytes(70, 1);
    std::vector<uint8_t> first = plain, second = plain;

    KeystreamState s1{key.words(), 65530, 3, 9};
    transformChunk(s1, first.data(), first.size(), 65541);  // 65530 + 65541 = 65535 modulo 65536
    KeystreamState s2{copy.data(), 65535, 3, 9};
    transformChunk(s2, second.data(), second.size(), 0);
    EXPECT_NE(first, plain);
    EXPECT_EQ(first, second);
}

// A chunk is transformed in a buffer; the byte just past it must never be
// written, whatever the chunk length, and the bytes must match the literal
// model (lengths below and above the 56-byte fast blocks included).
TEST(Keystream, ChunkStaysInsideItsLengthAndMatchesTheModel) {
    const std::vector<int32_t> bits = {100, 200, 300};
    for (size_t n : {0u, 1u, 6u, 7u, 8u, 13u, 14u, 21u, 55u, 56u, 57u, 62u, 63u, 64u, 70u, 119u, 120u, 262150u}) {
        KeyBits key;
        setBits(key, bits);
        KeystreamState s{key.words()};
        prepareKeyWords(s, 1700, 1);
        ModelKeystream model(bits, 1700, 1);

        std::vector<uint8_t> buffer = patternBytes(n + 1, static_cast<uint32_t>(n));
        buffer[n] = 0xA5;
        std::vector<uint8_t> want = buffer;
        transformChunk(s, buffer.data(), n, 0);
        model.chunk(want, 0, n, 0);
        EXPECT_EQ(buffer[n], 0xA5) << n << " bytes";
        EXPECT_EQ(buffer, want) << n << " bytes";
        // Both consumed the same number of words: the next one agrees.
        EXPECT_EQ(nextKeystreamWord(s), model.next()) << n << " bytes";
    }
}

TEST(Keystream, FilesShorterThanSevenBytesAreLeftAlone) {
    KeyBits key;
    key.toggle(9);
    for (size_t size = 0; size < 7; ++size) {
        const std::vector<uint8_t> plain = patternBytes(size, 3);
        std::vector<uint8_t> file = plain;
        EXPECT_FALSE(transformInMemory(file, key, 1800, 1));
        EXPECT_EQ(file, plain);
    }
}

TEST(Keystream, MarkerDateChangesTheKeystream) {
    KeyBits key;
    setBits(key, {42, 4242});
    const std::vector<uint8_t> plain(64, 0);
    auto run = [&](uint16_t year, uint16_t month) {
        std::vector<uint8_t> file = plain;
        transformInMemory(file, key, year, month);
        return file;
    };
    const std::vector<uint8_t> base = run(1700, 1);
    EXPECT_NE(base, run(1701, 1));
    EXPECT_NE(base, run(1700, 2));
    EXPECT_EQ(base, run(1700, 1));
}

TEST(Keystream, ChunkSizeIsTheFileSizeUpToTheLimit) {
    EXPECT_EQ(chunkSizeFor(0), 0u);
    EXPECT_EQ(chunkSizeFor(7), 7u);
    EXPECT_EQ(chunkSizeFor(262149), 262149u);
    EXPECT_EQ(chunkSizeFor(262150), 262150u);
    EXPECT_EQ(chunkSizeFor(262151), 262150u);
    EXPECT_EQ(chunkSizeFor(uint64_t{1} << 40), 262150u);
    EXPECT_EQ(ChunkLimit % 7, 0u);
}

}  // namespace
}  // namespace vuzad
