/*
 * Packs a colour into one 0xRRGGBB word, the same layout the surface keeps for each pixel, and
 * names the fixed colours the program draws with.
 */
#pragma once
#include <cstdint>

namespace vuzad {

// A colour as 0xRRGGBB; the surface stores pixels in the same layout.
struct Colour {
    uint32_t rgb = 0;
    constexpr Colour() = default;
    // Bits above 0xFFFFFF are dropped, so a pixel word with anything in its top byte still yields
    // the plain colour.
    constexpr explicit Colour(uint32_t value) : rgb(value & 0xFFFFFF) {}
    // Each component keeps only its low eight bits and is never clamped: 256 becomes 0 and -1
    // becomes 255.
    constexpr Colour(int r, int g, int b)
        : rgb((uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255)) {}
    constexpr int red() const { return int(rgb >> 16) & 255; }
    constexpr int green() const { return int(rgb >> 8) & 255; }
    constexpr int blue() const { return int(rgb) & 255; }
    friend constexpr bool operator==(Colour a, Colour b) { return a.rgb == b.rgb; }
};

namespace palette {
inline constexpr Colour Grey{128, 128, 128};
inline constexpr Colour Silver{192, 192, 192};
inline constexpr Colour DimGrey{105, 105, 105};
inline constexpr Colour LightGrey{211, 211, 211};
inline constexpr Colour DarkGrey{169, 169, 169};
inline constexpr Colour TableGrey{85, 85, 85};
inline constexpr Colour Navy{0, 0, 128};
inline constexpr Colour Blue{0, 0, 255};
inline constexpr Colour Cream{253, 245, 230};
inline constexpr Colour Black{0, 0, 0};
inline constexpr Colour White{255, 255, 255};
}  // namespace palette

}  // namespace vuzad
