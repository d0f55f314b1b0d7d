/*
 * Draws the tool bar's icons on the shared Surface and answers the pointer over it with hover
 * underlines, clicks turned into a Next step, and a held close while a run writes. Every column
 * test reads the IconPlaces table through placeOf. The Sheet and Grid icons keep what they last
 * drew in app.toolBar (sheetWanted, sheetDrawn, sheetSeed, gridDrawn), so callers may ask for them
 * often and they are only drawn again when that changes. The bar chart, random lines and sheet
 * dots all draw from app.random; a marked sheet seeds it from the file's creation time and then
 * reseeds it from the clock.
 */
#include "ui/tool_bar.h"

#include <algorithm>
#include <cmath>

#include "base/paths.h"
#include "base/text.h"
#include "engine/crypto/key_bits.h"
#include "ui/app.h"
#include "ui/command.h"
#include "ui/status_lines.h"

namespace vuzad {

namespace {

using namespace palette;

void greyBox(Surface& s, double x1, double y1, double x2, double y2, int corner = 0) {
    s.box(x1, y1, x2, y2, corner, Grey, Fill::lineColour());
}
void silverBox(Surface& s, double x1, double y1, double x2, double y2, int corner = 0) {
    s.box(x1, y1, x2, y2, corner, Silver, Fill::lineColour());
}
void drawLeftArrow(Surface& s) {
    // Each i gives a vertical run from 29 - i to 29 + i at x = 75 + i, so the runs widen to the
    // right into the arrow head; the silver runs below hollow it out.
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

void drawBarChart(App& app) {
    silverBox(app.surface, 202, 0, 250, 45);
    // Eight bars at x = 206, 210, ... 234; each top is 45 - 30 * app.random.next(), so the chart
    // changes with the shared generator's state on every draw.
    for (int i = 0; i <= 28; i += 4) greyBox(app.surface, 206 + i, 45, 208 + i, 45 - 30 * app.random.next());
}

void drawRandomLines(App& app) {
    for (int i = 3; i <= 29; i += 2) {
        app.surface.line(248, 15 + i, 252, 15 + i, Black);
        // Each row has a short black stub, then a grey line whose end, 255 + 33 * next(), is taken
        // from the shared generator.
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

void drawExitIcon(Surface& s, bool enabled = true) {
    // Greyed: the door's dark lines are drawn pale, close to the bar.
    const Colour lines = enabled ? Grey : Colour(0xD8, 0xD8, 0xD8);
    s.box(462, 15, 492, 45, 0, lines, Fill::lineColour());
    silverBox(s, 464, 17, 490, 43);
    silverBox(s, 489, 24, 497, 36);
    s.box(468, 29, 484, 31, 0, lines, Fill::lineColour());
    for (int i = 1; i <= 5; ++i) s.line(483 + i, 25 + i, 483 + i, 35 - i, lines);
}

// No selection counts as a plain sheet; folders win over the encrypted flag.
int kindOf(const ListEntry* entry) {
    if (!entry) return SheetPlain;
    if (entry->isFolder) return SheetFolder;
    return entry->encrypted ? SheetMarked : SheetPlain;
}

// The pointer is looked at for a hover mark from the first icon's hover
// columns to the end of the exit icon's click columns.
bool inHoverColumns(int x) { return x >= placeOf(Icon::Lines).hover.first && x <= placeOf(Icon::Exit).click.last; }

// Only the click columns decide a press; the hover columns are used for the underline alone.
bool on(Icon icon, int x) { return placeOf(icon).click.contains(x); }

}  // namespace

// The underline is returned, not the hover range. At x = 457 both Trash (420..458) and Exit
// (457..497) hover ranges match, and Exit, tested later, gives 457..497.
std::optional<Columns> hoverRangeAt(int x) {
    // Tested in order, each by itself; where two ranges overlap the later one wins.
    std::optional<Columns> found;
    for (const IconPlace& place : IconPlaces)
        if (place.hover.contains(x)) found = place.underline;
    return found;
}

void drawLinesIconRow(App& app, int row, const ListEntry& entry, bool atStartUp) {
    Colour c = entry.encrypted ? Cream : entry.isFolder ? Blue : DimGrey;
    double width = app.surface.textSize(displayName(entry.name)).width;
    // Width 120 gives length 20, so the line runs from x 32 to 52; a name 250 pixels wide gives
    // 41.7, which is capped at 33 and reaches x 65.
    double length = std::min(33.0, width / 6.0);
    double y = 12 + 2 * row;
    if (atStartUp) {
        app.surface.line(32, y, 32 + std::nearbyint(length), y, c);
    } else {
        // Rounding up, then painting silver from there to 65, clears whatever a longer line left
        // on this row before.
        double end = 32 + std::ceil(length);
        app.surface.line(32, y, end, y, c);
        app.surface.line(end, y, 65, y, Silver);
    }
}

void drawLinesIcon(App& app, bool atStartUp) {
    for (int r = 0; r < app.shell.rowsPerPage; ++r) {
        // topEntry counts from 1, so row 0 shows entry topEntry - 1; the loop stops at the first
        // index the file list rejects.
        int64_t index = app.shell.topEntry - 1 + r;
        if (!app.files.valid(index)) break;
        drawLinesIconRow(app, r, app.files.entries[index], atStartUp);
    }
}

void drawGridIcon(App& app) {
    Surface& s = app.surface;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c) {
            silverBox(s, 159 + 12 * c, 35 - 12 * r, 169 + 12 * c, 45 - 12 * r);
            // Cells fill in order from the bottom row (r = 0, y 35..45) left to right. A count of
            // 4 fills the three bottom cells and the first of the middle row, and 9 or more fills
            // all of them.
            if (3 * r + c < app.shell.encryptedCount) greyBox(s, 161 + 12 * c, 37 - 12 * r, 167 + 12 * c, 43 - 12 * r);
        }
    // Recording the count drawn lets updateGridIcon skip the redraw while it stays the same.
    app.toolBar.gridDrawn = app.shell.encryptedCount;
}

void updateGridIcon(App& app) {
    if (app.shell.encryptedCount != app.toolBar.gridDrawn) drawGridIcon(app);
}

void redrawSheetIcon(App& app) {
    // SheetNone never equals a wanted kind from kindOf, so the following request always draws.
    app.toolBar.sheetDrawn = SheetNone;
    requestSheetIcon(app);
}

void redrawSheetIconForNewMark(App& app, const ListEntry& entry, SheetRedraw when) {
    ToolBarState& bar = app.toolBar;
    if (when == SheetRedraw::Now) {
        // sheetWanted is set away from SheetMarked before drawSheetIcon compares it with
        // sheetDrawn. Afterwards wanted and drawn both read SheetMarked, whether or not anything
        // was drawn.
        bar.sheetWanted = entry.encrypted ? SheetNone : SheetPlain;
        drawSheetIcon(app);
        bar.sheetWanted = SheetMarked;
    }
    bar.sheetDrawn = SheetMarked;
}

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
    // Skipped when the same kind is already shown, unless it is a marked sheet whose seed
    // (creation time) differs from the one drawn.
    if (bar.sheetWanted == bar.sheetDrawn && !(bar.sheetDrawn == SheetMarked && seed != bar.sheetSeed)) return;
    Surface& s = app.surface;
    // Seeding from the creation time makes the same file always give the same dot pattern.
    if (entry && entry->encrypted) app.random.seed(static_cast<long double>(entry->creationTime));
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
        // Reseeding from the clock keeps later random draws from following the file's sequence.
        app.random.seed(app.clock.secondsSinceMidnight());
    }
    s.setPixel(0, 0, Silver);
}

void drawSheetDots(App& app, int lastRow) {
    // Seventeen dots per row, each at x = 299 + 23 * next(), on rows 15, 17, ... lastRow.
    for (int y = 15; y <= lastRow; y += 2)
        for (int k = 0; k < 17; ++k) app.surface.setPixel(299 + 23 * app.random.next(), y, Grey);
}

void drawToolBar(App& app) {
    Surface& s = app.surface;
    // The bar chart and random lines take values from the generator before drawSheetIcon may
    // reseed it; the grid frame is drawn before its cells.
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

void drawExitIcon(App& app, bool enabled) { drawExitIcon(app.surface, enabled); }

CloseHeldDuringRun::CloseHeldDuringRun(App& app) : app_(app) {
    app_.window.holdClose(true);
    drawExitIcon(app_, false);
    // The hook captures this, so it is cleared in the destructor before the object goes away.
    app_.duringRun = [this] { answerRefusedCloses(); };
}

CloseHeldDuringRun::~CloseHeldDuringRun() {
    // Pending refusals are answered first, then the hook and the hold are removed. The last
    // takeRefusedClose result is dropped, so a close refused in between is not acted on after the
    // run.
    answerRefusedCloses();
    app_.duringRun = nullptr;
    app_.window.holdClose(false);
    app_.window.takeRefusedClose();
    drawExitIcon(app_, true);
}

void CloseHeldDuringRun::answerRefusedCloses() {
    // A press on the greyed Exit icon is a refused close too; it is used up
    // here, so that it does not end the program once the run is over.
    bool refused = app_.window.takeRefusedClose();
    if (app_.window.takeLeftPressIf([](MousePosition at) { return inBarBand(at.y) && on(Icon::Exit, at.x); }))
        refused = true;
    if (!refused) return;
    // The status text is printed at size 8, and the caller's font is put back afterwards.
    const double font = app_.surface.font();
    app_.surface.setFont(8);
    app_.shell.statusLines[0] = withBlanks("Not closed: wait for the file to be finished", 300);
    showStatusLines(app_);
    app_.surface.setFont(font);
}

// Drawn from UnderlineRowEnd back to x = 0; the end pixel at x 0 is left out.
void eraseHoverMark(App& app) { app.surface.line(UnderlineRowEnd, UnderlineY, 0, UnderlineY, Silver); }

void updateHover(App& app) {
    int x = app.mouse.x, y = app.mouse.y;
    HoverState& hover = app.shell.hover;
    // The product x * y serves as the change marker: (100, 20) gives 2000 and (101, 20) gives
    // 2020, which redraws. Only a changed product redraws the mark.
    int64_t product = int64_t(x) * y;
    // Storing the product when the pointer leaves means the first move back in redraws the mark.
    if (y < 0 || y > HoverBandLastY || !inHoverColumns(x)) {
        eraseHoverMark(app);
        hover.product = product;
    }
    if (inBarBand(y) && inHoverColumns(x)) {
        auto range = hoverRangeAt(x);
        if (range && product != hover.product) {
            eraseHoverMark(app);
            app.surface.line(range->first, UnderlineY, range->last, UnderlineY, Grey);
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
    // Exit is refused while a key is pending; otherwise the key is cleared before the window is
    // marked gone.
    if (inBarBand(y) && on(Icon::Exit, x) && shell.pendingKey.none()) {
        app.key->clear();
        app.window.markGone();
        return Next::ExitProgram;
    }
    // These resets run for every press that is not an accepted Exit, including presses below the
    // bar.
    if (!isRoot(shell.currentFolder)) shell.cameFrom.clear();
    closeDataFile(app);
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    if (!inBarBand(y)) return std::nullopt;
    // Presses left of the Lines icon (x < 30) clean the window down.
    if (x < BarLeftMargin) return Next::CleanDownWindow;

    const ListEntry* entry = app.files.selected();
    auto folderNotice = [&]() -> Next {
        flashStatusLine(app, 1, "Folder", 100);
        shell.cameFrom = shell.currentFolder;
        showStatusLines(app);
        return Next::ShowFileList;
    };
    if (on(Icon::Lines, x) && !shell.currentFolder.empty()) return Next::ShowFileList;
    if (on(Icon::Back, x) && shell.currentFolder != "/") return carryOut(app, Command::GoUp);
    if (on(Icon::Lock, x) && entry) {
        if (entry->isFolder) return folderNotice();
        return Next::KeyEditorAfterOpen;
    }
    if (on(Icon::Grid, x)) {
        if (shell.encryptedCount > 0) return carryOut(app, Command::FindNextEncrypted);
        shell.statusLines[0] = displayName(shell.currentFolder);
        shell.statusLines[1] = "No encrypted files here";
        showStatusLines(app);
        pause(app, 1000);
        return Next::ShowFileList;
    }
    if (on(Icon::Statistics, x) && entry) {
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
    if (on(Icon::Random, x)) return Next::GenerateRandomNumbers;
    if (on(Icon::Sheet, x) && entry) return entry->isFolder ? Next::OpenSelectedFolder : Next::ShowContents;
    // Minimize returns no Next. The Help and Trash columns below start after 376, so the call
    // falls through to the end.
    if (on(Icon::Minimize, x) && shell.pendingKey.none()) {
        eraseHoverMark(app);
        app.window.minimize();
    }
    if (on(Icon::Help, x) && shell.pendingKey.none()) return Next::ShowHelp;
    if (on(Icon::Trash, x) && entry) return Next::EraseSelectedFile;
    // A fall-through press with a folder selected sets the polled x to 0.
    if (entry && entry->isFolder) app.mouse.x = 0;
    return std::nullopt;
}

}  // namespace vuzad
