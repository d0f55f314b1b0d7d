#include "features/erase/secure_erase.h"

#include <cmath>
#include <string>

#include "base/text.h"
#include "engine/analysis/erase_passes.h"
#include "engine/crypto/key_bits.h"
#include "features/browse/open_file.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

constexpr int ProgressY = 110;
constexpr int ResultBlanks = 800;

// A left press here confirms; the pointer here lights the icon up.
bool inConfirmArea(int x, int y) { return x >= 25 && x <= 55 && y >= 116 && y <= 146; }
bool inHoverArea(int x, int y) { return x >= 26 && x <= 54 && y >= 117 && y <= 146; }
// Presses in the tool bar's trash-can column would only start this panel again.
bool inTrashColumn(int x) { return placeOf(Icon::Trash).hover.contains(x); }

void printAt(App& app, int x, int y, const std::string& text, Colour colour) {
    Surface& s = app.surface;
    s.setForeground(colour);
    s.setBackground(palette::Grey);
    s.setPosition(x, y);
    s.print(text);
}

Next showResult(App& app, const std::string& text) {
    ShellState& shell = app.shell;
    shell.pendingKey = NoKey;
    app.surface.box(0, Surface::Height - 200, 200, Surface::Height, 0, palette::Grey, Fill::lineColour());
    // The text is kept as status line 2's, which it is until the list's
    // count line comes back.
    shell.statusLines[1] = withBlanks(text, ResultBlanks);
    printAt(app, StatusX, StatusLine2Y, shell.statusLines[1], palette::Black);
    pause(app, 1000);
    if (app.window.windowGone()) return Next::ExitProgram;
    // The list view notices that the folder changed and rescans it.
    return Next::ShowFileList;
}

// A file the program may only read cannot be erased; saying so before
// anything happens is better than failing at the first write.
std::optional<Next> refuseUnwritable(App& app) {
    if (app.dataFile && app.dataFile->writable()) return std::nullopt;
    closeDataFile(app);
    app.key->clear();
    return showResult(app, eraseResultText({EraseOutcome::NotWritable}));
}

// The overwrite reaches the data, not the name: every other name (hard
// link) of the file then leads to the overwritten bytes too, though only the
// selected name is deleted. The user should know before confirming.
std::string otherNamesNotice(uint64_t names) {
    if (names <= 1) return std::string();
    const uint64_t others = names - 1;
    return others == 1 ? "1 other name shares this file's data: its contents are erased too"
                       : std::to_string(others) + " other names share this file's data: their contents are erased too";
}

// The folder notice: folders are never erased.
Next refuseFolder(App& app) {
    printAt(app, StatusX, StatusLine2Y, withBlanks("Folder", ResultBlanks), palette::Silver);
    pause(app, 1000);
    showStatusLines(app);
    return Next::ShowFileList;
}

// The progress line under the name grows with the whole erase, all ten passes.
class ProgressLine {
public:
    ProgressLine(Surface& surface, uint64_t fileSize) : surface_(surface), fileSize_(fileSize) {
        surface_.setPixel(drawnTo_, ProgressY, palette::Grey);
    }

    void before(int pass, uint64_t position) {
        if (fileSize_ == 0) return;
        const long double done = static_cast<long double>(pass) * fileSize_ + position;
        const long double total = static_cast<long double>(OverwritePasses) * fileSize_;
        const int x = 25 + static_cast<int>(std::nearbyint((Surface::Width - 50) * done / total));
        if (x <= drawnTo_) return;
        surface_.setPosition(drawnTo_, ProgressY);
        surface_.lineTo(x, ProgressY, palette::Silver);
        drawnTo_ = x;
    }

    // All ten passes are on the disk: the line reaches its full length.
    void complete() { before(OverwritePasses, 0); }

private:
    Surface& surface_;
    uint64_t fileSize_;
    int drawnTo_ = 25;
};

}  // namespace

void eraseConfirmIcon(App& app, Colour colour) {
    Surface& s = app.surface;
    s.box(28, 119, 52, 146, 0, colour, Fill::hollow());
    s.box(32, 123, 36, 142, 0, colour, Fill::hollow());
    s.box(38, 123, 42, 142, 0, colour, Fill::hollow());
    s.box(44, 123, 48, 142, 0, colour, Fill::hollow());
    s.box(25, 117, 55, 120, 0, colour, Fill::hollow());
}

std::optional<Next> EraseConfirmation::enter(App& app) {
    ShellState& shell = app.shell;
    Surface& s = app.surface;
    shell.pendingKey = NoKey;
    handled_.reset();
    const ListEntry* entry = app.files.selected();
    if (!entry) return Next::ShowFileList;
    name_ = entry->name;
    const bool isFolder = entry->isFolder;
    s.setFont(8);
    if (!isFolder) {
        clearContentArea(app);
        printAt(app, 25, 90, withBlanks(displayName(name_), ResultBlanks),
                entry->encrypted ? palette::Cream : palette::Black);
    }
    shell.hover.product = 0;
    if (isFolder) return refuseFolder(app);

    shell.statusLines[0] = std::string(ResultBlanks, ' ');
    shell.statusLines[1] = std::string(ResultBlanks, ' ');
    showStatusLines(app);
    if (auto refused = openSelectedFile(app, OpenPurpose::Write, LinkPolicy::Refuse)) return *refused;
    if (auto refused = refuseUnwritable(app)) return *refused;
    if (const std::string notice = otherNamesNotice(app.dataFile->nameCount()); !notice.empty()) {
        shell.statusLines[0] = withBlanks(notice, ResultBlanks);
        showStatusLines(app);
    }
    // The icon is drawn at once for wherever the pointer is.
    updateHover(app);
    followPointer(app);
    return std::nullopt;
}

std::optional<Next> EraseConfirmation::on(App& app, const InputEvent& event) {
    if (event.is(InputKind::Key) && event.key == EscapeKey) return Next::ShowFileList;
    followPointer(app);
    if (event.is(InputKind::LeftPress) && inConfirmArea(event.at.x, event.at.y)) return erase(app);
    return std::nullopt;
}

PressRoute EraseConfirmation::routePress(MousePosition at) const {
    if (inConfirmArea(at.x, at.y)) return PressRoute::Panel;
    return inTrashColumn(at.x) ? PressRoute::Dropped : PressRoute::ToolBar;
}

Next EraseConfirmation::leave(App& app, Next next) {
    closeDataFile(app);
    return next;
}

void EraseConfirmation::followPointer(App& app) {
    ShellState& shell = app.shell;
    const int64_t product = int64_t{app.mouse.x} * app.mouse.y;
    if (product == handled_) return;
    handled_ = product;
    shell.hover.product = product;
    const bool onIcon = inHoverArea(app.mouse.x, app.mouse.y);
    shell.statusLines[1] = onIcon ? withBlanks("Erase it", ResultBlanks) : std::string(ResultBlanks, ' ');
    showStatusLines(app);
    eraseConfirmIcon(app, onIcon ? palette::DarkGrey : palette::DimGrey);
}

Next EraseConfirmation::erase(App& app) {
    ShellState& shell = app.shell;
    // Confirmed: the file is opened afresh (a click on the panel may have
    // closed it), and the erase works on what is there now.
    if (auto refused = openSelectedFile(app, OpenPurpose::Write, LinkPolicy::Refuse)) return *refused;
    if (auto refused = refuseUnwritable(app)) return *refused;
    shell.statusLines[1] = withBlanks("Erasing", ResultBlanks);
    showStatusLines(app);

    // Once confirmed, the erase runs to its end without reading any input;
    // only the window's end stops it, leaving the file partly overwritten.
    ProgressLine progress(app.surface, app.dataFile->size());
    const EraseResult outcome = eraseOpenFile(*app.dataFile, name_, app.random, [&](int pass, uint64_t position) {
        if (app.window.windowGone()) return false;
        progress.before(pass, position);
        return true;
    });
    closeDataFile(app);
    if (outcome == EraseOutcome::Stopped) return Next::ExitProgram;
    if (outcome != EraseOutcome::WriteFailed && outcome != EraseOutcome::NotWritable) progress.complete();
    return showResult(app, eraseResultText(outcome));
}

}  // namespace vuzad
