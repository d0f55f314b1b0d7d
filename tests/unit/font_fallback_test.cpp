// Names in every script are drawn with real glyphs from the system's fonts:
// the program's family, its fallback fonts through fontconfig, colour emoji,
// and a visible replacement where no font has a character.
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <string>

#include "base/text.h"
#include "support/scenario.h"
#include "ui/fonts.h"
#include "ui/surface.h"

namespace vuzad {
namespace {

using palette::Black;
using palette::Grey;

constexpr int TextPixels = 11;              // the 8-point text of the file list
constexpr char32_t NoFontHasIt = 0x10FFFF;  // a noncharacter

bool sameGlyph(const Glyph& a, const Glyph& b) {
    return a.width == b.width && a.height == b.height && a.advance == b.advance && a.coverage == b.coverage;
}

int inked(const Glyph& g) {
    return static_cast<int>(std::count_if(g.coverage.begin(), g.coverage.end(), [](uint8_t a) { return a > 64; }));
}

TEST(FontFallback, ANameInEachScriptIsDrawnWithRealGlyphs) {
    struct Case {
        const char* script;
        const char* name;
    };
    const Case cases[] = {
        {"Greek", "Ελληνικά.txt"},
        {"Cyrillic", "Отчёт.doc"},
        {"Han", "漢字の名前.txt"},
        {"Hangul", "한국어 파일.hwp"},
        {"Kana", "カタカナ.txt"},
        {"Hebrew", "שלום.txt"},
        {"Arabic", "ملف عربي.txt"},
        {"Emoji", "😀 smile ☕.png"},
#ifndef _WIN32
        // GDI draws no colour bitmaps, and under Wine the only font here with
        // the crab (Noto Color Emoji) has nothing else; Windows draws it from
        // Segoe UI Emoji.
        {"Newer emoji", "🦀 crab.png"},
#endif
    };
    FontLibrary& fonts = testing::sharedFonts();
    const Glyph replacement = fonts.glyph(TextPixels, NoFontHasIt);
    for (const Case& c : cases) {
        std::set<std::string> served;
        for (char32_t ch : decodeUtf8(c.name)) {
            if (ch < 0x80) continue;
            if (ch == U' ') continue;
            const Glyph& g = fonts.glyph(TextPixels, ch);
            EXPECT_FALSE(g.font.empty()) << c.script << ": no font has U+" << std::hex << uint32_t(ch);
            EXPECT_FALSE(sameGlyph(g, replacement))
                << c.script << ": U+" << std::hex << uint32_t(ch) << " is the replacement";
            EXPECT_GE(g.advance, 2) << c.script << ": U+" << std::hex << uint32_t(ch);
            EXPECT_GT(inked(g), 3) << c.script << ": U+" << std::hex << uint32_t(ch) << " draws (almost) nothing";
            served.insert(g.font);
        }
        std::string list;
        for (const std::string& f : served) list += (list.empty() ? "" : ", ") + f;
        std::cout << "  " << c.script << ": " << list << "\n";
        ::testing::Test::RecordProperty(c.script, list);

        // On the surface, each character leaves ink of its own.
        Surface s(&fonts);
        s.clear(Grey);
        s.setForeground(Black);
        s.setBackground(Grey);
        s.setFont(8);
        s.setPosition(10, 10);
        s.print(c.name);
        int changed = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 400; ++x) changed += s.pixel(x, y) != Grey;
        EXPECT_GT(changed, 8 * static_cast<int>(decodeUtf8(c.name).size())) << c.script;
    }
}

TEST(FontFallback, ColourEmojiKeepsItsColoursAtTheLineHeight) {
    FontLibrary& fonts = testing::sharedFonts();
    const Glyph& crab = fonts.glyph(TextPixels, 0x1F980);
    if (crab.font.empty()) GTEST_SKIP() << "no font here draws the crab";
    EXPECT_LE(crab.height, fonts.lineHeight(TextPixels) + 1) << "brought to the line's height";
    EXPECT_GE(crab.height, fonts.lineHeight(TextPixels) / 2);
    if (crab.colour.empty()) GTEST_SKIP() << "the emoji font here (" << crab.font << ") has no colours";
    Surface s(&fonts);
    s.clear(Grey);
    s.setForeground(Black);
    s.setBackground(Grey);
    s.setFont(8);
    s.setPosition(0, 0);
    s.print("\U0001F980");
    int coloured = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Colour p = s.pixel(x, y);
            coloured += p.red() != p.green() || p.green() != p.blue();
        }
    EXPECT_GT(coloured, 10) << "the crab is drawn in its own colours, not the text's";
}

TEST(FontFallback, ACharacterNoFontHasShowsAVisibleReplacement) {
    FontLibrary& fonts = testing::sharedFonts();
    const Glyph& missing = fonts.glyph(TextPixels, NoFontHasIt);
    EXPECT_GT(missing.advance, 3);
    EXPECT_GT(inked(missing), 5);
    EXPECT_TRUE(sameGlyph(missing, fonts.glyph(TextPixels, 0xE0FFF))) << "every missing character looks the same";
}

// A glyph source with one character only, and no replacement character.
class OneLetter final : public GlyphSource {
public:
    FaceMetrics metrics(int) override { return {9, 3}; }
    Glyph render(int, char32_t c) override {
        Glyph g;
        if (c != U'A') return g;
        g.width = g.height = g.advance = 7;
        g.top = 7;
        g.coverage.assign(49, 255);
        g.font = "Only A";
        return g;
    }
};

TEST(FontFallback, WithoutAReplacementCharacterAHollowBoxIsDrawn) {
    FontLibrary fonts(std::make_unique<OneLetter>());
    EXPECT_EQ(fonts.glyph(TextPixels, U'A').font, "Only A");
    const Glyph& box = fonts.glyph(TextPixels, 0x4E00);
    ASSERT_GT(box.width, 2);
    ASSERT_GT(box.height, 2);
    EXPECT_GT(box.advance, box.width);
    // Its edges are ink, its inside is not.
    EXPECT_EQ(box.coverage[0], 255);
    EXPECT_EQ(box.coverage[static_cast<size_t>(box.height) * box.width - 1], 255);
    EXPECT_EQ(box.coverage[static_cast<size_t>(box.height / 2) * box.width + box.width / 2], 0);
}

}  // namespace
}  // namespace vuzad
