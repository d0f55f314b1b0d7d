#include "browser/viewer.h"

#include <climits>
#include <string>

#include "app/app.h"
#include "app/tool_bar.h"
#include "browser/viewer_layout.h"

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
    s.setFont(8);
    v.cellWidth = cellWidthFor(s.textSize("W").width);
    FrameBox frame = viewerFrame(v.cellWidth);
    s.box(frame.x1, frame.y1, frame.x2, frame.y2, 0, DarkGrey, Fill::solid(DimGrey));
}

void drawGrid(App& app, ViewerState& v) {
    Surface& s = app.surface;
    v.offsetDrawn = v.pageOffset;
    s.setForeground(Black);
    s.setBackground(DimGrey);
    const int64_t length = v.buffer.length();
    for (int64_t index = 0; index < ViewerPageBytes; ++index) {
        const int64_t at = v.pageOffset + index;
        if (at >= length) break;
        CellOrigin origin = cellOrigin(index, v.cellWidth);
        s.setPosition(origin.x, origin.y);
        s.print(cellText(v.buffer.data()[at]));
    }
}

// Draws one cell's character alone in a colour; cells of control codes and
// space stay empty.
void redrawCell(App& app, const ViewerState& v, int64_t index, Colour colour) {
    const int64_t at = v.pageOffset + index;
    if (index < 0 || index >= ViewerPageBytes || at >= v.buffer.length()) return;
    const uint8_t byte = v.buffer.data()[at];
    if (byte <= 32) return;
    Surface& s = app.surface;
    CellOrigin origin = cellOrigin(index, v.cellWidth);
    s.setForeground(colour);
    s.setBackground(DimGrey);
    s.setPosition(origin.x, origin.y);
    s.print(cellCharacter(byte));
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
    const int64_t at = v.pageOffset + index;
    if (at < v.buffer.length()) {
        s.setForeground(DarkGrey);
        s.setPosition(92, DetailsY);
        s.print(detailsText(static_cast<uint64_t>(at) + 1, v.buffer.data()[at]) + std::string(300, ' '));
        redrawCell(app, v, index, White);
    }
    s.setForeground(Black);
    s.setBackground(Grey);
}

Next leave(App& app, ViewerState& v, Next next) {
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    closeDataFile(app);
    v.buffer.release();
    app.shell.listPageDrawn = -1;
    return next;
}

Next runView(App& app, ViewerState& v) {
    WindowPort& window = app.window;
    for (;;) {
        if (window.mouseButtons() != LeftPressed) {
            pollMouse(app);
            app.clock.sleepMs(24);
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
            if (auto offset = scrollOffsetAt(app.mouse.x, app.mouse.y, v.cellWidth, v.buffer.length())) {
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
            v.pageOffset = offsetAfterKeys(v.pageOffset, v.buffer.length(), readNavigationKeys(window));
            v.previousHovered = -1;
        }

        if (window.windowGone()) return leave(app, v, Next::ExitProgram);
    }
}

}  // namespace

Next showContents(App& app) {
    ViewerState& v = *app.viewer;
    if (auto next = loadFileBuffer(app, v.buffer)) return *next;
    openView(app, v);
    return runView(app, v);
}

}  // namespace vuzad
