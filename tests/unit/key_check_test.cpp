#include "engine/crypto/key_check.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vuzad {
namespace {

void setKey(KeyBits& key, const std::vector<int32_t>& positions) {
    key.clear();
    for (int32_t p : positions) key.toggle(p);
}

struct KeyCase {
    const char* name;
    std::vector<int32_t> positions;
    uint16_t year, month;
    KeyVerdict expected;
};

// One check, made with the key {5, 62, 4063231} (the first position of the
// second word and the very last position) in March 1777, tried against keys
// that differ from it by as little as possible.
TEST(KeyCheck, RefusesEveryKeyButTheOneItWasMadeWith) {
    const std::vector<int32_t> right = {5, 62, KeyMaxPosition};
    KeyBits key;
    setKey(key, right);
    const std::optional<KeyCheck> check = makeKeyCheck(key, 1777, 3);
    ASSERT_TRUE(check);

    const KeyCase cases[] = {
        {"right key", right, 1777, 3, KeyVerdict::Matches},
        {"one bit more", {5, 62, 63, KeyMaxPosition}, 1777, 3, KeyVerdict::Differs},
        {"one bit less", {5, KeyMaxPosition}, 1777, 3, KeyVerdict::Differs},
        {"one bit moved", {5, 61, KeyMaxPosition}, 1777, 3, KeyVerdict::Differs},
        {"another year", right, 1778, 3, KeyVerdict::Differs},
        {"another month", right, 1777, 1, KeyVerdict::Differs},
        {"no bit on", {}, 1777, 3, KeyVerdict::Differs},
    };
    for (const KeyCase& c : cases) {
        setKey(key, c.positions);
        EXPECT_EQ(checkKey(*check, key, c.year, c.month), c.expected) << c.name;
    }
}

// The key words' bits 62 and 63 belong to the cipher's mixing, not to the
// key: a word carrying them must give the same verdict as one without.
TEST(KeyCheck, IgnoresTheTwoMixingBitsOfEachWord) {
    KeyBits key;
    setKey(key, {100});
    const std::optional<KeyCheck> check = makeKeyCheck(key, 1650, 1);
    ASSERT_TRUE(check);
    key.words()[7] |= int64_t{3} << 62;
    EXPECT_EQ(checkKey(*check, key, 1650, 1), KeyVerdict::Matches);
}

TEST(KeyCheck, EachCheckHasItsOwnSalt) {
    KeyBits key;
    setKey(key, {1});
    const std::optional<KeyCheck> a = makeKeyCheck(key, 1800, 1);
    const std::optional<KeyCheck> b = makeKeyCheck(key, 1800, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->salt, b->salt);
    EXPECT_NE(a->tag, b->tag);
    EXPECT_EQ(checkKey(*b, key, 1800, 1), KeyVerdict::Matches);
}

TEST(KeyCheck, CannotTellWhenTheDerivationCannotRun) {
    KeyBits key;
    setKey(key, {1});
    KeyCheck check{KeyCheckVersion, 1800, 1, 3, uint64_t{1} << 60, {}, {}};  // beyond any memory
    EXPECT_EQ(checkKey(check, key, 1800, 1), KeyVerdict::CannotTell);
}

// A run mixes the key words in place right after its check is started, while
// the check is still being derived: the check must be the key's as it was.
TEST(RunKeyCheck, IsTheKeysAsItWasWhenStarted) {
    KeyBits key;
    setKey(key, {9, 70000});
    RunKeyCheck check;
    check.startMaking(key, 1701, 1, 5000);
    for (int32_t w = 0; w < KeyWordCount; ++w) key.words()[w] = ~key.words()[w];
    const std::optional<KeyCheck> made = check.wait();
    ASSERT_TRUE(made);
    EXPECT_EQ(check.ifMade()->tag, made->tag);
    EXPECT_EQ(checkKey(*made, key, 1701, 1), KeyVerdict::Differs);
    setKey(key, {9, 70000});
    EXPECT_EQ(checkKey(*made, key, 1701, 1), KeyVerdict::Matches);
}

TEST(RunKeyCheck, AKnownCheckIsThereAtOnce) {
    KeyBits key;
    setKey(key, {3});
    const std::optional<KeyCheck> known = makeKeyCheck(key, 1760, 1);
    ASSERT_TRUE(known);
    RunKeyCheck check;
    EXPECT_FALSE(check.ifMade());
    check.useKnown(*known);
    ASSERT_TRUE(check.ifMade());
    EXPECT_EQ(check.ifMade()->tag, known->tag);
    EXPECT_EQ(check.wait()->salt, known->salt);
}

KeyCheck sampleCheck() {
    KeyCheck check{KeyCheckVersion, 1850, 2, 18, uint64_t{64} << 20, {}, {}, 0x0102030405};
    for (size_t i = 0; i < check.salt.size(); ++i) check.salt[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < check.tag.size(); ++i) check.tag[i] = static_cast<uint8_t>(0xa0 + i);
    return check;
}

TEST(KeyCheckEncoding, RoundTripsWithTheDateAndLimitsInLittleEndian) {
    const KeyCheck check = sampleCheck();
    const std::string bytes = encodeKeyCheck(check);
    ASSERT_EQ(bytes.size(), KeyCheckEncodedSize);
    // 1850 is 0x073a.
    EXPECT_EQ(bytes.substr(0, 21), std::string("\x02\x3a\x07\x02\0\x12\0\0\0\0\0\0\0\0\0\0\x04\0\0\0\0", 21));
    const std::optional<KeyCheck> back = decodeKeyCheck(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, check.version);
    EXPECT_EQ(back->year, 1850);
    EXPECT_EQ(back->month, 2);
    EXPECT_EQ(back->opsLimit, check.opsLimit);
    EXPECT_EQ(back->memLimit, check.memLimit);
    EXPECT_EQ(back->salt, check.salt);
    EXPECT_EQ(back->tag, check.tag);
    EXPECT_EQ(bytes.substr(69), std::string("\x05\x04\x03\x02\x01\0\0\0", 8)) << "the run's size follows the tag";
    EXPECT_EQ(back->runSize, check.runSize);
}

// A check of the first version (without the run's size) is still read: it
// covered the whole file.
TEST(KeyCheckEncoding, ReadsTheFirstVersionAsCoveringTheWholeFile) {
    std::string first = encodeKeyCheck(sampleCheck()).substr(0, KeyCheckFirstVersionSize);
    first[0] = 1;
    const std::optional<KeyCheck> back = decodeKeyCheck(first);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, 1);
    EXPECT_EQ(back->runSize, 0u);
    EXPECT_EQ(back->tag, sampleCheck().tag);
}

// Limits up to twice the program's own are a check; beyond that the check
// is damaged (or planted) and is refused at once, without a derivation.
TEST(KeyCheckEncoding, LimitsBeyondTwiceTheProgramsOwnAreDamaged) {
    const struct {
        uint64_t ops, mem;
        KeyCheckReading::Kind kind;
    } cases[] = {
        {KeyCheckOpsLimit, KeyCheckMemLimit, KeyCheckReading::Valid},
        {2 * KeyCheckOpsLimit, 2 * KeyCheckMemLimit, KeyCheckReading::Valid},
        {2 * KeyCheckOpsLimit + 1, KeyCheckMemLimit, KeyCheckReading::Damaged},
        {KeyCheckOpsLimit, 2 * KeyCheckMemLimit + 1024, KeyCheckReading::Damaged},
        {64, uint64_t{256} << 20, KeyCheckReading::Damaged},
        {0, KeyCheckMemLimit, KeyCheckReading::Damaged},
    };
    for (const auto& c : cases) {
        KeyCheck check = sampleCheck();
        check.opsLimit = c.ops;
        check.memLimit = c.mem;
        const KeyCheckReading reading = readKeyCheck(encodeKeyCheck(check));
        EXPECT_EQ(reading.kind, c.kind) << c.ops << " passes over " << c.mem << " bytes";
        EXPECT_EQ(reading.check.has_value(), c.kind == KeyCheckReading::Valid);
    }
    EXPECT_EQ(readKeyCheck("not a check").kind, KeyCheckReading::Unknown);
}

TEST(KeyCheckEncoding, RefusesMalformedUnknownAndOutrageousChecks) {
    const std::string good = encodeKeyCheck(sampleCheck());
    auto with = [&](size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte long", good + "x"},
        {"version 0", with(0, 0)},
        {"version 3", with(0, 3)},
        {"no passes", with(5, 0)},
        {"a thousand passes", with(6, 4)},
        {"memory of 4 GiB", with(17, 1)},
        {"memory below the minimum", with(16, 0)},
    };
    for (const auto& c : cases) EXPECT_FALSE(decodeKeyCheck(c.bytes)) << c.name;
    EXPECT_TRUE(decodeKeyCheck(good));
}

}  // namespace
}  // namespace vuzad
