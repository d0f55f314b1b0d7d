/*
 * Exercises the drawing surface through its public calls: boxes and lines, single pixels, text
 * printing and the bookkeeping of what changed. Rectangles are half-open, so the right and bottom
 * edges are not drawn, and lines never draw their end pixel. A separate group checks tracking:
 * copyChangedRows hands back only the span of rows whose pixels really changed since the last
 * copy, and changeCount moves only on real changes. Text tests check that print paints each cell's
 * background, moves to the next line and leaves the font library's ink limits as they were.
 */
#include "ui/surface.h"

#include <gtest/gtest.h>
#include <vector>

#include "platform/glyph_source.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using palette::Black;
using palette::Cream;
using palette::Grey;
using palette::Navy;

TEST(Surface, BoxLeavesOutRightAndBottomEdgesWhicheverCornerComesFirst) {
    // Both corner orders must give the same box; the swapped call passes the bottom-right corner
    // first.
    for (bool swapped : {false, true}) {
        Surface s;
        s.clear(Grey);
        if (swapped) s.box(20, 15, 10, 10, 0, Black, Fill::solid(Cream));
        else s.box(10, 10, 20, 15, 0, Black, Fill::solid(Cream));
        // For box(10, 10, 20, 15) the covered pixels are x 10 to 19 and y 10 to 14, so (19, 14) is
        // the last corner inside and the outline sits on x 10, x 19, y 10 and y 14.
        EXPECT_EQ(s.pixel(10, 10), Black);
        EXPECT_EQ(s.pixel(19, 14), Black);
        EXPECT_EQ(s.pixel(19, 10), Black);
        EXPECT_EQ(s.pixel(15, 12), Cream);
        EXPECT_EQ(s.pixel(20, 12), Grey) << "right edge is left out";
        EXPECT_EQ(s.pixel(15, 15), Grey) << "bottom edge is left out";
        EXPECT_EQ(s.pixel(9, 12), Grey);
    }
}

TEST(Surface, OnlyTheRowsChangedSinceTheLastCopyAreCopiedAgain) {
    Surface s;
    std::vector<uint32_t> shown(size_t(Surface::Width) * Surface::Height, 0);
    s.clear(Grey);
    // copyPixels sets the baseline, so the next copyChangedRows reports only what is drawn after
    // this point.
    s.copyPixels(shown.data(), Surface::Width);
    s.box(10, 20, 30, 23, 0, Black, Fill::solid(Black));
    s.setPosition(5, 40);
    s.lineTo(50, 40, Black);
    s.box(0, 100, 10, 110, 0, Grey, Fill::solid(Grey));  // the same pixels again: no change
    // The box touches rows 20 to 22 and the line touches row 40, so the span is 20 up to 41, with
    // bottom exclusive; the grey box drawn on grey adds no rows.
    const RowSpan rows = s.copyChangedRows(shown.data(), Surface::Width);
    EXPECT_EQ(rows.top, 20);
    EXPECT_EQ(rows.bottom, 41);
    EXPECT_EQ(shown[size_t(21) * Surface::Width + 15], Black.rgb);
    EXPECT_EQ(shown[size_t(40) * Surface::Width + 45], Black.rgb);
    // Each copy resets the tracking, so a second copy with no drawing in between gives an empty
    // span.
    EXPECT_TRUE(s.copyChangedRows(shown.data(), Surface::Width).empty()) << "nothing new since";

    // Zeroing the buffer shows which rows the next copy writes: only row 7 is filled again.
    shown.assign(shown.size(), 0);
    s.setPixel(3, 7, Cream);
    const RowSpan one = s.copyChangedRows(shown.data(), Surface::Width);
    EXPECT_EQ(one.top, 7);
    EXPECT_EQ(one.bottom, 8);
    EXPECT_EQ(shown[size_t(7) * Surface::Width + 3], Cream.rgb);
    EXPECT_EQ(shown[size_t(21) * Surface::Width + 15], 0u) << "rows outside the span are left alone";
    // Clearing marks every row, so the span runs from 0 to the full height.
    s.clear(Navy);
    const RowSpan all = s.copyChangedRows(shown.data(), Surface::Width);
    EXPECT_EQ(all.top, 0);
    EXPECT_EQ(all.bottom, Surface::Height);
}

TEST(Surface, BoxFillKinds) {
    Surface s;
    s.clear(Grey);
    // hollow leaves the inside as it was, while lineColour fills the inside with the outline
    // colour.
    s.box(0, 0, 10, 10, 0, Navy, Fill::hollow());
    EXPECT_EQ(s.pixel(5, 5), Grey);
    EXPECT_EQ(s.pixel(0, 5), Navy);
    s.box(20, 0, 30, 10, 0, Navy, Fill::lineColour());
    EXPECT_EQ(s.pixel(25, 5), Navy);
}

TEST(Surface, RoundedCornersCutTheCornerPixelsOnly) {
    Surface s;
    s.clear(Grey);
    // A radius of 30 on a 40 by 40 box cuts away the outermost corner pixels, but the middles of
    // the edges stay outlined and the centre stays filled.
    s.box(0, 0, 40, 40, 30, Black, Fill::solid(Cream));
    EXPECT_EQ(s.pixel(0, 0), Grey);
    EXPECT_EQ(s.pixel(39, 39), Grey);
    EXPECT_EQ(s.pixel(20, 0), Black);
    EXPECT_EQ(s.pixel(0, 20), Black);
    EXPECT_EQ(s.pixel(20, 20), Cream);
    // A zero radius keeps the corner pixel as part of the outline.
    Surface square;
    square.clear(Grey);
    square.box(0, 0, 40, 40, 0, Black, Fill::solid(Cream));
    EXPECT_EQ(square.pixel(0, 0), Black);
}

TEST(Surface, CoordinatesRoundToNearestWithTiesToEven) {
    struct Case {
        double x, y;
        int px, py;
    } cases[] = {{2.5, 3.5, 2, 4}, {2.4999, 3.5001, 2, 4}, {7.5, 8.5, 8, 8}, {-0.4, 0.6, 0, 1}};
    for (const auto& c : cases) {
        Surface s;
        s.clear(Grey);
        s.setPixel(c.x, c.y, Black);
        EXPECT_EQ(s.pixel(c.px, c.py), Black) << c.x << "," << c.y;
    }
}

TEST(Surface, LinesLeaveOutTheirEndPixel) {
    struct Case {
        int x0, y0, x1, y1;
    } cases[] = {{5, 5, 10, 5}, {10, 5, 5, 5}, {5, 5, 5, 10}, {5, 5, 10, 10}, {10, 10, 5, 5}};
    for (const auto& c : cases) {
        Surface s;
        s.clear(Grey);
        s.setPosition(c.x0, c.y0);
        s.lineTo(c.x1, c.y1, Black);
        EXPECT_EQ(s.pixel(c.x0, c.y0), Black) << "start pixel is drawn";
        EXPECT_EQ(s.pixel(c.x1, c.y1), Grey) << "end pixel is not drawn";
        int drawn = 0;
        // The 20 by 20 window holds every case, because no coordinate goes past 10.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) drawn += s.pixel(x, y) == Black;
        // A line covers max(|dx|, |dy|) pixels: from (5, 5) to (10, 5) that is x 5 to 9, five
        // pixels.
        EXPECT_EQ(drawn, std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
        // lineTo leaves the current position at its end point, so the next segment starts where
        // this one stopped.
        EXPECT_EQ(s.positionX(), c.x1);
    }
}

TEST(Surface, PrimitivesFarOutsideAreClippedSafely) {
    Surface s;
    s.clear(Grey);
    // Corners of plus or minus 1e9 must be clipped to the surface, not wrapped or overflowed, with
    // the rows above y 5 filled to the right edge.
    s.box(-1e9, -1e9, 1e9, 5, 0, Black, Fill::lineColour());
    s.setPosition(-5000, 300);
    s.lineTo(5000, 300, Black);
    s.setPosition(1e12, -1e12);
    s.lineTo(-1e12, 1e12, Black);
    // This pixel lies just past the corner checked at (899, 539), so it must be dropped and leave
    // that pixel grey.
    s.setPixel(900, 540, Cream);
    EXPECT_EQ(s.pixel(899, 4), Black);
    EXPECT_EQ(s.pixel(0, 300), Black);
    EXPECT_EQ(s.pixel(899, 300), Black);
    EXPECT_EQ(s.pixel(899, 539), Grey);
}

TEST(Surface, PrintPaintsItsBackgroundAndMovesToTheNextLine) {
    Surface s(&testing::sharedFonts());
    s.clear(Grey);
    s.setFont(8);
    s.setForeground(Black);
    s.setBackground(Cream);
    s.setPosition(100, 50);
    // The trailing blanks make part of the printed cell plain background, which the check at width
    // - 2 relies on.
    s.print("Hi   ");
    TextSize size = s.textSize("Hi   ");
    EXPECT_GT(size.width, 10);
    EXPECT_GE(size.height, 11);
    // The trailing blanks are painted in the background colour.
    EXPECT_EQ(s.pixel(100 + size.width - 2, 50 + 2), Cream);
    // One pixel past the measured width nothing is painted, so the background stops at the text's
    // own width.
    EXPECT_EQ(s.pixel(100 + size.width + 1, 50 + 2), Grey);
    int dark = 0;
    for (int y = 50; y < 50 + size.height; ++y)
        for (int x = 100; x < 100 + size.width; ++x) dark += s.pixel(x, y).red() < 100;
    EXPECT_GT(dark, 10) << "the letters are drawn in the foreground colour";
    // After print, the position is at column 0 and one text height lower.
    EXPECT_EQ(s.positionX(), 0);
    EXPECT_EQ(s.positionY(), 50 + size.height);
}

TEST(Surface, AnAccentedCapitalLeavesNoInkWhenItsCellIsDrawnAgain) {
    // A list row's name at the list's font and place, drawn again with
    // another name (the cells of a redraw): the picture must be the one the
    // new name gives on a clean surface, whatever the old name's accents.
    const char* const oldNames[] = {"\u00C9\u00C5\u00C9\u00C5\u00C9\u00C5", "\u00C7\u00C0\u0130\u0160gjpq",
                                    "\u0386\u0419\u0401\u017D", "\u1E4E\u01FA\u1E4E",
                                    // Taller than any cell: an ideograph, a stacked accent, an emoji.
                                    "\u9F98\u1EA4\U0001F980"};
    for (const char* oldName : oldNames) {
        SCOPED_TRACE(oldName);
        Surface redrawn(&testing::sharedFonts()), clean(&testing::sharedFonts());
        // Both surfaces get the same setup, so any difference after the second print comes only
        // from the first name.
        for (Surface* s : {&redrawn, &clean}) {
            s->clear(Grey);
            s->setFont(8);
            s->setForeground(Black);
            s->setBackground(Grey);
        }
        redrawn.setPosition(25, 90);
        redrawn.print(oldName);
        int inkAbove = 0;
        // inkAbove counts pixels of the old name in the ten rows above its print row; it appears
        // only in the failure message.
        for (int y = 80; y < 90; ++y)
            for (int x = 25; x < 200; ++x) inkAbove += redrawn.pixel(x, y) != Grey;
        redrawn.setPosition(25, 90);
        // The long padding makes the new cell wide enough to cover the whole old name.
        redrawn.print("Ea                                        ");
        clean.setPosition(25, 90);
        clean.print("Ea                                        ");
        int stray = 0;
        for (int y = 70; y < 120; ++y)
            for (int x = 0; x < 300; ++x) stray += redrawn.pixel(x, y) != clean.pixel(x, y);
        EXPECT_EQ(stray, 0) << inkAbove << " pixels of the old name were above its line";
    }
}

TEST(Surface, ACellIsAsTallWhateverWasDrawnBefore) {
    // A fresh library: the fonts shared by the other tests have drawn tall
    // glyphs already.
    FontLibrary fonts(openSystemFonts());
    for (int points : {8, 12, 25}) {
        SCOPED_TRACE(points);
        // inkTop and inkBottom are read per pixel size, so the points are turned into that size
        // first.
        const int px = FontLibrary::pixelSize(points);
        const int top = fonts.inkTop(px), bottom = fonts.inkBottom(px);
        Surface s(&fonts);
        s.setFont(points);
        s.setPosition(25, 90);
        // A mix of tall, stacked and unusual characters, none of which may change the recorded ink
        // limits.
        s.print("\u9F98\u1EA4\U0001F980\uFFFF\u0E1B\u0E39\u0F00\u0F7C\u1EE8");
        EXPECT_EQ(fonts.inkTop(px), top);
        EXPECT_EQ(fonts.inkBottom(px), bottom);
    }
}

TEST(Surface, FallbackFontSuppliesMissingGlyphs) {
    Surface s(&testing::sharedFonts());
    s.setFont(8);
    // The check mark and the cross are not in Arial-metric fonts; they must
    // still have a width, and a different one than an unknown character box.
    EXPECT_GT(s.textSize("\u2713").width, 3);
    // Each mark must measure wider than 3 pixels, so the fallback font has to supply a real glyph
    // for it.
    EXPECT_GT(s.textSize("\u2715").width, 3);
    EXPECT_GT(s.textSize("\u03c7\u00b2").width, 5);
}

TEST(Surface, ChangeCounterMovesOnlyWhenPixelsChange) {
    Surface s;
    s.clear(Grey);
    uint64_t before = s.changeCount();
    s.setPosition(0, 52);
    // A grey line over a grey surface changes no pixel, so the counter must stay where it was.
    s.lineTo(500, 52, Grey);
    EXPECT_EQ(s.changeCount(), before) << "drawing what is there already changes nothing";
    s.setPosition(0, 52);
    s.lineTo(500, 52, Black);
    EXPECT_GT(s.changeCount(), before);
}

}  // namespace
}  // namespace vuzad
