// Names in scripts read right to left, and names that mix them with Latin and
// digits, stand on the screen in their own order and shapes. Each name is
// checked against the same characters drawn one at a time, left to right, in
// the order and the forms a reader of the script expects: Arabic letters as
// Unicode's presentation forms (the joined shape of each letter, standing for
// itself), so the expected picture is laid out without the shaper's help.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/scenario.h"
#include "ui/fonts.h"
#include "ui/surface.h"

namespace vuzad {
namespace {

using palette::Black;
using palette::Silver;

constexpr int Top = 20;
constexpr int Rows = 30;

// A surface with the list's 8-point names, black on silver, all silver
// around them.
struct TextSurface {
    Surface s{&testing::sharedFonts()};
    TextSurface() {
        s.clear(Silver);
        s.setForeground(Black);
        s.setBackground(Silver);
        s.setFont(8);
    }
};

// The characters printed one by one from x, left to right: nothing reorders
// or joins them. Returns where the last one ends.
int drawOneByOne(Surface& s, int x, std::u32string_view visual) {
    for (char32_t c : visual) {
        const std::string one = encodeUtf8(std::u32string(1, c));
        s.setPosition(x, Top);
        s.print(one);
        x += s.textSize(one).width;
    }
    return x;
}

// The first column from the left where the two surfaces differ in the text's rows, or -1.
int firstDifference(const Surface& a, const Surface& b, int from = 0, int to = Surface::Width) {
    for (int x = from; x < to; ++x)
        for (int y = Top - 5; y < Top + Rows; ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) return x;
    return -1;
}

// A stretch of a line as a reader sees it, left to right. The letters of a
// stretch read right to left overlap where they join, so their background is
// painted once for them all; elsewhere each letter paints its own cell, as
// text always has.
struct Stretch {
    std::u32string_view text;
    bool joined = false;
};

// The picture of the stretches placed one after the other from x, each
// letter drawn by itself on a surface of its own: black ink over silver
// darkens by the product of every letter that inks a pixel, whichever comes
// first. Green levels of the text's rows.
struct InkPicture {
    std::vector<double> level;
    int end = 0;
    InkPicture(int x, std::initializer_list<Stretch> stretches) : level(size_t(Surface::Width) * Rows, Silver.green()) {
        for (const Stretch& stretch : stretches) {
            if (stretch.joined) {
                int width = 0;
                for (char32_t c : stretch.text) width += advance(c);
                paintCell(x, width);
            }
            for (char32_t c : stretch.text) {
                if (!stretch.joined) paintCell(x, advance(c));
                ink(x, c);
                x += advance(c);
            }
        }
        end = x;
    }
    // The first column where the surface is more than a rounding away from the picture, or -1.
    int firstDifference(const Surface& s) const {
        for (int col = 0; col < Surface::Width; ++col)
            for (int y = 0; y < Rows; ++y) {
                const Colour p = s.pixel(col, Top - 5 + y);
                if (p.red() != p.green() || p.blue() != p.green()) return col;
                if (std::abs(p.green() - level[size_t(y) * Surface::Width + col]) > 2) return col;
            }
        return -1;
    }

private:
    static int advance(char32_t c) {
        TextSurface text;
        return text.s.textSize(encodeUtf8(std::u32string(1, c))).width;
    }
    void paintCell(int x, int width) {
        for (int y = 0; y < Rows; ++y)
            for (int col = std::max(x, 0); col < std::min(x + width, Surface::Width); ++col)
                level[size_t(y) * Surface::Width + col] = Silver.green();
    }
    void ink(int x, char32_t c) {
        TextSurface aloneText;
        Surface& alone = aloneText.s;
        alone.setPosition(x, Top);
        alone.print(encodeUtf8(std::u32string(1, c)));
        for (int y = 0; y < Rows; ++y)
            for (int col = 0; col < Surface::Width; ++col)
                level[size_t(y) * Surface::Width + col] *=
                    alone.pixel(col, Top - 5 + y).green() / double(Silver.green());
    }
};

#ifdef _WIN32
// Uniscribe's lines are compared by their ink: how dark each column of the text's rows is, smoothed over three columns.
std::vector<double> inkProfile(const std::vector<double>& level) {
    std::vector<double> dark(Surface::Width, 0);
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Surface::Width; ++x)
            dark[size_t(x)] += Silver.green() - level[size_t(y) * Surface::Width + x];
    std::vector<double> smooth(dark.size(), 0);
    for (size_t x = 1; x + 1 < dark.size(); ++x) smooth[x] = dark[x - 1] + dark[x] + dark[x + 1];
    return smooth;
}

std::vector<double> levelsOf(const Surface& s) {
    std::vector<double> level(size_t(Surface::Width) * Rows);
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Surface::Width; ++x)
            level[size_t(y) * Surface::Width + x] = s.pixel(x, Top - 5 + y).green();
    return level;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}
#endif

struct Case {
    const char* what;
    const char* name;  // as stored
    InkPicture expected;
};

TEST(TextLayout, ANameStandsInItsOwnOrderAndShapes) {
    const Case cases[] = {
        // Latin is drawn glyph by glyph, as it always was: no kerning, no ligature.
        {"Latin", "AVATAR office.pdf", InkPicture(10, {{U"AVATAR office.pdf"}})},
        // The first strong letter is Hebrew: the line reads right to left,
        // the extension at its left end.
        {"Hebrew", "שלום.txt", InkPicture(10, {{U"txt"}, {U".", true}, {U"םולש", true}})},
        // Arabic letters join: initial, medial and final forms.
        {"Arabic", "ملف عربي.txt",
         InkPicture(10, {{U"txt"}, {U".", true}, {U"\uFEF2\uFE91\uFEAE\uFECB \uFED2\uFEE0\uFEE3", true}})},
        // Left to right from its first letter; the Arabic word reads right to
        // left inside it and the number keeps its digits in order.
        {"Mixed", "report-تقرير-2024.pdf",
         InkPicture(10, {{U"report-2024"}, {U"-", true}, {U"\uFEAE\uFEF3\uFEAE\uFED8\uFE97", true}, {U".pdf"}})},
        // Digits are not strong: the Hebrew word decides the direction.
        {"Number first", "1 שלום", InkPicture(10, {{U"םולש", true}, {U" ", true}, {U"1"}})},
        // A Latin letter first: left to right, the Hebrew word turned round.
        {"Latin first", "a שלום", InkPicture(10, {{U"a "}, {U"םולש", true}})},
    };
    for (const Case& c : cases) {
        TextSurface lineText;
        Surface& line = lineText.s;
        line.setPosition(10, Top);
        line.print(c.name);
#ifdef _WIN32
        if (decodeUtf8(c.name).find_first_of(U"\u05D0\u05DC\u05E9\u0645\u062A") != std::u32string::npos) {
            // Uniscribe draws the line with GDI's own grey levels and fonts
            // of its own choice for the scripts the family lacks: the line is
            // compared by its ink, column by column, and must stand much
            // nearer the reader's order and shapes than the stored order of
            // isolated letters.
            TextSurface storedText;
            drawOneByOne(storedText.s, 10, decodeUtf8(c.name));
            const std::vector<double> drawn = inkProfile(levelsOf(line));
            const double right = distance(drawn, inkProfile(c.expected.level));
            const double stored = distance(drawn, inkProfile(levelsOf(storedText.s)));
            EXPECT_LT(right, stored / 2) << c.what << ": " << c.name;
            EXPECT_NEAR(line.textSize(c.name).width, c.expected.end - 10, (c.expected.end - 10) / 5) << c.what;
            continue;
        }
#endif
        EXPECT_EQ(line.textSize(c.name).width, c.expected.end - 10) << c.what;
        EXPECT_EQ(c.expected.firstDifference(line), -1) << c.what << ": " << c.name;
    }
}

TEST(TextLayout, ArabicLettersAreNotDrawnInTheirIsolatedForms) {
    // The fault this guards against: letters in stored order and isolated
    // forms, as a line drawn character by character shows them.
    TextSurface lineText;
    Surface& line = lineText.s;
    line.setPosition(10, Top);
    line.print("ملف");
    TextSurface isolatedText;
    Surface& isolated = isolatedText.s;
    drawOneByOne(isolated, 10, U"\u0645\u0644\u0641");
    EXPECT_NE(firstDifference(line, isolated), -1);
    TextSurface reversedText;
    Surface& reversed = reversedText.s;
    drawOneByOne(reversed, 10, U"\u0641\u0644\u0645");
    EXPECT_NE(firstDifference(line, reversed), -1);
}

TEST(TextLayout, BlanksAtTheEndClearToTheRightWhateverTheDirection) {
    // A shorter name over a longer one, padded with blanks as the panels do:
    // the name stays at the left, the blanks clear what was to its right.
    const std::string name = "שלום.txt";
    TextSurface aloneText;
    Surface& alone = aloneText.s;
    alone.setPosition(10, Top);
    alone.print(name);
    const int width = alone.textSize(name).width;

    TextSurface overText;
    Surface& over = overText.s;
    over.setPosition(10, Top);
    over.print("a much longer name that was here before.txt");
    over.setPosition(10, Top);
    over.print(withBlanks(name, 40));
    EXPECT_EQ(firstDifference(over, alone, 0, 10 + width), -1) << "the name is where it is drawn alone";
    const int blanks = over.textSize(std::string(40, ' ')).width;
    for (int x = 10 + width; x < 10 + width + blanks; ++x)
        for (int y = Top; y < Top + 10; ++y) ASSERT_EQ(over.pixel(x, y), Silver) << x << "," << y;
}

TEST(TextLayout, ALineTooLongIsCutWhereTheSurfaceEnds) {
    const std::string name = "تقرير السنة المالية الكاملة مع الملاحق والجداول.pdf";
    TextSurface wholeText;
    Surface& whole = wholeText.s;
    whole.setPosition(10, Top);
    whole.print(name);
    ASSERT_GT(whole.textSize(name).width, 200);
    TextSurface cutText;
    Surface& cut = cutText.s;
    const int x = Surface::Width - 200;
    cut.setPosition(x, Top);
    cut.print(name);
    // What shows is the line's left part, as it stands anywhere else.
    for (int dx = 0; dx < 200; ++dx)
        for (int y = Top - 5; y < Top + Rows; ++y)
            ASSERT_EQ(cut.pixel(x + dx, y), whole.pixel(10 + dx, y)) << dx << "," << y;
}

}  // namespace
}  // namespace vuzad
