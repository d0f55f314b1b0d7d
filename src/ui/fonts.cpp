#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/text.h"

namespace vuzad {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
// Lines kept before the kept ones are let go: many pages of names.
constexpr size_t KeptLines = 8192;

// A control character has no picture of its own in any font (those that
// list one draw nothing); like a character no font has, it shows as the
// replacement character, never as nothing: a name with it still shows
// where it is.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// 1/64 pixel to whole pixels, to nearest.
int wholePixels(int32_t v) { return (v + 32) >> 6; }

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
    Glyph rendered = isControl(c) ? Glyph{} : source_->render(pixels, c);
    if (rendered.font.empty()) rendered = c == ReplacementCharacter ? Glyph{} : glyph(pixels, ReplacementCharacter);
    if (rendered.font.empty()) rendered = drawnBox(ascent(pixels));
    it = glyphs_.emplace(key, std::move(rendered)).first;
    return it->second;
}

const Glyph& FontLibrary::shapedGlyph(int pixels, int font, uint32_t index) {
    const uint64_t key = static_cast<uint64_t>(static_cast<uint16_t>(pixels)) << 48 |
                         static_cast<uint64_t>(static_cast<uint16_t>(font)) << 32 | index;
    auto it = shapedGlyphs_.find(key);
    if (it != shapedGlyphs_.end()) return it->second;
    Glyph rendered = source_->renderShaped(pixels, font, index);
    if (rendered.font.empty()) rendered = glyph(pixels, ReplacementCharacter);
    return shapedGlyphs_.emplace(key, std::move(rendered)).first->second;
}

const LaidOutLine& FontLibrary::line(int pixels, std::string_view utf8) {
    std::string key(reinterpret_cast<const char*>(&pixels), sizeof pixels);
    key.append(utf8);
    auto it = lines_.find(key);
    if (it != lines_.end()) return it->second;
    if (lines_.size() >= KeptLines) {
        // The glyphs go with the lines: where the system lays out a line as
        // one picture, each picture serves that line only.
        lines_.clear();
        shapedGlyphs_.clear();
    }
    return lines_.emplace(std::move(key), layOut(pixels, utf8)).first->second;
}

LaidOutLine FontLibrary::layOut(int pixels, std::string_view utf8) {
    std::u32string text = decodeUtf8(utf8);
    for (char32_t& c : text)
        if (isControl(c)) c = ReplacementCharacter;
    size_t content = text.size();
    while (content > 0 && text[content - 1] == U' ') --content;

    LaidOutLine line;
    int pen = 0;
    // A glyph that paints its own cell, as wide as it moves the pen.
    auto place = [&](const Glyph& g) {
        line.glyphs.push_back({&g, pen, 0, pen, g.advance});
        pen += g.advance;
    };
    const std::vector<GlyphSource::Shaped> shaped =
        content > 0 ? source_->shape(pixels, std::u32string_view(text).substr(0, content))
                    : std::vector<GlyphSource::Shaped>{};
    line.glyphs.reserve(std::max(shaped.size(), content) + text.size() - content);
    if (shaped.empty()) {
        for (size_t i = 0; i < content; ++i) place(glyph(pixels, text[i]));
    } else {
        size_t joinedCell = 0;  // the glyph that paints the background of the right-to-left run
        for (size_t i = 0; i < shaped.size(); ++i) {
            const GlyphSource::Shaped& s = shaped[i];
            const bool missing = s.font == GlyphSource::Shaped::NoFont;
            const Glyph& g =
                missing ? glyph(pixels, static_cast<char32_t>(s.index)) : shapedGlyph(pixels, s.font, s.index);
            const int advance = missing || s.ownAdvance ? g.advance : wholePixels(s.advance);
            PlacedGlyph placed{&g, pen + wholePixels(s.xOffset), wholePixels(s.yOffset), pen, advance};
            if (s.rightToLeft) {
                if (i == 0 || shaped[i - 1].run != s.run) {
                    joinedCell = line.glyphs.size();
                } else {
                    placed.cellWidth = 0;
                    line.glyphs[joinedCell].cellWidth += advance;
                }
            }
            line.glyphs.push_back(placed);
            pen += advance;
        }
    }
    for (size_t i = content; i < text.size(); ++i) place(glyph(pixels, U' '));
    line.width = pen;
    return line;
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
