#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/key.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;

// The cells of the 8 x 3 grid: cell (c, r) is the box (95 + 90c, 160 + 90r)
// to (179 + 90c, 244 + 90r). Its centre, where a click surely hits it:
int editorCellCentreX(int column);
int editorCellCentreY(int row);

// The key editor for the selected file (the Lock icon, or Enter in the
// list). The file is opened for writing when the panel is entered, so that a
// file held elsewhere is refused at once, and that open file is the one the
// run works on. A file that vanishes while the panel is open takes the panel
// back to the list with "File not found". The panel is left by Escape, a
// tool-bar icon, or the window's end; the key and the file go with it. The
// key words themselves are app.key.
class KeyEditor final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // The Lock icon would only open this same panel again.
    PressRoute routePress(MousePosition at) const override;
    Next leave(App& app, Next next) override;

    std::string padOrder = "0123456789";  // the digits of cells (0..4,1) then (0..4,2)
    int32_t position = 0;                 // the current position, 0..4063231
    bool displayShown = true;             // "HIDE" in cell (4,0) while shown, "SHOW" while hidden

    // A cell of the grid by column and row.
    struct Cell {
        int column;
        int row;
    };

private:
    void build(App& app);
    void showForEntry(App& app, const std::string& problem);
    void shufflePad(App& app);
    // A left press below the tool bar: the display toggles at once; a button
    // is held until its release.
    void press(App& app, MousePosition at);
    // The pointer or the button moved while a button is held: a pointer off
    // the button cancels the press, a release does the button's work.
    std::optional<Next> followHeldButton(App& app, const InputEvent& event);
    std::optional<Next> buttonAction(App& app, Cell cell);
    std::optional<Next> startRun(App& app);
    std::optional<Next> applyKey(App& app, Key key);
    void redrawChanges(App& app);
    void drawDisplay(App& app);
    void drawBitsOnLine(App& app);
    void drawShowHideLabel(App& app);

    int32_t drawnPosition_ = -1;  // the position the display last showed
    int64_t drawnCount_ = -1;     // the bits-on count the display last showed
    int64_t shownCount_ = -1;     // the bits-on count the "Bits on:" line last showed
    bool displayStale_ = true;    // the display shows neither position nor count any more
    bool problemShown_ = false;   // status line 1 carries what went wrong in the last run
    // The button held down since its press, if any, and a key typed meanwhile:
    // the key waits for the release, as the window keeps one key.
    std::optional<Cell> held_;
    Key keyWhileHeld_;
};

}  // namespace vuzad
