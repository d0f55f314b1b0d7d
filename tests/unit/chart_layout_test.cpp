#include "features/statistics/chart_layout.h"

#include <gtest/gtest.h>

namespace vuzad {
namespace {

TEST(ChartLayout, RightButtonHeightPicksTheWindow) {
    struct Case {
        int y;
        int firstByteRow;  // after the key step's clamping
    } cases[] = {
        {300, 137},                                                // byte value 0x81 first
        {120, 8},   {108, 8},   {62, 8},    {0, 8},     {-40, 8},  // the first window, also above y 108
        {121, 9},   {464, 255}, {465, 256}, {540, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstByteRowAfterKeys(firstByteRowForPointerY(c.y), {}, true), c.firstByteRow) << "y " << c.y;
    // Truncation toward zero, not flooring, above y 108.
    EXPECT_EQ(firstByteRowForPointerY(107), 0);
    EXPECT_EQ(firstByteRowForPointerY(100), -5);
}

TEST(ChartLayout, KeysApplyInOrderAndClamp) {
    NavigationKeys none, up, down, pageUp, pageDown, home, end, homeAndEnd, upAndPageDown;
    up.up = true;
    down.right = true;
    pageUp.pageUp = true;
    pageDown.pageDown = true;
    home.home = true;
    end.end = true;
    homeAndEnd.home = homeAndEnd.end = true;
    upAndPageDown.left = upAndPageDown.pageDown = true;
    struct Case {
        int row;
        NavigationKeys keys;
        bool pending;
        int expected;
    } cases[] = {
        {0, none, true, 8},          // the first pass clamps to the first window
        {8, pageUp, true, 8},        // Page Up on the first window
        {256, pageDown, true, 256},  // Page Down on the last
        {8, up, true, 8},
        {256, down, true, 256},
        {100, up, true, 99},
        {100, down, true, 101},
        {100, pageDown, true, 108},
        {12, pageUp, true, 8},
        {100, end, true, 256},
        {100, end, false, 100},  // End counts only with a key pending
        {100, home, true, 8},
        {100, homeAndEnd, true, 8},  // Home comes last
        {100, upAndPageDown, true, 107},
    };
    for (const Case& c : cases) EXPECT_EQ(firstByteRowAfterKeys(c.row, c.keys, c.pending), c.expected) << c.row;
}

TEST(ChartLayout, BarHeights) {
    EXPECT_EQ(barHeight(512, 512), ChartMaxBarHeight);
    EXPECT_EQ(ChartBaseLine - barHeight(512, 512), 127);
    EXPECT_DOUBLE_EQ(barHeight(256, 512), ChartMaxBarHeight / 2.0);
    EXPECT_EQ(barHeight(0, 512), 0);
    EXPECT_EQ(barHeight(0, 0), 0) << "nothing counted: no bar, no division by zero";
    // Counts beyond 32 bits keep their proportion.
    EXPECT_DOUBLE_EQ(barHeight(int64_t{3} << 40, uint64_t{6} << 40), ChartMaxBarHeight / 2.0);
}

TEST(ChartLayout, HoveredBar) {
    struct Case {
        int x, y;
        bool firstPass;
        int bar;
    } cases[] = {
        {425, 300, false, 0},
        {401, 127, false, 0},
        {449, 490, false, 0},
        {400, 300, false, BetweenBars},
        {450, 300, false, BetweenBars},  // edges are strict
        {455, 300, false, BetweenBars},
        {845, 300, false, 7},
        {869, 300, false, 7},
        {870, 300, false, BetweenBars},
        {895, 300, false, BetweenBars},
        {395, 300, false, BetweenBars},
        {425, 126, false, OutsideChart},
        {425, 491, false, OutsideChart},
        {385, 300, false, OutsideChart},
        {200, 300, true, BetweenBars},
        {200, 126, true, OutsideChart},
    };
    for (const Case& c : cases) EXPECT_EQ(hoveredBarAt(c.x, c.y, c.firstPass), c.bar) << c.x << "," << c.y;
}

TEST(ChartLayout, ProgressLine) {
    EXPECT_EQ(progressLineX(1, 0, 1), 25) << "a one-byte file: no division by zero";
    EXPECT_EQ(progressLineX(0, 0, 0), 25);
    EXPECT_EQ(progressLineX(1000, 0, 1000), 25);
    // Three reads of a file of two chunks and one byte; the last read starts
    // at the last byte, so the line reaches the far end exactly then.
    const uint64_t size = 2 * 262150 + 1;
    EXPECT_DOUBLE_EQ(progressLineX(262150, 1, size), 25 + 850.0 / 2);
    EXPECT_DOUBLE_EQ(progressLineX(262150, 2, size), 875);
}

}  // namespace
}  // namespace vuzad
