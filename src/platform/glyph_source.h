#pragma once
#include <cstdint>
#include <memory>
#include <string>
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
};

// The system's fonts; throws std::runtime_error when no usable font exists.
std::unique_ptr<GlyphSource> openSystemFonts();

}  // namespace vuzad
