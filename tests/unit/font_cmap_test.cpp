#include "base/font_cmap.h"

#include <gtest/gtest.h>
#include <vector>

namespace vuzad {
namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 'cmap' table with a BMP-only subtable (format 4, left empty) first and a
// format-12 one of three groups for the platform and encoding given.
std::vector<uint8_t> table(uint32_t platform, uint32_t encoding) {
    std::vector<uint8_t> t;
    put(t, 0, 2);
    put(t, 2, 2);
    put(t, 3, 2), put(t, 1, 2), put(t, 20, 4);  // Windows BMP: format 4 at 20
    put(t, platform, 2), put(t, encoding, 2), put(t, 28, 4);
    put(t, 4, 2), put(t, 8, 2), put(t, 0, 4);  // a format-4 header, nothing else
    put(t, 12, 2), put(t, 0, 2), put(t, 16 + 3 * 12, 4), put(t, 0, 4), put(t, 3, 4);
    const uint32_t groups[3][3] = {{0x41, 0x5A, 10}, {0x1F600, 0x1F64F, 500}, {0x1F980, 0x1F980, 900}};
    for (const auto& g : groups) put(t, g[0], 4), put(t, g[1], 4), put(t, g[2], 4);
    return t;
}

TEST(FontCmap, FullRangeMapGivesGlyphsBeyondTheBasicPlane) {
    for (auto [platform, encoding] : {std::pair{3u, 10u}, std::pair{0u, 4u}}) {
        const std::vector<uint8_t> t = table(platform, encoding);
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x1F600), 500u);
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x1F64F), 500u + 0x4F);
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x1F980), 900u);
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x42), 11u);
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x1F650), 0u) << "between groups";
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x1F981), 0u) << "after the last group";
        EXPECT_EQ(glyphInFullRangeCmap(t.data(), t.size(), 0x40), 0u) << "before the first group";
    }
}

TEST(FontCmap, OtherMapsAndCutTablesGiveNoGlyph) {
    const std::vector<uint8_t> symbols = table(3, 0);  // the Windows symbol encoding is not Unicode
    EXPECT_EQ(glyphInFullRangeCmap(symbols.data(), symbols.size(), 0x1F600), 0u);
    const std::vector<uint8_t> whole = table(3, 10);
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_EQ(glyphInFullRangeCmap(whole.data(), cut, 0x1F980), 0u) << "cut at " << cut;
    EXPECT_EQ(glyphInFullRangeCmap(nullptr, 0, 0x1F980), 0u);
}

}  // namespace
}  // namespace vuzad
