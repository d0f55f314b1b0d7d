/*
 * Checks the pure helpers behind whole-number window scaling, table by table: askedFactor turns a
 * GDK_SCALE string or else an Xft.dpi value into a factor, fittingFactor lowers it until a 900 x
 * 540 frame fits the work area, toFramePixel and toWindowPixel convert pointer positions both
 * ways, centredStart places the scaled window, and scaleRows copies each frame pixel into a factor
 * x factor square.
 */
#include "base/screen_scale.h"

#include <gtest/gtest.h>
#include <vector>

namespace vuzad {
namespace {

TEST(ScreenScale, FactorFollowsGdkScaleElseTheFontDensity) {
    struct Case {
        const char* gdkScale;
        double xftDpi;
        int factor;
    };
    // A GDK_SCALE that reads as a whole number of at least 1 wins; empty, zero, negative, trailing
    // text, fractions and too-large numbers fall back to the density, dpi / 96 rounded to nearest
    // and held to at least 1: 144 gives 1.5, so 2, while 143.9 gives 1.
    const Case cases[] = {
        {nullptr, 0, 1},        {nullptr, 96, 1},  {nullptr, 120, 1}, {nullptr, 143.9, 1}, {nullptr, 144, 2},
        {nullptr, 192, 2},      {nullptr, 239, 2}, {nullptr, 288, 3}, {nullptr, 384, 4},   {nullptr, 48, 1},
        {nullptr, -96, 1},      {"3", 96, 3},      {"1", 192, 1},     {"2", 0, 2},         {"", 192, 2},
        {"0", 192, 2},          {"-2", 96, 1},     {"2x", 288, 3},    {"1.5", 96, 1},      {"abc", 0, 1},
        {"99999999999", 96, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(askedFactor(c.gdkScale, c.xftDpi), c.factor)
            << "GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset") << ", Xft.dpi " << c.xftDpi;
}

TEST(ScreenScale, FactorIsHeldToWhatFitsTheWorkArea) {
    struct Case {
        int asked, areaWidth, areaHeight, factor;
    };
    // The result is the largest factor not above the asked one at which 900 x factor fits the
    // width and 540 x factor the height, never below 1: asked 3 on 2699 wide needs 2700, so 2.
    const Case cases[] = {
        {1, 1920, 1040, 1}, {2, 1920, 1040, 1},  // 1080 rows do not fit 1040
        {2, 1920, 1080, 2}, {3, 3840, 2120, 3},  {4, 3840, 2120, 3},
        {3, 2699, 2160, 2}, {2, 800, 500, 1},  // too small even at 1: still 1
        {0, 3840, 2160, 1}, {-3, 3840, 2160, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingFactor(c.asked, c.areaWidth, c.areaHeight, 900, 540), c.factor)
            << "asked " << c.asked << " on " << c.areaWidth << "x" << c.areaHeight;
}

TEST(ScreenScale, PointerPositionsMapBothWays) {
    struct Case {
        int window, factor, frame;
    };
    // Window to frame divides rounding toward minus infinity, so positions left of or above the
    // window stay negative: -3 at factor 2 is -1.5, giving -2.
    const Case cases[] = {
        {0, 1, 0},      {899, 1, 899},  {-1, 1, -1}, {-250, 1, -250}, {0, 2, 0},      {1, 2, 0},      {2, 2, 1},
        {1799, 2, 899}, {1800, 2, 900}, {-1, 2, -1}, {-2, 2, -1},     {-3, 2, -2},    {2, 3, 0},      {3, 3, 1},
        {2699, 3, 899}, {-1, 3, -1},    {-3, 3, -1}, {-4, 3, -2},     {1619, 3, 539}, {1000, 4, 250},
    };
    for (const Case& c : cases) {
        const int frame = toFramePixel(c.window, c.factor);
        EXPECT_EQ(frame, c.frame) << "window pixel " << c.window << " at factor " << c.factor;
        // The frame pixel's square of window pixels holds the window pixel.
        EXPECT_LE(toWindowPixel(frame, c.factor), c.window);
        EXPECT_GT(toWindowPixel(frame + 1, c.factor), c.window);
    }
}

TEST(ScreenScale, ScaledWindowIsCentredOnTheWorkArea) {
    EXPECT_EQ(centredStart(0, 1920, 900), 510);
    EXPECT_EQ(centredStart(0, 1920, 1800), 60);
    EXPECT_EQ(centredStart(0, 3840, 2700), 570);
    EXPECT_EQ(centredStart(30, 2130, 1620), 285);  // a panel above the area
    EXPECT_EQ(centredStart(0, 1041, 540), 250);    // 250.5: ties to even
    EXPECT_EQ(centredStart(0, 1043, 540), 252);    // 251.5: ties to even
    EXPECT_EQ(centredStart(0, 800, 900), -50);     // larger than the area
}

TEST(ScreenScale, EachFramePixelBecomesASquare) {
    // A 3 x 2 frame with distinct pixels in a wider buffer, rows 1..2 of a
    // taller one; only the rows asked for are written.
    const int width = 3, sourcePitch = 5;
    std::vector<uint32_t> source(sourcePitch * 3, 0xDEAD);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) source[y * sourcePitch + x] = 0x100u * y + x;
    for (int factor : {1, 2, 3}) {
        const int targetPitch = width * factor + 1;
        std::vector<uint32_t> target(static_cast<size_t>(targetPitch) * 3 * factor, 0xFFFFFFFF);
        scaleRows(source.data(), sourcePitch, width, 1, 3, factor, target.data(), targetPitch);
        for (int ty = 0; ty < 3 * factor; ++ty)
            for (int tx = 0; tx < targetPitch; ++tx) {
                const uint32_t got = target[static_cast<size_t>(ty) * targetPitch + tx];
                const bool written = ty >= factor && tx < width * factor;
                // Target pixel (tx, ty) shows source pixel (tx / factor, ty / factor); the rows of
                // frame row 0 and the padding column keep their fill.
                const uint32_t want = written ? 0x100u * (ty / factor) + tx / factor : 0xFFFFFFFF;
                ASSERT_EQ(got, want) << "factor " << factor << " at " << tx << "," << ty;
            }
    }
}

}  // namespace
}  // namespace vuzad
