#include "features/browse/list_view.h"

#include <array>
#include <functional>
#include <span>

#include "base/paths.h"
#include "base/text.h"
#include "engine/list_navigation.h"
#include "engine/runs/safeguards.h"
#include "features/browse/folder_scan.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/command.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

using namespace palette;

PagePosition pageOf(const ShellState& shell) { return {shell.topEntry, shell.cursorRow}; }

void setPage(ShellState& shell, PagePosition p) {
    shell.topEntry = p.topEntry;
    shell.cursorRow = p.cursorRow;
}

// The entry shown on a row of the current page, if there is one.
const ListEntry* entryAtRow(const App& app, int64_t row) {
    if (row < 0 || row >= MaxRowsPerPage) return nullptr;
    int64_t index = app.shell.topEntry - 1 + row;
    return app.files.valid(index) ? &app.files.entries[index] : nullptr;
}

int nameWidth(App& app, const ListEntry& entry) { return app.surface.textSize(displayName(entry.name)).width; }

int rowTop(int64_t row) { return 86 + LineHeight * static_cast<int>(row); }

// The selection bar is a hollow box around the row's name; drawn in Silver,
// removed by drawing the same box in Grey.
void drawBar(App& app, int64_t row, Colour colour) {
    const ListEntry* entry = entryAtRow(app, row);
    if (!entry) return;
    int w = nameWidth(app, *entry);
    app.surface.box(20, rowTop(row), 31 + w, rowTop(row) + 23, 0, colour, Fill::hollow());
}

Colour nameColour(const ListEntry& entry) {
    if (entry.isFolder) return Navy;
    return entry.encrypted ? Cream : Black;
}

// The count line is rebuilt whenever the list or the folder changed since it
// was last shown; otherwise the status lines are left alone.
void refreshCountLine(App& app) {
    ShellState& shell = app.shell;
    ListView& view = *app.listView;
    if (app.files.count() != view.countShown) {
        shell.cameFrom.clear();
        view.countShown = app.files.count();
    }
    if (shell.currentFolder != shell.cameFrom) {
        shell.cameFrom = shell.currentFolder;
        shell.statusLines[0] = displayName(shell.currentFolder);
        shell.statusLines[1] = countLine(app.files.folderCount, app.files.fileCount(), shell.encryptedCount);
        if (auto notice = app.recordNotice.take()) shell.statusLines[0] = *notice;
        showStatusLines(app);
    }
}

// After a rescan the list may be shorter than the page: the cursor is brought
// back onto an existing entry and the selection follows it.
void afterRescan(App& app, const std::string& selectedName = {}) {
    // The selection stays on the same file when it is still there: entries
    // added or removed before it must not move it onto a neighbour.
    auto index = selectedName.empty() ? std::nullopt : indexOfName(app.files, selectedName);
    if (index) setPage(app.shell, followEntry(*index, app.shell.cursorRow, app.files.count(), app.shell.rowsPerPage));
    else setPage(app.shell, clampPosition(pageOf(app.shell), app.files.count(), app.shell.rowsPerPage));
    app.listView->barIndex = UINT32_MAX;
    selectCursorEntry(app);
}

// True when the current folder is gone and the view moved to a folder above
// it; otherwise keeps the path, depth and header in step with the folder's
// present name.
bool followCurrentFolder(App& app) {
    ShellState& shell = app.shell;
    ListView& view = *app.listView;
    std::string here = currentDirectoryAsWalked(shell.currentFolder);
    if (here.empty()) return moveToNearestExistingFolder(app);
    if (here != view.knownFolder) view.knownFolder = here;
    if (here != shell.currentFolder) {
        // Renamed or moved while shown: the header follows.
        shell.currentFolder = here;
        shell.folderDepth = depthOf(here);
        refreshCountLine(app);
    }
    return false;
}

void findAndPlace(App& app, const std::function<bool(const ListEntry&)>& matches) {
    ShellState& shell = app.shell;
    const FileList& files = app.files;
    shell.lastDrawnRow = shell.cursorRow;
    auto found =
        findCyclic(files.count(), files.selectedIndex, false, [&](int64_t k) { return matches(files.entries[k]); });
    if (found) setPage(shell, placeFoundEntry(*found, files.count(), shell.rowsPerPage));
}

Next handleKey(App& app, Key key) {
    ShellState& shell = app.shell;
    if (key.isCharacter('<')) {
        findAndPlace(app, [](const ListEntry& e) { return e.isFolder; });
        return Next::ShowFileList;
    }
    if (key == EscapeKey) return Next::CleanDownWindow;
    const bool extended = key.isExtended();
    if (key.is(KeyCode::Character) && key.byte >= 32 && key.byte <= 126) {
        const char typed = static_cast<char>(key.byte);
        findAndPlace(app, [typed](const ListEntry& e) { return sameInitial(e.name, typed); });
        return Next::ShowFileList;
    }
    shell.lastDrawnRow = shell.cursorRow;

    // The arrow keys' own state is read as well, so that a press seen here
    // does not linger for the next panel that asks; the key itself decides.
    app.window.keyDownOrPressed(AsyncKey::Left);
    app.window.keyDownOrPressed(AsyncKey::Right);
    const ListEntry* selected = app.files.selected();
    const bool goUp = key == BackspaceKey || key == LeftKey;
    const bool open = key == EnterKey || (key == RightKey && selected && selected->isFolder);

    if (goUp && shell.folderDepth > 0) return carryOut(app, Command::GoUp);
    if (extended) setPage(shell, moveByKey(pageOf(shell), key.code, app.files.count(), shell.rowsPerPage));
    if (open && selected) return selected->isFolder ? Next::OpenSelectedFolder : Next::KeyEditor;
    shell.cameFrom = shell.currentFolder;
    return Next::ShowFileList;
}

// A left press on a name selects its row; a folder's name opens the folder.
std::optional<Next> handleRowClick(App& app) {
    ShellState& shell = app.shell;
    std::array<int, MaxRowsPerPage> widths{};
    size_t shown = 0;
    for (int r = 0; r < shell.rowsPerPage && r < MaxRowsPerPage; ++r) {
        const ListEntry* entry = entryAtRow(app, r);
        if (!entry) break;
        widths[shown++] = nameWidth(app, *entry);
    }
    auto row = rowAtPoint(app.mouse.x, app.mouse.y, std::span<const int>(widths.data(), shown));
    if (!row) return std::nullopt;
    shell.lastDrawnRow = shell.cursorRow;
    shell.cursorRow = *row;
    selectCursorEntry(app);
    const ListEntry* entry = app.files.selected();
    if (entry && entry->isFolder) return Next::OpenSelectedFolder;
    return std::nullopt;
}

constexpr int FolderLookMs = 500;

}  // namespace

void ListView::scrollByRightButton(App& app) {
    ShellState& shell = app.shell;
    auto top = scrollTopEntry(app.mouse.x, app.mouse.y, scrollY, app.files.count(), shell.rowsPerPage);
    if (!top) return;
    scrollY = app.mouse.y;
    if (*top == shell.topEntry) return;
    shell.topEntry = *top;
    drawPage(app);
}

void ListView::drawPage(App& app) {
    ShellState& shell = app.shell;
    Surface& s = app.surface;
    pageDrawn_ = shell.topEntry;
    clearContentArea(app);
    s.setFont(8);
    s.setBackground(Grey);
    for (int r = 0; r < MaxRowsPerPage; ++r) {
        const ListEntry* entry = r < shell.rowsPerPage ? entryAtRow(app, r) : nullptr;
        if (!entry) {
            // A short last page leaves rows of the Lines icon from an earlier
            // page; the miniature shows only what the page shows.
            s.setPosition(32, 12 + 2 * r);
            s.lineTo(65, 12 + 2 * r, Silver);
            continue;
        }
        s.setForeground(nameColour(*entry));
        s.setPosition(25, 90 + LineHeight * r);
        s.print(displayName(entry->name));
        drawLinesIconRow(app, r, *entry, false);
    }
    s.setForeground(Black);
    drawBar(app, shell.cursorRow, Silver);
    shell.lastDrawnRow = shell.cursorRow;
}

void selectCursorEntry(App& app) {
    int64_t index = selectedIndexOf(pageOf(app.shell));
    app.files.selectedIndex = index > 0 ? static_cast<uint32_t>(index) : 0;
    const ListEntry* entry = app.files.selected();
    app.files.selectedSize = entry ? static_cast<int64_t>(entry->size) : 0;
    requestSheetIcon(app);
}

bool moveToNearestExistingFolder(App& app) {
    ShellState& shell = app.shell;
    ListView& view = *app.listView;
    std::string lost = view.knownFolder.empty() ? shell.currentFolder : view.knownFolder;
    if (lost.empty()) lost = "/";
    std::string path = lost;
    std::string child;
    for (;;) {
        child = lastNameOf(path);
        path = parentOf(path);
        if (path.empty()) return false;
        if (changeDirectory(path)) break;
        if (isRoot(path)) return false;
    }

    shell.currentFolder = currentDirectoryAsWalked(path);
    shell.folderDepth = depthOf(shell.currentFolder);
    view.knownFolder = shell.currentFolder;
    app.files.scanArmed = true;
    scanFolder(app);
    setPage(shell, placeAfterGoingUp(indexOfName(app.files, child), app.files.count(), shell.rowsPerPage));
    selectCursorEntry(app);
    clearContentArea(app);
    shell.statusLines[1] = withBlanks("Folder no longer exists: " + displayName(lastNameOf(lost)), 100);
    showStatusLines(app);
    pause(app, 1000);
    // The count line of the folder now shown comes back on the next pass.
    shell.cameFrom.clear();
    view.invalidate();
    return true;
}

std::optional<Next> ListView::enter(App& app) {
    ShellState& shell = app.shell;
    app.surface.setFont(8);
    if (knownFolder.empty()) knownFolder = shell.currentFolder;
    if (followCurrentFolder(app)) return Next::ShowFileList;
    refreshCountLine(app);
    // The right button may have been held down since before the list.
    rightHeld_ = app.window.mouseButtons() == RightHeld;
    return pass(app, nullptr);
}

std::optional<Next> ListView::on(App& app, const InputEvent& event) {
    switch (event.kind) {
    case InputKind::Key:
        if (event.key == DeleteKey && app.files.selected()) return Next::EraseSelectedFile;
        return handleKey(app, event.key);
    case InputKind::RightPress: rightHeld_ = true; break;
    case InputKind::RightRelease: rightHeld_ = false; break;
    default: break;
    }
    return pass(app, &event);
}

std::optional<Next> ListView::pass(App& app, const InputEvent* event) {
    ShellState& shell = app.shell;
    const uint64_t drawnBefore = app.surface.changeCount();
    // A press in the bar is the tool bar's, handled before it came here; one
    // below it is the list's.
    const bool rowPress = event && event->is(InputKind::LeftPress) && !inBarBand(app.mouse.y);
    // While a button is down the page waits: the press may move the cursor,
    // the right button scrolls.
    const bool buttonDown = rowPress || rightHeld_;
    // The bar moves from the row where it was drawn to the cursor's row.
    if (shell.cursorRow != shell.lastDrawnRow && entryAtRow(app, shell.cursorRow) && !buttonDown) {
        drawBar(app, shell.lastDrawnRow, Grey);
        shell.lastDrawnRow = shell.cursorRow;
    }
    if (followCurrentFolder(app)) return Next::ShowFileList;
    const ListEntry* selected = app.files.selected();
    const std::string selectedName = selected ? selected->name : std::string();
    if (checkFolderChanged(app)) {
        afterRescan(app, selectedName);
        refreshCountLine(app);
        drawPage(app);
    }
    if (entryAtRow(app, shell.cursorRow) && app.files.selectedIndex != barIndex) {
        barIndex = app.files.selectedIndex;
        drawBar(app, shell.cursorRow, Silver);
    }
    // The page is drawn in full only when it changed.
    if (pageDrawn_ != shell.topEntry && !buttonDown) drawPage(app);

    if (rowPress) {
        if (auto next = handleRowClick(app)) return next;
    }
    if (rightHeld_) scrollByRightButton(app);
    bool selectionMoved = false;
    if (app.files.selectedIndex != selectedIndexOf(pageOf(shell))) {
        selectCursorEntry(app);
        selectionMoved = true;
    }
    quiet_ = !selectionMoved && app.surface.changeCount() == drawnBefore;
    return std::nullopt;
}

int ListView::wait(const App&) const { return quiet_ ? FolderLookMs : 0; }

PressRoute ListView::routePress(MousePosition at) const {
    if (!inBarBand(at.y)) return PressRoute::Panel;
    // The Lines icon would only show this same list again.
    return placeOf(Icon::Lines).hover.contains(at.x) ? PressRoute::Dropped : PressRoute::ToolBar;
}

Next openSelectedFolder(App& app) {
    ShellState& shell = app.shell;
    ListView& view = *app.listView;
    FileList& files = app.files;
    // The Sheet/Folder icon may ask before the list view has placed the
    // selection; the page position is what the user sees.
    if (files.selectedIndex != selectedIndexOf({shell.topEntry, shell.cursorRow})) selectCursorEntry(app);
    const ListEntry* entry = files.selected();
    if (!entry || !entry->isFolder) return Next::ShowFileList;

    for (int r = 0; r < shell.rowsPerPage && r < MaxRowsPerPage; ++r) drawBar(app, r, Grey);
    drawBar(app, shell.cursorRow, Silver);
    files.scanArmed = true;
    shell.pendingKey = NoKey;
    rememberPosition(shell.pageMemory, shell.folderDepth, {shell.topEntry, shell.cursorRow});

    const std::string name = entry->name;  // the scan below replaces the list
    // The path keeps the name the user opened, link or not, so that going
    // up again leads back here.
    const std::string before = currentDirectoryAsWalked(shell.currentFolder);
    const bool entered = static_cast<bool>(changeDirectory(name));
    shell.currentFolder = currentDirectoryAsWalked(entered && !before.empty() ? childOf(before, name) : before);
    scanFolder(app);
    view.countShown = 0;
    if (!entered) {
        // It could not be entered (no permission, or it vanished): the view
        // stays on this folder, rescanned.
        afterRescan(app);
        return Next::ShowFileList;
    }

    if (files.count() == 0) {
        // Back to where the folder was opened from; through a link, ".."
        // would lead somewhere else.
        const bool back = (!before.empty() && changeDirectory(before)) || changeDirectory("..");
        // Where neither way out can be taken (the folder above refuses entry
        // now), the list stays in the empty folder, which is where the
        // process still is.
        shell.currentFolder = currentDirectoryAsWalked(back ? before : childOf(before, name));
        shell.folderDepth = depthOf(shell.currentFolder);
        files.scanArmed = true;
        scanFolder(app);
        afterRescan(app);
        shell.statusLines[1] = withBlanks("Empty folder", 500);
        drawBar(app, shell.lastDrawnRow, Grey);
        drawBar(app, shell.cursorRow, Silver);
        showStatusLines(app);
        pause(app, 1000);
        shell.currentFolder = currentDirectoryAsWalked(shell.currentFolder);
        shell.cameFrom.clear();
        return Next::ShowFileList;
    }

    shell.folderDepth = depthOf(shell.currentFolder);
    view.knownFolder = shell.currentFolder;
    PagePosition p = fittingRememberedPosition(rememberedPosition(shell.pageMemory, shell.folderDepth), files.count(),
                                               shell.rowsPerPage);
    setPage(shell, p);
    shell.lastDrawnRow = p.cursorRow;
    view.barIndex = UINT32_MAX;
    clearContentArea(app);
    selectCursorEntry(app);
    showStatusLines(app);
    shell.cameFrom = shell.currentFolder;
    return Next::ShowFileList;
}

}  // namespace vuzad
