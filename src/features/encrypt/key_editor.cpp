#include "features/encrypt/key_editor.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/digit_mask.h"
#include "base/text.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/key_position.h"
#include "features/browse/open_file.h"
#include "features/encrypt/cipher.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

using namespace palette;

const char* const OperationNames[2] = {"Encrypt", "Decrypt"};
const char* const OperationTags[2] = {"ENC", "DEC"};

// The buttons of columns 5..7, row by row: their labels and the key texts
// they produce. A button's text is the keyboard key's with a blank in place
// of the zero character, so the key handling treats both alike.
const char* const NavigationLabels[9] = {"HOME", "UP", "PGUP", "BKSP", "DEL", "FIND", "END", "DOWN", "PGDN"};
constexpr Key EditorKeyCodes[9] = {HomeKey, UpKey,   PageUpKey,  BackspaceKey, DeleteKey, Key::character(' '),
                                   EndKey,  DownKey, PageDownKey};

constexpr int GridColumns = 8;
constexpr int GridRows = 3;
constexpr int BlanksAfterBitsOn = 50;
constexpr int BitsOnY = 540 - 2 * LineHeight;  // 494

using Cell = KeyEditor::Cell;

int cellLeft(int column) { return 95 + 90 * column; }
int cellTop(int row) { return 160 + 90 * row; }

// Cells (1,0) and (2,0) lie under the display and are no buttons.
bool isButton(int column, int row) { return !(row == 0 && (column == 1 || column == 2)); }

// A cell's hit area is its box without the border.
bool insideCell(const MousePosition& p, Cell cell) {
    const int left = cellLeft(cell.column), top = cellTop(cell.row);
    return p.x > left && p.x < left + 83 && p.y > top && p.y < top + 83;
}

// A held button stays pressed while the pointer is on it. The start button
// counts a release within 95 < x < 180 and 161 < y < 244, out to the right
// and bottom edges of its box, which its hit area stops short of.
bool insideReleaseArea(const MousePosition& p, Cell cell) {
    if (cell.column == 0 && cell.row == 0) return p.x > 95 && p.x < 180 && p.y > 161 && p.y < 244;
    return insideCell(p, cell);
}

bool insideDisplay(const MousePosition& p) { return p.x > 185 && p.x < 358 && p.y > 161 && p.y < 243; }

std::optional<Cell> buttonAt(const MousePosition& p) {
    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < GridColumns; ++column)
            if (isButton(column, row) && insideCell(p, {column, row})) return Cell{column, row};
    return std::nullopt;
}

void drawCellBox(Surface& s, Cell cell) {
    const int left = cellLeft(cell.column), top = cellTop(cell.row);
    s.box(left, top, left + 84, top + 84, 0, DarkGrey, Fill::solid(DimGrey));
}

// The pressed look while the button is held, the normal look otherwise.
void drawCellLook(Surface& s, Cell cell, bool pressed) {
    const int left = cellLeft(cell.column), top = cellTop(cell.row);
    s.box(left, top, left + 84, top + 84, 0, pressed ? Grey : DarkGrey, Fill::hollow());
    s.box(left + 2, top + 2, left + 82, top + 82, 0, pressed ? DarkGrey : DimGrey, Fill::hollow());
}

void drawLabel(Surface& s, Cell cell, const char* text) {
    s.setFont(12);
    s.setForeground(Grey);
    s.setBackground(DimGrey);
    const TextSize size = s.textSize(text);
    const int x = 135 + 90 * cell.column - size.width / 2;
    const int y = cell.column >= 5 ? 246 + 88 * (cell.row - 1) + (90 - size.height) / 2 : 156 + (90 - size.height) / 2;
    s.setPosition(x, y);
    s.print(text);
}

void drawDigit(Surface& s, Cell cell, char digit) {
    s.setFont(25);
    s.setForeground(Grey);
    s.setBackground(DimGrey);
    const TextSize zero = s.textSize("0");
    s.setPosition(92 + 90 * cell.column + (90 - zero.width) / 2, 247 + 90 * (cell.row - 1) + (90 - zero.height) / 2);
    s.print(std::string(1, digit));
}

void drawDisplayBox(Surface& s) { s.box(185, 160, 359, 244, 0, LightGrey, Fill::solid(DarkGrey)); }

void drawStartLabel(App& app, const ListEntry& entry) {
    drawCellBox(app.surface, {0, 0});
    drawLabel(app.surface, {0, 0}, OperationTags[entry.nextRunEncrypts() ? 0 : 1]);
}

// A file removed or renamed by another program while the editor is open:
// back to the list, which reads the folder again, with "File not found".
std::optional<Next> leaveIfFileVanished(App& app) {
    const ListEntry* entry = app.files.selected();
    if (!entry) return Next::ShowFileList;
    const bool there = app.dataFile && app.dataFile->isOpen() ? app.dataFile->isStillNamed(entry->name)
                                                              : lookupEntry(entry->name).has_value();
    if (there) return std::nullopt;
    closeDataFile(app);
    app.key->clear();
    app.files.scanArmed = true;
    app.surface.setFont(8);
    app.shell.messageText = "File not found";
    return showMessage(app).value_or(Next::ShowFileList);
}

}  // namespace

int editorCellCentreX(int column) { return cellLeft(column) + 42; }
int editorCellCentreY(int row) { return cellTop(row) + 42; }

void KeyEditor::drawShowHideLabel(App& app) {
    drawCellBox(app.surface, {4, 0});
    drawLabel(app.surface, {4, 0}, displayShown ? "HIDE" : "SHOW");
}

// The position, right-aligned so that it ends at x 347, in the colour of
// its bit. A position of 0 is written as "0", not left blank, so that the
// state of bit 0 shows as well.
void KeyEditor::drawDisplay(App& app) {
    Surface& s = app.surface;
    s.setFont(25);
    s.setBackground(DarkGrey);
    const int y = 157 + (90 - s.textSize("0").height) / 2;
    // Cleared from just inside the display's border: a seven-digit position
    // reaches left of x 198 and would leave a remnant there.
    s.setForeground(DarkGrey);
    s.setPosition(186, y);
    s.print(std::string(16, ' '));
    std::string text = position == 0 ? std::string("0") : formatMask(position, "# ### ###");
    text += ' ';
    s.setForeground(app.key->bit(position) ? LightGrey : DimGrey);
    s.setPosition(347 - s.textSize(text).width, y);
    s.print(text);
    drawnPosition_ = position;
    drawnCount_ = app.key->bitsOn();
    displayStale_ = false;
}

void KeyEditor::drawBitsOnLine(App& app) {
    Surface& s = app.surface;
    const uint32_t count = app.key->bitsOn();
    s.setFont(8);
    s.setForeground(Silver);
    s.setBackground(Grey);
    s.setPosition(StatusX, BitsOnY);
    s.print(withBlanks(count > 0 ? "Bits on: " + std::to_string(count) : std::string(), BlanksAfterBitsOn));
    shownCount_ = count;
}

// The pad order is drawn anew at every opening: for i = 1..9 the digit at i
// changes place with the one at a random j in i..10 (1-based).
void KeyEditor::shufflePad(App& app) {
    padOrder = "0123456789";
    for (int i = 1; i <= 9; ++i) {
        const int j = app.random.between(i, 10);
        std::swap(padOrder[i - 1], padOrder[j - 1]);
    }
}

// Everything that depends on the file and its mark: the start button's
// label, the name line, both status lines (status line 1 carries a problem
// of the last run, if any), and an empty key at position 0.
void KeyEditor::showForEntry(App& app, const std::string& problem) {
    const ListEntry& entry = *app.files.selected();
    const int mark = entry.nextRunEncrypts() ? 0 : 1;
    Surface& s = app.surface;
    drawStartLabel(app, entry);

    s.setFont(8);
    s.setForeground(entry.encrypted ? Cream : Black);
    s.setBackground(Grey);
    s.setPosition(25, 90);
    s.print(withBlanks(displayName(entry.name), 200));

    app.key->clear();
    position = 0;
    displayStale_ = true;
    drawBitsOnLine(app);

    // A run cut short is said first: only its own key brings the file back.
    const char* unfinished = entry.unfinished == UnfinishedRun::None ? ""
                             : mark == 0                             ? "Unfinished encryption: the same key finishes it"
                                         : "Unfinished decryption: the same key finishes it";
    app.shell.statusLines[0] = withBlanks(problem.empty() ? unfinished : problem, 300);
    // The size is written as the mask gives it, leading blanks included.
    app.shell.statusLines[1] =
        withBlanks(std::string(OperationNames[mark]) + " " +
                       formatMask(static_cast<long double>(entry.size), "## ### ### ###") + " bytes",
                   300);
    problemShown_ = !problem.empty();
    s.setFont(8);
    showStatusLines(app);
}

void KeyEditor::build(App& app) {
    Surface& s = app.surface;
    s.box(0, 63, 900, 540, 0, Grey, Fill::lineColour());
    app.window.readKey();  // a key typed before the panel opened is not meant for it
    shufflePad(app);
    displayShown = true;
    held_.reset();
    keyWhileHeld_ = NoKey;
    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < GridColumns; ++column)
            if (isButton(column, row)) drawCellBox(s, {column, row});
    drawDisplayBox(s);
    drawLabel(s, {3, 0}, "RND");
    drawLabel(s, {4, 0}, "HIDE");
    for (int i = 0; i < 9; ++i) drawLabel(s, {5 + i % 3, i / 3}, NavigationLabels[i]);
    for (int i = 0; i < 10; ++i) drawDigit(s, {i % 5, 1 + i / 5}, padOrder[i]);
    app.shell.pendingKey = NoKey;
    showForEntry(app, "");
}

// The panel is left: the key goes with it (it would be cleared at the next
// opening anyway, so nothing is gained by keeping it in memory).
Next KeyEditor::leave(App& app, Next next) {
    // A button still held when the panel goes (the window's end) gets its
    // normal look back.
    if (held_) drawCellLook(app.surface, *std::exchange(held_, std::nullopt), false);
    keyWhileHeld_ = NoKey;
    app.key->clear();
    closeDataFile(app);
    app.surface.setFont(8);
    app.surface.setForeground(Black);
    app.surface.setBackground(Grey);
    return next;
}

std::optional<Next> KeyEditor::startRun(App& app) {
    if (app.key->bitsOn() == 0) {
        app.surface.setFont(8);
        flashStatusLine(app, 0, "Empty key", 50);
        return std::nullopt;
    }
    RunReport report;
    {
        CloseHeldDuringRun held(app);
        report = transformFile(app);
    }
    if (report.leave) return report.leave;
    showForEntry(app, report.problem);
    return std::nullopt;
}

// A released button does what its key would, or its own action.
std::optional<Next> KeyEditor::buttonAction(App& app, Cell cell) {
    if (cell.column >= 5) return applyKey(app, EditorKeyCodes[3 * cell.row + (cell.column - 5)]);
    if (cell.row > 0) return applyKey(app, Key::character(padOrder[5 * (cell.row - 1) + cell.column]));
    switch (cell.column) {
    case 0: return startRun(app);
    case 3: position = static_cast<int32_t>(std::floor(app.random.next() * KeyBitCount)); break;
    case 4:
        displayShown = !displayShown;
        drawShowHideLabel(app);
        if (displayShown) displayStale_ = true;
        else drawDisplayBox(app.surface);
        break;
    default: break;
    }
    return std::nullopt;
}

void KeyEditor::press(App& app, MousePosition at) {
    if (insideDisplay(at)) {
        applyKey(app, EnterKey);
        return;
    }
    held_ = buttonAt(at);
    if (held_) drawCellLook(app.surface, *held_, true);
}

std::optional<Next> KeyEditor::followHeldButton(App& app, const InputEvent& event) {
    if (event.is(InputKind::Key)) {
        keyWhileHeld_ = event.key;
        return std::nullopt;
    }
    // The pointer is looked at first: a release off the button is no release
    // on it. A new press means the button went up in between.
    const bool off = !insideReleaseArea(event.at, *held_);
    const bool up = event.is(InputKind::LeftRelease) || event.is(InputKind::LeftPress);
    if (!off && !up) return std::nullopt;
    const Cell cell = *std::exchange(held_, std::nullopt);
    drawCellLook(app.surface, cell, false);
    if (!off) {
        if (auto next = buttonAction(app, cell)) return next;
    }
    if (const Key key = std::exchange(keyWhileHeld_, NoKey); !key.none()) {
        if (auto next = applyKey(app, key)) return next;
    }
    if (event.is(InputKind::LeftPress) && !inBarBand(event.at.y)) press(app, event.at);
    return std::nullopt;
}

std::optional<Next> KeyEditor::applyKey(App& app, Key key) {
    if (key == EscapeKey) return Next::CleanDownWindow;
    if (key == EnterKey) {
        app.key->toggle(position);
    } else if (key == DeleteKey) {
        app.key->clear();
        position = 0;
    } else {
        position = applyKeyToPosition(key, position, *app.key);
    }
    return std::nullopt;
}

void KeyEditor::redrawChanges(App& app) {
    const int64_t count = app.key->bitsOn();
    if (displayShown && (displayStale_ || position != drawnPosition_ || count != drawnCount_)) drawDisplay(app);
    if (count != shownCount_) {
        // Editing a new key ends the notice of the last run's problem, which
        // the "Bits on:" line would otherwise overwrite in part.
        if (problemShown_) {
            problemShown_ = false;
            app.shell.statusLines[0] = withBlanks("", 300);
            app.surface.setFont(8);
            showStatusLines(app);
        }
        drawBitsOnLine(app);
    }
}

std::optional<Next> KeyEditor::enter(App& app) {
    const ListEntry* entry = app.files.selected();
    if (!entry) return Next::ShowFileList;
    if (entry->isFolder) {
        app.surface.setFont(8);
        flashStatusLine(app, 1, "Folder", 100);
        return Next::ShowFileList;
    }
    // The file is opened once, for writing and exclusively, when the editor
    // starts, and the run works on that same open file.
    if (auto next = openSelectedFile(app, OpenPurpose::Write)) return leave(app, *next);
    app.heldForRun = entry->name;
    build(app);
    if (auto next = leaveIfFileVanished(app)) return leave(app, *next);
    redrawChanges(app);
    return std::nullopt;
}

// Every event is handled as it comes, so that no digit is lost however fast
// it is typed: a lost digit would build a key the user cannot repeat.
std::optional<Next> KeyEditor::on(App& app, const InputEvent& event) {
    std::optional<Next> next;
    if (held_) {
        next = followHeldButton(app, event);
    } else if (auto gone = leaveIfFileVanished(app)) {
        return gone;
    } else if (event.is(InputKind::LeftPress)) {
        // A press in the bar was the tool bar's.
        if (!inBarBand(event.at.y)) press(app, event.at);
    } else if (event.is(InputKind::Key)) {
        next = applyKey(app, event.key);
    }
    if (next) return next;
    redrawChanges(app);
    return std::nullopt;
}

PressRoute KeyEditor::routePress(MousePosition at) const {
    if (!inBarBand(at.y)) return PressRoute::Panel;
    return placeOf(Icon::Lock).click.contains(at.x) ? PressRoute::Dropped : PressRoute::ToolBar;
}

}  // namespace vuzad
