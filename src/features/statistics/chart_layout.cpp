/*
 * Layout arithmetic for the statistics panel, as pure functions: the pointer's height and the keys
 * choose the byte-row window, counts give bar heights, the pointer picks a bar, and reads move the
 * progress line.
 */
#include "features/statistics/chart_layout.h"

#include <algorithm>

namespace vuzad {

int clampFirstByteRow(int row) { return std::clamp(row, FirstByteRowMin, FirstByteRowMax); }

int firstByteRowForPointerY(int y) {
    // Integer division truncates toward zero, as the rule asks, also for a
    // pointer above y 108.
    return (y - 108) * 256 / 357;
}

int firstByteRowAfterKeys(int row, const NavigationKeys& keys, bool keyPending) {
    if (keys.up || keys.left) row -= 1;
    if (keys.down || keys.right) row += 1;
    if (keys.pageUp) row -= 8;
    if (keys.pageDown) row += 8;
    if (keys.end && keyPending) row = FirstByteRowMax;
    // Home comes after End, so with both held the first window wins.
    if (keys.home) row = FirstByteRowMin;
    // Clamping only here lets the row leave the range on the way: row 8 with Page Up goes to 0,
    // then back to 8.
    return clampFirstByteRow(row);
}

double barHeight(int64_t count, uint64_t maxCount) {
    if (count <= 0 || maxCount == 0) return 0;
    return static_cast<double>(count) * ChartMaxBarHeight / static_cast<double>(maxCount);
}

int hoveredBarAt(int x, int y, bool firstPass) {
    // Bar edges are excluded, so x 450 or 460 gives BetweenBars.
    if (y < 127 || y > ChartBaseLine || (x < 390 && !firstPass)) return OutsideChart;
    for (int j = 0; j < ChartBars; ++j)
        if (x > barLeft(j) && x < barRight(j)) return j;
    return BetweenBars;
}

double progressLineX(uint32_t chunkSize, uint64_t readIndex, uint64_t fileSize) {
    if (fileSize <= 1) return 25;
    return 25 + 850.0 * (static_cast<double>(chunkSize) * static_cast<double>(readIndex)) /
                    static_cast<double>(fileSize - 1);
}

}  // namespace vuzad
