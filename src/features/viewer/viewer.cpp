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

int64_t fileLength(const Viewer& v) { return static_cast<int64_t>(v.page.fileLength()); }

// A page that could not be read whole says so on the second status line
// until a page reads whole again.
void showReadEnd(App& app, Viewer& v, ReadEnd end) {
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
void drawGrid(App& app, Viewer& v) {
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
void redrawCell(App& app, const Viewer& v, int64_t index, Colour colour) {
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
void showByteUnderPointer(App& app, Viewer& v) {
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

}  // namespace

void Viewer::openView(App& app) {
    Surface& s = app.surface;
    pageOffset = 0;
    offsetDrawn = 1;  // differs from the offset, so the first pass draws the grid
    hoveredIndex = 0;
    previousHovered = -1;
    detailsOffset = -1;
    lastPointer = {INT_MIN, INT_MIN};
    lastRead = ReadEnd::Complete;
    s.setFont(8);
    cellWidth = cellWidthFor(s.textSize("W").width);
    FrameBox frame = viewerFrame(cellWidth);
    s.box(frame.x1, frame.y1, frame.x2, frame.y2, 0, DarkGrey, Fill::solid(DimGrey));
}

std::optional<Next> Viewer::enter(App& app) {
    if (auto next = openFilePage(app, page)) return *next;
    // The loading let go of the buttons: a right button held since before
    // the view scrolls only once it is pressed again.
    rightHeld_ = false;
    openView(app);
    // The first pass, which draws the grid and the details, comes at once.
    return std::nullopt;
}

// One pass: the right button's scrolling, the grid when the page moved, the
// byte under the pointer when it moved, then the key.
std::optional<Next> Viewer::on(App& app, const InputEvent& event) {
    if (event.is(InputKind::RightPress)) rightHeld_ = true;
    if (event.is(InputKind::RightRelease)) rightHeld_ = false;

    if (rightHeld_) {
        if (auto offset = scrollOffsetAt(app.mouse.x, app.mouse.y, cellWidth, fileLength(*this))) {
            pageOffset = *offset;
            if (pageOffset != offsetDrawn) drawGrid(app, *this);
        }
    }
    if (gridDue()) drawGrid(app, *this);

    const bool moved = app.mouse.x != lastPointer.x || app.mouse.y != lastPointer.y;
    if (moved || rightHeld_ || previousHovered < 0) showByteUnderPointer(app, *this);

    if (!event.is(InputKind::Key)) return std::nullopt;
    if (event.key == EscapeKey) return Next::CleanDownWindow;
    if (event.key.isExtended()) {
        // Every navigation key's state is read on each extended key, so a
        // key held down keeps moving the page and one pressed between two
        // events still counts.
        pageOffset = offsetAfterKeys(pageOffset, fileLength(*this), readNavigationKeys(app.window));
        previousHovered = -1;
    }
    return std::nullopt;
}

int Viewer::wait(const App&) const { return previousHovered < 0 || gridDue() ? 0 : RestWaitMs; }

PressRoute Viewer::routePress(MousePosition at) const {
    if (placeOf(Icon::Sheet).click.contains(at.x)) return PressRoute::Dropped;
    // A press on the grid is the view's own: the tool bar would close the
    // file the pages are read from.
    return inBarBand(at.y) ? PressRoute::ToolBar : PressRoute::Panel;
}

Next Viewer::leave(App& app, Next next) {
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    closeDataFile(app);
    page.release();
    app.listView->invalidate();
    return next;
}

}  // namespace vuzad
