#include "features/viewer/viewer.h"

#include <climits>
#include <optional>
#include <string>

#include "base/text.h"
#include "features/browse/list_view.h"
#include "features/viewer/viewer_layout.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

using namespace palette;



void openView(App& app, ViewerState& v) {
    Surface& s = app.surface;
    v.pageOffset = 0;
    v.offsetDrawn = 1;   // differs from the offset, so the first pass draws the grid
    v.hoveredIndex = 0;
    v.previousHovered = -1;
    v.detailsOffset = -1;
    v.lastPointer = {INT_MIN, INT_MIN};
    v.lastRead = ReadEnd::Complete;
    s.setFont(8);
    v.cellWidth = cellWidthFor(s.textSize("W").width);
    FrameBox frame = viewerFrame(v.cellWidth);
    s.box(frame.x1, frame.y1, frame.x2, frame.y2, 0, DarkGrey, Fill::solid(DimGrey));
}

int64_t fileLength(const ViewerState& v) { return static_cast<int64_t>(v.page.fileLength()); }

// A page that could not be read whole says so on the second status line
// until a page reads whole again.
void showReadEnd(App& app, ViewerState& v, ReadEnd end) {
    if (end == v.lastRead) return;
    v.lastRead = end;
    const char* text = end == ReadEnd::Failed      ? "Read error: this part of the file cannot be read"
                       : end == ReadEnd::Shortened ? "The file has shrunk since it was opened: its end is missing"
                                                   : "";
    setStatusLine(app, 1, withBlanks(text, 300));
    showStatusLines(app);
}

// Reads the page at the view's offset from the file and draws it. A byte the
// file no longer gives leaves its cell empty.
void drawGrid(App& app, ViewerState& v) {
    Surface& s = app.surface;
    v.offsetDrawn = v.pageOffset;
    const ReadEnd end = app.dataFile ? v.page.read(*app.dataFile, static_cast<uint64_t>(v.pageOffset), ViewerPageBytes)
                                     : ReadEnd::Failed;
    s.setForeground(Black);
    s.setBackground(DimGrey);
    const int64_t length = fileLength(v);
    for (int64_t index = 0; index < ViewerPageBytes; ++index) {
        const int64_t at = v.pageOffset + index;
        if (at >= length) break;
        CellOrigin origin = cellOrigin(index, v.cellWidth);
        s.setPosition(origin.x, origin.y);
        s.print(cellText(v.page.byteAt(static_cast<uint64_t>(at)).value_or(' ')));
    }
    showReadEnd(app, v, end);
}

// Draws one cell's character alone in a colour; cells of control codes and
// space stay empty.
void redrawCell(App& app, const ViewerState& v, int64_t index, Colour colour) {
    if (index < 0 || index >= ViewerPageBytes) return;
    const std::optional<uint8_t> byte = v.page.byteAt(static_cast<uint64_t>(v.pageOffset + index));
    if (!byte || *byte <= 32) return;
    Surface& s = app.surface;
    CellOrigin origin = cellOrigin(index, v.cellWidth);
    s.setForeground(colour);
    s.setBackground(DimGrey);
    s.setPosition(origin.x, origin.y);
    s.print(cellCharacter(*byte));
}

// The byte under the pointer: its cell in white and its details below the
// grid. Off the grid the last byte pointed at stays named.
void showByteUnderPointer(App& app, ViewerState& v) {
    Surface& s = app.surface;
    const int64_t index = hoveredIndexAt(app.mouse.x, app.mouse.y, v.cellWidth).value_or(v.hoveredIndex);
    v.lastPointer = app.mouse;
    if (index == v.previousHovered && v.detailsOffset == v.pageOffset) return;

    redrawCell(app, v, v.hoveredIndex, Black);
    s.setForeground(Black);
    s.setBackground(Grey);
    s.setPosition(90, DetailsY);
    s.print(std::string(300, ' '));

    v.hoveredIndex = index;
    v.previousHovered = index;
    v.detailsOffset = v.pageOffset;
    const auto at = static_cast<uint64_t>(v.pageOffset + index);
    if (const std::optional<uint8_t> byte = v.page.byteAt(at)) {
        s.setForeground(DarkGrey);
        s.setPosition(92, DetailsY);
        s.print(detailsText(at + 1, *byte) + std::string(300, ' '));
        redrawCell(app, v, index, White);
    }
    s.setForeground(Black);
    s.setBackground(Grey);
}

Next leave(App& app, ViewerState& v, Next next) {
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    closeDataFile(app);
    v.page.release();
    app.listView->invalidate();
    return next;
}

Next runView(App& app, ViewerState& v) {
    WindowPort& window = app.window;
    for (;;) {
        if (window.mouseButtons() != LeftPressed) {
            // With nothing left to draw the view sleeps until input comes.
            const bool drawingDue =
                v.previousHovered < 0 || (v.pageOffset != v.offsetDrawn && window.mouseButtons() == NoButton);
            if (!drawingDue) window.waitForInput(RestWaitMs);
            pollMouse(app);
        }
        if (window.mouseButtons() == LeftPressed) {
            window.setMouseButtons(NoButton);
            // A click on the Sheet/Folder icon would only load the same
            // file again, so it is dropped at any height.
            const bool onSheetIcon = placeOf(Icon::Sheet).click.contains(app.mouse.x);
            if (!onSheetIcon) {
                if (auto next = handleBarClick(app)) return leave(app, v, *next);
            }
        }
        updateHover(app);

        const bool rightHeld = window.mouseButtons() == RightHeld;
        if (rightHeld) {
            if (auto offset = scrollOffsetAt(app.mouse.x, app.mouse.y, v.cellWidth, fileLength(v))) {
                v.pageOffset = *offset;
                if (v.pageOffset != v.offsetDrawn) drawGrid(app, v);
            }
        }
        if (v.pageOffset != v.offsetDrawn && window.mouseButtons() == NoButton) drawGrid(app, v);

        const bool moved = app.mouse.x != v.lastPointer.x || app.mouse.y != v.lastPointer.y;
        if (moved || rightHeld || v.previousHovered < 0) showByteUnderPointer(app, v);

        const Key key = window.readKey();
        if (key == EscapeKey) return leave(app, v, Next::CleanDownWindow);
        if (key.isExtended()) {
            // Every navigation key's state is read on each extended key, so a
            // key held down keeps moving the page and one pressed between two
            // polls still counts.
            v.pageOffset = offsetAfterKeys(v.pageOffset, fileLength(v), readNavigationKeys(window));
            v.previousHovered = -1;
        }

        if (window.windowGone()) return leave(app, v, Next::ExitProgram);
    }
}

}  // namespace

Next showContents(App& app) {
    ViewerState& v = *app.viewer;
    if (auto next = openFilePage(app, v.page)) return *next;
    openView(app, v);
    return runView(app, v);
}

}  // namespace vuzad
