/*
 * Checks the byte viewer's layout rules against fixed tables and sweeps. The rules covered are the
 * details line for one byte, which grid cell a pointer names, where each cell is drawn, how keys
 * and the right button move the page, and which bytes draw visible ink. The sweeps cross-check
 * hoveredIndexAt against its own line rule and against cellOrigin, so picking always agrees with
 * drawing. Only the last test draws, on a Surface with the shared test fonts.
 */
#include "features/viewer/viewer_layout.h"

#include <gtest/gtest.h>
#include <string>

#include "support/scenario.h"
#include "ui/surface.h"

namespace vuzad {
namespace {

TEST(ViewerLayout, DetailsLineNamesControlCodesOnly) {
    struct Case {
        uint64_t position;
        uint8_t byte;
        std::string expected;
    } cases[] = {
        {1, 0x0A, "Pos 1 Bin 00001010 Dec 010 Hex A LF Line Feed New line"},
        {1'234'567, 65, "Pos 1 234 567 Bin 01000001 Dec 065 Hex 41 "},
        {800, 127, "Pos 800 Bin 01111111 Dec 127 Hex 7F DEL (Delete)"},
        {42, 0, "Pos 42 Bin 00000000 Dec 000 Hex 0 NUL Null"},
        {43, 32, "Pos 43 Bin 00100000 Dec 032 Hex 20 SPC Space"},
        {44, 33, "Pos 44 Bin 00100001 Dec 033 Hex 21 "},
        {1000, 255, "Pos 1 000 Bin 11111111 Dec 255 Hex FF "},
        {1'073'741'823, 0x1F, "Pos 1 073 741 823 Bin 00011111 Dec 031 Hex 1F US Unit Separator"},
    };
    // The expected lines show the format: the position in groups of three digits split by spaces,
    // eight binary digits, three decimal digits, and hex with no leading zero (0x0A gives "A", 0
    // gives "0"). A name follows only for bytes 0 to 32 and 127, so 33, 65 and 255 end on the bare
    // space.
    for (const auto& c : cases) EXPECT_EQ(detailsText(c.position, c.byte), c.expected) << int(c.byte);
}

TEST(ViewerLayout, PointerOverTheGridNamesItsCell) {
    struct Case {
        int x, y, cellWidth;
        std::optional<int64_t> index;
    } cases[] = {
        // Cell width 16, the width at the program's 8-point font.
        {110, 118, 16, 0},   // the band's first pixel: line 0, column 0
        {109, 200, 16, {}},  // left of the band
        {780, 200, 16, {}},  // right of the band
        {300, 117, 16, {}},  // above
        {300, 481, 16, {}},  // below
        {123, 141, 16, 1},   // line 0 ends at y 141
        {123, 142, 16, 43},
        {778, 130, 16, 41},
        // The rightmost pixel computes column 42; it must stay on its own
        // line, and on the last line it must not run past the page.
        {779, 130, 16, 41},
        {779, 480, 16, 755},
        // Narrower cells compute columns up to 43 and beyond.
        {533, 130, 10, 41},
        {533, 480, 10, 755},
        {410, 300, 7, 42 * 8 + 41},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hoveredIndexAt(c.x, c.y, c.cellWidth), c.index) << c.x << "," << c.y << " c=" << c.cellWidth;
}

// Sweeps about 14 million positions over cell widths 1 to 40, and ASSERT stops at the first bad
// one. max(0, …) is needed because the band starts at y 118, above 122.
TEST(ViewerLayout, NoPointerPositionNamesAByteOutsideThePageOrAnotherLine) {
    for (int c = 1; c <= 40; ++c) {
        for (int y = 100; y <= 500; ++y) {
            for (int x = 0; x <= 900; ++x) {
                auto index = hoveredIndexAt(x, y, c);
                if (!index) continue;
                ASSERT_GE(*index, 0) << x << "," << y << " c=" << c;
                ASSERT_LT(*index, ViewerPageBytes) << x << "," << y << " c=" << c;
                // The line always follows the pointer's height.
                ASSERT_EQ(*index / ViewerColumns, std::max(0, y - 122) / 20) << x << "," << y << " c=" << c;
            }
        }
    }
}

// For each of three widths, a point 2 right and 6 down of every drawn cell's origin must pick that
// same index.
TEST(ViewerLayout, PointerOnADrawnCellNamesThatCell) {
    for (int c : {12, 16, 24}) {
        for (int64_t index = 0; index < ViewerPageBytes; ++index) {
            CellOrigin origin = cellOrigin(index, c);
            EXPECT_EQ(hoveredIndexAt(origin.x + 2, origin.y + 6, c), index) << "c=" << c;
        }
    }
}

TEST(ViewerLayout, CellsAndFrameFollowTheCellWidth) {
    EXPECT_EQ(cellWidthFor(10), 16);
    EXPECT_EQ(cellWidthFor(15), 24);
    EXPECT_EQ(cellWidthFor(0), 1) << "an unmeasurable font still gives a usable width";
    FrameBox frame = viewerFrame(16);
    EXPECT_EQ(frame.x1, 89);
    EXPECT_EQ(frame.y1, 113);
    EXPECT_EQ(frame.x2, 128 + 42 * 16);
    EXPECT_EQ(frame.y2, 490);
    EXPECT_EQ(cellOrigin(0, 16).x, 112);
    EXPECT_EQ(cellOrigin(0, 16).y, 125);
    EXPECT_EQ(cellOrigin(41, 16).x, 96 + 16 * 42);
    EXPECT_EQ(cellOrigin(42, 16).x, 112);
    EXPECT_EQ(cellOrigin(755, 16).y, 125 + 20 * 17);
}

TEST(ViewerLayout, KeysMoveThePageWithinTheBuffer) {
    struct Case {
        int64_t length, from;
        NavigationKeys keys;
        int64_t to;
    } cases[] = {
        {800, 0, {.end = true}, 44},
        {800, 44, {.up = true}, 2},
        {800, 0, {.down = true}, 42},
        {800, 42, {.down = true}, 44},
        {800, 44, {.pageUp = true}, 0},
        {800, 2, {.home = true}, 0},
        {100, 0, {.end = true}, 0},
        {100, 0, {.pageDown = true}, 0},
        {100, 0, {.up = true}, 0},
        {756, 0, {.down = true}, 0},
        {757, 0, {.down = true}, 1},
        {10'000, 0, {.pageDown = true}, 756},
        {10'000, 9'244, {.pageDown = true}, 9'244},
        // Several keys down at once apply in their fixed order.
        {10'000, 0, {.up = true, .down = true}, 0},
        {10'000, 500, {.down = true, .home = true}, 0},
        {10'000, 500, {.home = true, .end = true}, 9'244},
        {10'000, 0, {.end = true, .pageUp = true}, 9'244 - 756},
        {10'000, 300, {}, 300},
    };
    // With 800 bytes the last page starts at 800 − 756 = 44. Down from 42 stops there, and up from
    // 44 goes one 42-byte line back to 2. Up to 756 bytes never move. For combined keys the cases
    // show home applied after down, end after home, and page-up after end.
    for (const auto& c : cases)
        EXPECT_EQ(offsetAfterKeys(c.from, c.length, c.keys), c.to) << c.length << " from " << c.from;
}

TEST(ViewerLayout, RightButtonMapsTheHeightOntoTheBuffer) {
    struct Case {
        int x, y;
        int64_t length;
        std::optional<int64_t> offset;
    } cases[] = {
        {400, 108, 10'000, 0},
        {400, 0, 10'000, 0},
        {400, 300, 10'000, 42 * ((9'202 * 192 / 357) / 42)},
        {400, 465, 10'000, 42 * (9'202 / 42)},
        {400, 540, 10'000, 9'244},  // below the grid: held at the last page
        {400, 300, 770, 0},         // shorter than a page and a line
        {400, 465, 800, 0},
        {400, 540, 800, 0},      // 2 * 432 / 357 is 2 bytes, less than a line
        {400, 300, 756, {}},     // fits one page: no scrolling
        {103, 300, 10'000, {}},  // left of the band (87 + c)
        {104, 300, 10'000, 42 * ((9'202 * 192 / 357) / 42)},
        {795, 300, 10'000, 42 * ((9'202 * 192 / 357) / 42)},
        {796, 300, 10'000, {}},  // right of the band (124 + 42c)
        {400, 541, 10'000, {}},
    };
    // For 10,000 bytes the expressions come to 4914 at y 300 and 9198 at y 465, both whole 42-byte
    // lines. Below the grid the offset is held at 9244, the start of the last page. At width 16
    // the band spans x 104 to 795.
    for (const auto& c : cases)
        EXPECT_EQ(scrollOffsetAt(c.x, c.y, 16, c.length), c.offset) << c.x << "," << c.y << " length " << c.length;
}

TEST(ViewerLayout, EveryByteAbove32HasAVisibleCharacter) {
    Surface surface(&testing::sharedFonts());
    surface.setFont(8);
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        surface.clear(palette::DimGrey);
        surface.setForeground(palette::Black);
        surface.setBackground(palette::DimGrey);
        surface.setPosition(10, 10);
        surface.print(cellText(byte));
        // Any pixel unlike the background in the 30 × 20 area from (10, 10) counts as ink. Bytes 0
        // to 32 must leave none and print as four spaces, while 127 and every byte from 33 to 255
        // must leave some.
        bool ink = false;
        for (int y = 10; y < 30 && !ink; ++y)
            for (int x = 10; x < 40 && !ink; ++x) ink = surface.pixel(x, y) != palette::DimGrey;
        EXPECT_EQ(ink, code > 32) << "byte " << code;
        if (code <= 32) {
            EXPECT_EQ(cellText(byte), "    ") << code;
        }
    }
}

}  // namespace
}  // namespace vuzad
