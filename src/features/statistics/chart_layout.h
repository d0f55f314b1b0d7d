#pragma once
#include <cstdint>

#include "engine/navigation_keys.h"

namespace vuzad {

// The arithmetic of the statistics panel, kept apart from the loop that
// polls and draws so that each rule can be checked by itself.

// The table: sixteen rows, eight summary rows and a window of eight byte
// rows. Labels start at x 25, values end at x 350.
inline constexpr int TableRows = 16;
inline constexpr int TableLabelX = 25;
inline constexpr int TableValueRight = 350;
inline constexpr int TableTop = 130;
inline constexpr int TableRuleLeft = 20;
inline constexpr int TableRuleRight = 375;

// The chart: eight bars of 50 pixels, 60 apart, standing on y 490; the most
// frequent byte value's bar is 363 pixels high, reaching up to y 127.
inline constexpr int ChartBars = 8;
inline constexpr int ChartBaseLine = 490;
inline constexpr int ChartTop = 125;
inline constexpr int ChartMaxBarHeight = 363;

// The window of byte rows is named by the table index of its first row:
// 8 shows byte values 0x00..0x07, 256 shows 0xF8..0xFF.
inline constexpr int FirstByteRowMin = 8;
inline constexpr int FirstByteRowMax = 256;

// What hoveredBarAt gives when the pointer is on no bar's column.
inline constexpr int BetweenBars = 20;
inline constexpr int OutsideChart = 30;

inline constexpr int tableRowY(int row) { return TableTop + 23 * row; }
inline constexpr int tableRuleY(int k) { return 124 + 23 * k; }
inline constexpr int barLeft(int j) { return 400 + 60 * j; }
inline constexpr int barRight(int j) { return 450 + 60 * j; }

int clampFirstByteRow(int row);

// Holding the right button sweeps the whole range with the pointer's height:
// the first row becomes (y - 108) * 256 / 357, truncated toward zero. The key
// step clamps it afterwards, so y 300 shows the rows from byte value 0x81,
// any y up to 120 the first window and any y from 465 the last.
int firstByteRowForPointerY(int y);

// The keys held (or pressed since the last look) when a navigation key
// arrived.
// Applies the keys in their order (Up or Left -1, Down or Right +1, Page Up
// -8, Page Down +8, End to the last window when a key is pending, Home to the
// first) and clamps the result.
int firstByteRowAfterKeys(int row, const NavigationKeys& keys, bool keyPending);

// The height of a bar: count * 363 / the largest count; no bar at all when
// nothing was counted.
double barHeight(int64_t count, uint64_t maxCount);

// The bar under the pointer: 0..7 inside bar j's column (strictly between its
// edges), BetweenBars in the chart band otherwise, OutsideChart elsewhere. The
// band is y 127..490 and, after the first pass, x from 390.
int hoveredBarAt(int x, int y, bool firstPass);

// The x the progress line reaches after read number readIndex (0-based) of
// chunkSize bytes from a file of fileSize bytes: 25 + 850 * chunkSize *
// readIndex / (fileSize - 1). A one-byte file has a single read at 0, whose
// line stays at 25 rather than dividing by zero.
double progressLineX(uint32_t chunkSize, uint64_t readIndex, uint64_t fileSize);

}  // namespace vuzad
