#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/navigation_keys.h"

namespace vuzad {

// The arithmetic of the contents viewer, kept apart from its loop so that it
// can be checked case by case: which byte lies under the pointer, where a key
// or the right button moves the page, and the text of the details line.
// Offsets and indices are 64-bit so that no step of the arithmetic can wrap,
// whatever the buffer's length.

inline constexpr int ViewerColumns = 42;
inline constexpr int ViewerLines = 18;
inline constexpr int64_t ViewerPageBytes = ViewerColumns * ViewerLines;  // 756
inline constexpr int ViewerLineHeight = 20;
inline constexpr int ViewerLeft = 87;  // the left reference every x of the grid is measured from
inline constexpr int DetailsY = 492;   // the details line takes status line 1's row

// The width of one cell: 1.6 times the width of "W", rounded to the nearest
// pixel (a whole width times 1.6 never ends in a half).
int cellWidthFor(int letterWidth);

// The frame around the grid: (89, 113) to (128 + 42c, 490).
struct FrameBox {
    int x1, y1, x2, y2;
};
FrameBox viewerFrame(int cellWidth);

// Where the text of the cell with the index 0..755 within the page starts.
struct CellOrigin {
    int x, y;
};
CellOrigin cellOrigin(int64_t indexInPage, int cellWidth);

// The text a byte is drawn as in its cell: codes below 33 as four blanks (an
// empty cell), every other code as its character in the single-byte code
// page (the no-break space as a visible open box) followed by three blanks,
// which paint over a wider glyph drawn there before.
std::string cellText(uint8_t byte);
// The character alone, for redrawing a cell in place without touching its
// right-hand neighbour.
std::string cellCharacter(uint8_t byte);

// The index within the page (0..755) of the cell under the pointer, or
// nothing when the pointer is not over the grid. The column is measured from
// the cell's left side; at narrow cell widths the computed column can reach
// 42 at the grid's right edge, which would name the next line's first byte
// (or, on the last line, a byte after the page). Such a column is held at 41,
// the last cell of the pointer's own line, which is also the cell the
// pointer is drawn over.
std::optional<int64_t> hoveredIndexAt(int x, int y, int cellWidth);

// Holds a page offset between 0 and length - 756 (0 for buffers of up to 756
// bytes).
int64_t clampPageOffset(int64_t offset, int64_t length);

// The navigation keys the viewer applies, each when it is down or was pressed
// since the last poll.
// Applies every key that is down, in the order Up, Down, Home, End, Page
// Down, Page Up, then holds the result within the buffer.
int64_t offsetAfterKeys(int64_t offset, int64_t length, const NavigationKeys& keys);

// The page offset the right button scrolls to with the pointer at (x, y), or
// nothing when the pointer is outside the scrolling band or the buffer fits
// one page. The pointer's height maps linearly onto the buffer; the offset
// always starts a line of the first page's grid (a multiple of 42) until
// the end is reached, where it is held at length - 756.
std::optional<int64_t> scrollOffsetAt(int x, int y, int cellWidth, int64_t length);

// The details line for a byte: "Pos 1 234 567 Bin 00001010 Dec 010 Hex A "
// followed by the name of a control code, space or DEL. The position is
// 1-based.
std::string detailsText(uint64_t position, uint8_t byte);

}  // namespace vuzad
