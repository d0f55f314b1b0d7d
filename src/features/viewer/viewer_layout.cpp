#include "features/viewer/viewer_layout.h"

#include <algorithm>
#include <cmath>

#include "base/digit_mask.h"
#include "base/tables.h"
#include "base/text.h"

namespace vuzad {

namespace {

// The grid's pointer band and the first text row, measured from the layout's
// left reference.
constexpr int GridTop = 118;
constexpr int GridBottom = 480;
constexpr int FirstRowTop = 122;
constexpr int TextTop = 125;

}  // namespace

int cellWidthFor(int letterWidth) {
    // A cell never narrower than one pixel, so that no division by the width
    // can fail even when the font could not be measured.
    return std::max(1, static_cast<int>(std::lround(1.6 * letterWidth)));
}

FrameBox viewerFrame(int cellWidth) { return {ViewerLeft + 2, 113, ViewerLeft + 41 + ViewerColumns * cellWidth, 490}; }

CellOrigin cellOrigin(int64_t indexInPage, int cellWidth) {
    const int line = static_cast<int>(indexInPage / ViewerColumns);
    const int column = static_cast<int>(indexInPage % ViewerColumns);
    return {ViewerLeft + 9 + cellWidth * (column + 1), TextTop + ViewerLineHeight * line};
}

std::string cellCharacter(uint8_t byte) {
    // The no-break space (0xA0) is a blank glyph in every font, which would
    // make its cell look like a space's; it is drawn as the open box that
    // stands for a blank, which no other code of the page uses.
    constexpr uint8_t NoBreakSpace = 0xA0;
    constexpr char32_t OpenBox = 0x2423;
    std::string text;
    if (byte == NoBreakSpace) appendUtf8(text, OpenBox);
    else if (byte > 32) appendUtf8(text, codePageChar(byte));
    return text;
}

std::string cellText(uint8_t byte) {
    if (byte <= 32) return "    ";
    return cellCharacter(byte) + "   ";
}

std::optional<int64_t> hoveredIndexAt(int x, int y, int cellWidth) {
    const int c = cellWidth;
    if (c < 1) return std::nullopt;
    const bool overGrid = x > ViewerLeft + c + 6 && x < ViewerLeft + 37 + 41 * c && y >= GridTop && y <= GridBottom;
    if (!overGrid) return std::nullopt;
    // Integer division truncates towards zero, so the few pixels above the
    // first row (y - 122 from -4 to -1) still count as row 0.
    const int64_t line = ((y - FirstRowTop) / ViewerLineHeight) % 20;
    // Inside the band x - 91 + c is at least 3 + 2c, so the column starts at 0.
    const int64_t column = std::min<int64_t>((x - 91 + c) / c - 2, ViewerColumns - 1);
    return ViewerColumns * line + column;
}

int64_t clampPageOffset(int64_t offset, int64_t length) {
    offset = std::min(offset, length - ViewerPageBytes);
    return std::max<int64_t>(offset, 0);
}

int64_t offsetAfterKeys(int64_t offset, int64_t length, const NavigationKeys& keys) {
    if (keys.up) offset -= ViewerColumns;
    if (keys.down) offset += ViewerColumns;
    if (keys.home) offset = 0;
    if (keys.end) offset = length - ViewerPageBytes;
    if (keys.pageDown) offset += ViewerPageBytes;
    if (keys.pageUp) offset -= ViewerPageBytes;
    return clampPageOffset(offset, length);
}

std::optional<int64_t> scrollOffsetAt(int x, int y, int cellWidth, int64_t length) {
    const int c = cellWidth;
    if (length <= ViewerPageBytes) return std::nullopt;
    const bool inBand = x > ViewerLeft + c && x < ViewerLeft + 37 + ViewerColumns * c && y >= 0 && y <= 540;
    if (!inBand) return std::nullopt;
    // 798 is a page and one line: the pointer's height from 108 to 465 runs
    // over the buffer less that. Both divisions truncate towards zero.
    const int64_t scaled = (length - (ViewerPageBytes + ViewerColumns)) * (y - 108) / 357;
    return clampPageOffset(ViewerColumns * (scaled / ViewerColumns), length);
}

std::string detailsText(uint64_t position, uint8_t byte) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string hex;
    if (byte >= 16) hex += HexDigits[byte >> 4];
    hex += HexDigits[byte & 15];

    const CharTables& tables = charTables();
    std::string text = "Pos " + formatCount(position, "## ### ### ###");
    text += " Bin " + tables.binaryDigits[byte];
    text += " Dec " + formatMask(byte, "000");
    text += " Hex " + hex + " ";
    if (byte < 33 || byte == 127) text += tables.controlCharNames[byte];
    return text;
}

}  // namespace vuzad
