#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vuzad {

// One rendered glyph: an 8-bit coverage bitmap and its placement. A colour
// glyph (an emoji) also carries its colours: premultiplied 0xAARRGGBB per
// pixel, the alpha being the coverage.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top edge
    int advance = 0;  // in whole pixels
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> colour;  // empty for a glyph of one colour
    // The family of the font that served the glyph; empty when no font has it.
    std::string font;
};

// Ascent and descent of the font at one pixel size, in whole pixels.
struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
};

// Where the drawing surface's text comes from: the program's one font family
// found among the system's fonts and rasterised by the system's own renderer
// (FreeType with fontconfig on Linux, GDI on Windows). The family asked for is
// "Arial Unicode MS"; where it is missing an Arial-metric family stands in,
// and a glyph missing from it is taken, glyph by glyph, from the first
// font of the system's fallback fonts that has it (for every script: CJK,
// Hangul, Arabic, Hebrew, emoji...). Sizes are pixels of the em; a glyph no
// font has comes back empty, with no advance and no font named. The caller
// keeps the glyphs it needs; they are rendered anew each call.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual FaceMetrics metrics(int pixels) = 0;
    virtual Glyph render(int pixels, char32_t c) = 0;

    // A line laid out by the system's text layout: the bidirectional
    // algorithm orders its runs (the line reads left to right unless its
    // first strong character reads right to left), each run is shaped with
    // the font that has its characters, and the glyphs come back in the
    // order they stand on the screen, left to right. A source that lays out
    // nothing itself answers with no glyphs, and the line is drawn character
    // by character with render(); one that draws a whole line as one picture
    // answers with one glyph, of a font number of its own. Font numbers and
    // pixel sizes stay below 65536.
    struct Shaped {
        // The font the glyph comes from and its number there; NoFont where no
        // font has the character, which `index` then holds.
        static constexpr int NoFont = -1;
        int font = NoFont;
        uint32_t index = 0;
        // In 1/64 pixel, as the shaper placed it: the pen moves by the
        // advance, the glyph sits `xOffset` right and `yOffset` up of the pen.
        int32_t advance = 0;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        // The advance is the glyph's own, unchanged by the layout: the glyph
        // then moves the pen by its rendered whole pixels, as a character
        // drawn alone does.
        bool ownAdvance = true;
        // The run the glyph belongs to (runs are numbered along the line) and
        // whether it reads right to left. The glyphs of such a run join and
        // overlap, so their background is painted once for the whole run
        // before any of them is drawn; elsewhere each glyph paints its own.
        int run = 0;
        bool rightToLeft = false;
    };
    virtual std::vector<Shaped> shape(int /*pixels*/, std::u32string_view /*text*/) { return {}; }
    // A glyph of a shaped line, by its font and number.
    virtual Glyph renderShaped(int /*pixels*/, int /*font*/, uint32_t /*index*/) { return {}; }
};

// The system's fonts; throws std::runtime_error when no usable font exists.
std::unique_ptr<GlyphSource> openSystemFonts();

}  // namespace vuzad
