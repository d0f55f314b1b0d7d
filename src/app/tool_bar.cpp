/*
 * Draws the tool bar's icons onto app.surface, underlines the icon under the mouse and turns a
 * click in the bar band into the program's next step. drawToolBar paints every icon; the grid and
 * sheet painters record in app.toolBar what they drew, and the sheet painter returns early while
 * the wanted kind and file are unchanged. The bar chart, stripes and sheet dots take values from
 * app.random, which the marked sheet reseeds per file and then from the clock. updateHover and
 * handleBarClick both read app.mouse against the icons' x ranges.
 */
#include "app/tool_bar.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/status_lines.h"
#include "app/text.h"
#include "crypto/key_bits.h"

namespace vuzad {

namespace {

using namespace palette;

// Outline boxes from (x1, y1) to (x2, y2) in Grey or Silver with Fill::lineColour(); corner is
// passed to Surface::box as given, 0 by default.
void greyBox(Surface& s, double x1, double y1, double x2, double y2, int corner = 0) {
    s.box(x1, y1, x2, y2, corner, Grey, Fill::lineColour());
}
void silverBox(Surface& s, double x1, double y1, double x2, double y2, int corner = 0) {
    s.box(x1, y1, x2, y2, corner, Silver, Fill::lineColour());
}
// A left-pointing arrow: 14 grey columns from x=75 widen by one pixel each side per step to rows
// 16..42 at x=88, a silver triangle widens inside them, and two boxes form the shaft.
void drawLeftArrow(Surface& s) {
    for (int i = 0; i <= 13; ++i) s.line(75 + i, 29 - i, 75 + i, 29 + i, Grey);
    for (int i = 4; i <= 11; ++i) s.line(75 + i, 25 + i, 75 + i, 31 - i, Silver);
    greyBox(s, 89, 23, 104, 35);
    silverBox(s, 85, 25, 102, 33);
}

void drawLock(Surface& s) {
    greyBox(s, 122, 14, 141, 45, 30);
    silverBox(s, 124, 16, 139, 45, 20);
    s.box(119, 24, 144, 46, 0, Silver, Fill::solid(Grey));
    silverBox(s, 122, 27, 141, 43);
    greyBox(s, 130, 32, 132, 38);
}

// Eight grey bars at x=206, 210, ..., 234 rise from y=45; each top is 45 minus 30 times the next
// random value, so every draw takes eight values from the generator.
void drawBarChart(App& app) {
    silverBox(app.surface, 202, 0, 250, 45);
    for (int i = 0; i <= 28; i += 4) greyBox(app.surface, 206 + i, 45, 208 + i, 45 - 30 * app.random.next());
}

// Fourteen rows at y=18, 20, ..., 44: a black stub from x=248 to 252, then a grey line from 253 to
// 255 plus 33 times the next random value.
void drawRandomLines(App& app) {
    for (int i = 3; i <= 29; i += 2) {
        app.surface.line(248, 15 + i, 252, 15 + i, Black);
        app.surface.line(253, 15 + i, 255 + 33 * app.random.next(), 15 + i, Grey);
    }
}

void drawLowLine(Surface& s) { greyBox(s, 339, 43, 374, 45); }

void drawHelpLetter(Surface& s) {
    greyBox(s, 385, 15, 411, 45);
    silverBox(s, 387, 15, 409, 45);
    s.box(387, 28, 409, 32, 0, Silver, Fill::solid(Grey));
}

void drawTrashCan(Surface& s) {
    greyBox(s, 425, 22, 447, 45);
    silverBox(s, 427, 21, 445, 43);
    greyBox(s, 422, 19, 450, 21);
    greyBox(s, 431, 16, 441, 18);
    for (int i = 0; i <= 4; ++i) greyBox(s, 429 + 4 * i, 23, 431 + 4 * i, 41);
}

void drawExitIcon(Surface& s) {
    greyBox(s, 462, 15, 492, 45);
    silverBox(s, 464, 17, 490, 43);
    silverBox(s, 489, 24, 497, 36);
    greyBox(s, 468, 29, 484, 31);
    for (int i = 1; i <= 5; ++i) s.line(483 + i, 25 + i, 483 + i, 35 - i, Grey);
}

// No selection gives the plain sheet, and a folder is a folder whether or not it is marked
// encrypted.
int kindOf(const ListEntry* entry) {
    if (!entry) return SheetPlain;
    if (entry->isFolder) return SheetFolder;
    return entry->encrypted ? SheetMarked : SheetPlain;
}

// The bar's band is y from 0 to 65.
bool inBarBand(int y) { return y >= 0 && y < 66; }

}  // namespace

// Example: x=457 matches both 420..458 and 457..497, so 457..497 is returned; x=243 gives
// 243..288. Below 29 or above 497 nothing matches and the result is empty.
std::optional<IconRange> hoverRangeAt(int x) {
    // Tested in order, each by itself; where two ranges overlap the later one wins.
    static constexpr struct {
        int from, to;
        IconRange underline;
    } Ranges[] = {
        {29, 68, {29, 68}},    {69, 110, {69, 110}},  {111, 151, {111, 151}}, {152, 199, {152, 199}},
        {200, 242, {200, 243}}, {243, 288, {243, 288}}, {289, 334, {289, 332}}, {335, 376, {335, 377}},
        {377, 419, {377, 419}}, {420, 458, {418, 456}}, {457, 497, {457, 497}},
    };
    std::optional<IconRange> found;
    for (const auto& r : Ranges)
        if (x >= r.from && x <= r.to) found = r.underline;
    return found;
}

// The stroke at y=12+2*row is the name's text width over 6, capped at 33; a name 90 wide gives 15,
// so the stroke runs from x=32 to 47. Outside start-up the length is rounded up and the rest of
// the row to x=65 is painted Silver, erasing a longer stroke left from an earlier draw.
void drawLinesIconRow(App& app, int row, const ListEntry& entry, bool atStartUp) {
    // Encrypted entries are Cream even when they are folders; plain folders are Blue, plain files
    // DimGrey.
    Colour c = entry.encrypted ? Cream : entry.isFolder ? Blue : DimGrey;
    double width = app.surface.textSize(displayName(entry.name)).width;
    double length = std::min(33.0, width / 6.0);
    double y = 12 + 2 * row;
    if (atStartUp) {
        app.surface.line(32, y, 32 + std::nearbyint(length), y, c);
    } else {
        double end = 32 + std::ceil(length);
        app.surface.line(32, y, end, y, c);
        app.surface.line(end, y, 65, y, Silver);
    }
}

// Row r shows entry topEntry-1+r; drawing stops at the first index app.files rejects, so rows past
// a short page keep what they had.
void drawLinesIcon(App& app, bool atStartUp) {
    for (int r = 0; r < app.shell.rowsPerPage; ++r) {
        int64_t index = app.shell.topEntry - 1 + r;
        if (!app.files.valid(index)) break;
        drawLinesIconRow(app, r, app.files.entries[index], atStartUp);
    }
}

// Cell 3r+c is filled when it is below encryptedCount, so cells fill along the bottom row left to
// right, then upward; nine or more files fill every cell.
void drawGridIcon(App& app) {
    Surface& s = app.surface;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c) {
            silverBox(s, 159 + 12 * c, 35 - 12 * r, 169 + 12 * c, 45 - 12 * r);
            if (3 * r + c < app.shell.encryptedCount) greyBox(s, 161 + 12 * c, 37 - 12 * r, 167 + 12 * c, 43 - 12 * r);
        }
    app.toolBar.gridDrawn = app.shell.encryptedCount;
}

// Records the kind the selection calls for; drawSheetIcon then decides whether a repaint is
// needed.
void requestSheetIcon(App& app) {
    app.toolBar.sheetWanted = kindOf(app.files.selected());
    drawSheetIcon(app);
}

void drawSheetIcon(App& app) {
    ToolBarState& bar = app.toolBar;
    const ListEntry* entry = app.files.selected();
    // Two marked files have the same kind but their own dot patterns, so a
    // marked sheet is redrawn when the file changes.
    int64_t seed = entry && entry->encrypted ? entry->creationTime : 0;
    // Skips the repaint when the wanted kind is already drawn, unless it is the marked sheet and
    // the selected file's creation time differs from the one drawn.
    if (bar.sheetWanted == bar.sheetDrawn && !(bar.sheetDrawn == SheetMarked && seed != bar.sheetSeed)) return;
    Surface& s = app.surface;
    // Seeding with the creation time gives a marked file the same dot pattern on each repaint.
    if (entry && entry->encrypted) app.random.seed(static_cast<long double>(entry->creationTime));
    // The folder sheet is recorded and returns before the sheet body below is drawn.
    if (entry && entry->isFolder) {
        silverBox(s, 294, 0, 328, 47);
        s.box(295, 19, 314, 28, 0, Silver, Fill::solid(Grey));
        silverBox(s, 298, 22, 311, 25);
        greyBox(s, 295, 23, 327, 46);
        silverBox(s, 297, 25, 325, 44);
        bar.sheetDrawn = SheetFolder;
        return;
    }
    s.box(295, 10, 327, 47, 0, Grey, Fill::solid(Silver));
    if (!entry || !entry->encrypted) {
        for (int y = 15; y <= 41; y += 2) s.line(299, y, 323, y, Grey);
        bar.sheetDrawn = SheetPlain;
    } else {
        bar.sheetDrawn = SheetMarked;
        bar.sheetSeed = seed;
        drawSheetDots(app, 41);
        // Reseeded from the clock so later random draws do not follow on from the file's fixed
        // sequence.
        app.random.seed(app.clock.secondsSinceMidnight());
    }
    s.setPixel(0, 0, Silver);
}

// Rows y=15, 17, ..., lastRow, each with 17 grey dots at x=299 plus 23 times the next random
// value; lastRow 41 gives 14 rows and 238 dots.
void drawSheetDots(App& app, int lastRow) {
    for (int y = 15; y <= lastRow; y += 2)
        for (int k = 0; k < 17; ++k) app.surface.setPixel(299 + 23 * app.random.next(), y, Grey);
}

// The grey outline at (159, 11)-(192, 45) goes down before drawGridIcon so the grid's cells are
// painted over it.
void drawToolBar(App& app) {
    Surface& s = app.surface;
    drawLinesIcon(app, true);
    drawLeftArrow(s);
    drawLock(s);
    drawBarChart(app);
    drawRandomLines(app);
    drawSheetIcon(app);
    drawLowLine(s);
    drawHelpLetter(s);
    drawTrashCan(s);
    drawExitIcon(s);
    greyBox(s, 159, 11, 192, 45);
    drawGridIcon(app);
}

// Paints the underline row y=52 Silver across x=0..500.
void eraseHoverMark(App& app) { app.surface.line(500, 52, 0, 52, Silver); }

// The mark is redrawn only when x*y differs from the stored product, so a resting mouse repaints
// nothing. Outside the hover area the mark is erased and the product stored, so y=63..65, inside
// the band, is then skipped: (100, 64) erases, stores 6400, finds range 69..110, and draws
// nothing.
void updateHover(App& app) {
    int x = app.mouse.x, y = app.mouse.y;
    HoverState& hover = app.shell.hover;
    int64_t product = int64_t(x) * y;
    if (y < 0 || y > 62 || x < 29 || x > 494) {
        eraseHoverMark(app);
        hover.product = product;
    }
    if (inBarBand(y) && x >= 29 && x <= 494) {
        auto range = hoverRangeAt(x);
        if (range && product != hover.product) {
            eraseHoverMark(app);
            app.surface.line(range->first, 52, range->last, 52, Grey);
            hover.start = range->first;
            hover.end = range->last;
            hover.x = x;
            hover.product = product;
        }
    }
}

std::optional<Next> handleBarClick(App& app) {
    ShellState& shell = app.shell;
    int x = app.mouse.x, y = app.mouse.y;
    // The exit icon acts only with no pending key; the key is cleared before the exit step is
    // returned.
    if (inBarBand(y) && x >= 459 && x <= 494 && shell.pendingKey.empty()) {
        app.key->clear();
        app.window.markGone();
        return Next::ExitProgram;
    }
    // Every click but the exit runs these steps, even one below the band.
    if (shell.currentFolder != "/") shell.cameFrom.clear();
    closeDataFile(app);
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    if (!inBarBand(y)) return std::nullopt;
    if (x < 30) return Next::CleanDownWindow;

    // From here ranges are tested in order and the first match returns, except minimize, which
    // falls through; at x=418 and 419 help wins when no key is pending, otherwise erase does.
    const ListEntry* entry = app.files.selected();
    // Used by the lock: flags the selection as a folder, keeps the current folder in cameFrom and
    // goes back to the list.
    auto folderNotice = [&]() -> Next {
        flashStatusLine(app, 1, "Folder", 100);
        shell.cameFrom = shell.currentFolder;
        showStatusLines(app);
        return Next::ShowFileList;
    };
    if (x >= 30 && x <= 68 && !shell.currentFolder.empty()) return Next::ShowFileList;
    if (x >= 69 && x <= 110 && shell.currentFolder != "/") {
        // Going up is queued as a pending backspace for the DispatchPendingKey step.
        shell.pendingKey = "\b";
        return Next::DispatchPendingKey;
    }
    if (x >= 111 && x <= 151 && entry) {
        if (entry->isFolder) return folderNotice();
        return Next::KeyEditorAfterOpen;
    }
    if (x >= 152 && x <= 199) {
        if (shell.encryptedCount > 0) {
            shell.pendingKey = " F";
            return Next::DispatchPendingKey;
        }
        shell.statusLines[0] = displayName(shell.currentFolder);
        shell.statusLines[1] = "No encrypted files here";
        showStatusLines(app);
        pause(app, 1000);
        return Next::ShowFileList;
    }
    if (x >= 200 && x <= 242 && entry) {
        if (entry->isFolder) {
            app.surface.setForeground(Silver);
            app.surface.setPosition(StatusX, StatusLine2Y);
            app.surface.print(withBlanks("Folder", 100));
            pause(app, 1000);
            shell.cameFrom = shell.currentFolder;
            showStatusLines(app);
            return Next::ShowFileList;
        }
        return Next::RunStatistics;
    }
    if (x >= 243 && x <= 288) return Next::GenerateRandomNumbers;
    if (x >= 289 && x <= 334 && entry) return entry->isFolder ? Next::OpenSelectedFolder : Next::ShowContents;
    // Minimizing returns nothing; no later range covers 335..376, so control reaches the folder
    // check below.
    if (x >= 335 && x <= 376 && shell.pendingKey.empty()) {
        eraseHoverMark(app);
        app.window.minimize();
    }
    if (x >= 377 && x <= 419 && shell.pendingKey.empty()) return Next::ShowHelp;
    if (x >= 418 && x <= 458 && entry) return Next::EraseSelectedFile;
    // With a folder selected the stored mouse x is set to 0 before nothing is returned.
    if (entry && entry->isFolder) app.mouse.x = 0;
    return std::nullopt;
}

}  // namespace vuzad
