#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/glyph_source.h"

namespace vuzad {

// One glyph of a laid-out line, in whole pixels from the line's start and
// its baseline. Before the glyph is drawn, its cell's background is painted
// from `cellX`, `cellWidth` wide (no width: the glyph shares a cell painted
// before it).
struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int x = 0;     // the glyph's pen position
    int rise = 0;  // how far above the baseline its pen stands
    int cellX = 0;
    int cellWidth = 0;
};

// A line of text as it stands on the screen: its glyphs left to right.
struct LaidOutLine {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
};

// The program's one font family at a few sizes, as the surface draws it: the
// platform's glyphs, each rendered once and kept for the run, and lines laid
// out by the platform's text layout, each kept while it is drawn again and
// again. A character no font has is drawn as the replacement character (or,
// where no font has that either, as a hollow box).
class FontLibrary {
public:
    explicit FontLibrary(std::unique_ptr<GlyphSource> source) : source_(std::move(source)) {}

    // Pixel size of the em for a point size at 96 DPI: points x 96 / 72, rounded.
    static int pixelSize(double points);

    const Glyph& glyph(int pixels, char32_t c);
    // A line of UTF-8 text laid out at a size. Its blanks at the end stay at
    // its end whatever its direction: they clear what an earlier, longer
    // text left to the right of it. The reference holds until the next call.
    const LaidOutLine& line(int pixels, std::string_view utf8);
    int ascent(int pixels) { return metrics(pixels).ascent; }
    int lineHeight(int pixels) {
        const FaceMetrics& m = metrics(pixels);
        return m.ascent + m.descent;
    }
    // The rows of a text's cell: from inkTop rows above the baseline to
    // inkBottom rows below it. They reach past the ascent and the descent
    // where a glyph's ink does (an accent over a capital, a low tail), so
    // that painting a cell removes whatever an earlier text left in it. They
    // are measured once per size on the tall glyphs of the common scripts,
    // so a cell's height never depends on what was drawn before; the rare
    // glyph that reaches further is cut at the cell's edge.
    int inkTop(int pixels);
    int inkBottom(int pixels);

private:
    struct InkRows {
        int top = 0;
        int bottom = 0;
    };
    const FaceMetrics& metrics(int pixels);
    InkRows& inkRows(int pixels);
    const Glyph& shapedGlyph(int pixels, int font, uint32_t index);
    LaidOutLine layOut(int pixels, std::string_view utf8);

    std::unique_ptr<GlyphSource> source_;
    std::map<int, FaceMetrics> metrics_;
    std::map<std::pair<int, char32_t>, Glyph> glyphs_;
    std::map<int, InkRows> ink_;
    // By pixels, font and glyph number; a node's glyph stays where it is.
    std::unordered_map<uint64_t, Glyph> shapedGlyphs_;
    // Lines by their size and text; emptied, with the shaped glyphs, when it
    // grows past many pages of names, so a long session keeps no more.
    std::unordered_map<std::string, LaidOutLine> lines_;
};

}  // namespace vuzad
