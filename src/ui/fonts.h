#pragma once
#include <map>
#include <memory>
#include <utility>

#include "platform/glyph_source.h"

namespace vuzad {

// The program's one font family at a few sizes, as the surface draws it: the
// platform's glyphs, each rendered once and kept for the run.
class FontLibrary {
public:
    explicit FontLibrary(std::unique_ptr<GlyphSource> source) : source_(std::move(source)) {}

    // Pixel size of the em for a point size at 96 DPI: points x 96 / 72, rounded.
    static int pixelSize(double points);

    const Glyph& glyph(int pixels, char32_t c);
    int ascent(int pixels) { return metrics(pixels).ascent; }
    int lineHeight(int pixels) {
        const FaceMetrics& m = metrics(pixels);
        return m.ascent + m.descent;
    }
    // The rows of a text's cell: from inkTop rows above the baseline to
    // inkBottom rows below it. They reach past the ascent and the descent
    // where a glyph's ink does (an accent over a capital, a low tail), so
    // that painting a cell removes whatever an earlier text left in it. The
    // tall glyphs of the common scripts are measured at once; a glyph drawn
    // later that reaches further makes every later cell of its size taller.
    int inkTop(int pixels);
    int inkBottom(int pixels);

private:
    struct InkRows {
        int top = 0;
        int bottom = 0;
    };
    const FaceMetrics& metrics(int pixels);
    InkRows& inkRows(int pixels);

    std::unique_ptr<GlyphSource> source_;
    std::map<int, FaceMetrics> metrics_;
    std::map<std::pair<int, char32_t>, Glyph> glyphs_;
    std::map<int, InkRows> ink_;
};

}  // namespace vuzad
