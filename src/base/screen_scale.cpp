/*
 * Works out one whole scale factor for the window and applies it. The factor asked for comes from
 * GDK_SCALE or else the font density, and is then lowered to what fits the work area. The same
 * factor then maps pointer positions back to frame pixels and blows frame rows up into the window
 * picture by repeating pixels.
 */
#include "base/screen_scale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vuzad {

int factorForDpi(double dpi) {
    // A NaN fails `dpi > 0`, so the negated test catches it together with zero and negatives;
    // isfinite catches infinity.
    if (!(dpi > 0) || !std::isfinite(dpi)) return 1;
    // Half way rounds up (1.5 gives 2); a density far beyond any screen's
    // is held to a factor the arithmetic of sizes can take.
    const double factor = std::floor(std::min(dpi, 96.0 * 64) / 96.0 + 0.5);
    // Examples: 120 dpi gives floor(1.25 + 0.5) = 1, 144 dpi gives 2; the cap keeps the factor at
    // most 64.
    return std::max(1, static_cast<int>(factor));
}

int askedFactor(const char* gdkScale, double xftDpi) {
    if (gdkScale && *gdkScale) {
        char* end = nullptr;
        errno = 0;
        // The end check rejects text such as "2x", errno catches overflow, and values outside
        // 1..64 fall back to the density.
        const long value = std::strtol(gdkScale, &end, 10);
        if (errno == 0 && *end == '\0' && value >= 1 && value <= 64) return static_cast<int>(value);
    }
    return factorForDpi(xftDpi);
}

int fittingFactor(int asked, int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    int factor = std::max(asked, 1);
    // Division rounds down: an area 1920 wide and a frame 800 wide allow 2.
    if (frameWidth > 0) factor = std::min(factor, areaWidth / frameWidth);
    if (frameHeight > 0) factor = std::min(factor, areaHeight / frameHeight);
    // An area smaller than the frame gives 0 here, raised to 1.
    return std::max(factor, 1);
}

int toFramePixel(int windowPixel, int factor) {
    // With factor 2: -1 gives -((1 + 1) / 2) = -1, -3 gives -2, 3 gives 1.
    if (factor <= 1) return windowPixel;
    // Rounded down, also below zero: window pixel -1 lies in frame pixel -1.
    return windowPixel >= 0 ? windowPixel / factor : -((-windowPixel + factor - 1) / factor);
}

int centredStart(int areaStart, int areaLength, int length) {
    // std::nearbyint in the default rounding mode ties to even: a spare length of 1 gives 0.5,
    // hence 0; a spare length of 3 gives 1.5, hence 2.
    return areaStart + static_cast<int>(std::nearbyint((areaLength - length) / 2.0));
}

void scaleRows(const uint32_t* source, int sourcePitch, int width, int top, int bottom, int factor, uint32_t* target,
               int targetPitch) {
    for (int y = top; y < bottom; ++y) {
        const uint32_t* in = source + static_cast<size_t>(y) * sourcePitch;
        uint32_t* first = target + static_cast<size_t>(y) * factor * targetPitch;
        uint32_t* out = first;
        // The block's first window row gets each pixel `factor` times; the copies below then
        // duplicate that whole row.
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < factor; ++i) *out++ = in[x];
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(first + static_cast<size_t>(copy) * targetPitch, first,
                        static_cast<size_t>(width) * factor * sizeof(uint32_t));
    }
}

}  // namespace vuzad
