#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vuzad {

// One rendered glyph: an 8-bit coverage bitmap and its placement.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top edge
    int advance = 0;  // in whole pixels
    std::vector<uint8_t> coverage;
};

// The program's one font family at a few sizes, through fontconfig and
// FreeType at 96 DPI. The family asked for is "Arial Unicode MS"; where it is
// not installed an Arial-metric family stands in, and a glyph missing from it
// is taken from DejaVu Sans.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Pixel size of the em for a point size: points x 96 / 72, rounded.
    static int pixelSize(double points);

    const Glyph& glyph(int pixels, char32_t c);
    int ascent(int pixels);
    int lineHeight(int pixels);  // ascent + descent
    const std::string& primaryFile() const { return primaryFile_; }

private:
    struct Face;
    Face& face(int index, int pixels);

    void* library_ = nullptr;  // FT_Library
    std::string primaryFile_;
    std::string fallbackFile_;
    std::map<std::pair<int, int>, std::unique_ptr<Face>> faces_;  // (face index, pixels)
    std::map<std::pair<int, char32_t>, Glyph> glyphs_;
};

}  // namespace vuzad
