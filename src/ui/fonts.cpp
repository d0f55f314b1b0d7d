#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vuzad {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// A hollow box as high as a capital, for a character no font has where no
// font has the replacement character either.
Glyph drawnBox(int ascent) {
    Glyph box;
    box.height = std::max(ascent - 1, 3);
    box.width = std::max(box.height * 2 / 3, 3);
    box.left = 1;
    box.top = box.height;
    box.advance = box.width + 2;
    box.coverage.assign(static_cast<size_t>(box.width) * box.height, 0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (y == 0 || y == box.height - 1 || x == 0 || x == box.width - 1)
                box.coverage[static_cast<size_t>(y) * box.width + x] = 255;
    return box;
}

}  // namespace

int FontLibrary::pixelSize(double points) { return static_cast<int>(std::lrint(points * 96.0 / 72.0)); }

const FaceMetrics& FontLibrary::metrics(int pixels) {
    auto it = metrics_.find(pixels);
    if (it == metrics_.end()) it = metrics_.emplace(pixels, source_->metrics(pixels)).first;
    return it->second;
}

const Glyph& FontLibrary::glyph(int pixels, char32_t c) {
    auto key = std::make_pair(pixels, c);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    // A control character has no picture of its own in any font (those that
    // list one draw nothing); like a character no font has, it shows as the
    // replacement character, never as nothing: a name with it still shows
    // where it is.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    Glyph rendered = control ? Glyph{} : source_->render(pixels, c);
    if (rendered.font.empty()) rendered = c == ReplacementCharacter ? Glyph{} : glyph(pixels, ReplacementCharacter);
    if (rendered.font.empty()) rendered = drawnBox(ascent(pixels));
    it = glyphs_.emplace(key, std::move(rendered)).first;
    return it->second;
}

FontLibrary::InkRows& FontLibrary::inkRows(int pixels) {
    auto it = ink_.find(pixels);
    if (it != ink_.end()) return it->second;
    const FaceMetrics& m = metrics(pixels);
    InkRows rows{m.ascent, m.descent};
    // Accented capitals of the Latin, Greek and Cyrillic letters, and the
    // low tails: the cells are as tall as these, whatever was drawn before.
    for (char32_t c : std::u32string_view(U"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C9\u00CA\u00CD\u00D3\u00D4"
                                          U"\u00D6\u00DA\u00DC\u00DD\u0106\u010C\u0160\u017D\u0130\u0386\u0419"
                                          U"\u0401gjpqy|")) {
        const Glyph& g = glyph(pixels, c);
        if (g.height == 0) continue;
        rows.top = std::max(rows.top, g.top);
        rows.bottom = std::max(rows.bottom, g.height - g.top);
    }
    it = ink_.emplace(pixels, rows).first;
    return it->second;
}

int FontLibrary::inkTop(int pixels) { return inkRows(pixels).top; }
int FontLibrary::inkBottom(int pixels) { return inkRows(pixels).bottom; }

}  // namespace vuzad
