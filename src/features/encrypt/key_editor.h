#pragma once
#include <cstdint>
#include <string>

#include "ui/next.h"

namespace vuzad {

struct App;

// The key editor's panel state; the key words themselves are app.key.
struct KeyEditorState {
    std::string padOrder = "0123456789";   // the digits of cells (0..4,1) then (0..4,2)
    int32_t position = 0;                  // the current position, 0..4063231
    int32_t drawnPosition = -1;            // the position the display last showed
    int64_t drawnCount = -1;               // the bits-on count the display last showed
    int64_t shownCount = -1;               // the bits-on count the "Bits on:" line last showed
    bool displayShown = true;              // "HIDE" in cell (4,0) while shown, "SHOW" while hidden
    bool problemShown = false;             // status line 1 carries what went wrong in the last run
};

// The cells of the 8 x 3 grid: cell (c, r) is the box (95 + 90c, 160 + 90r)
// to (179 + 90c, 244 + 90r). Its centre, where a click surely hits it:
int editorCellCentreX(int column);
int editorCellCentreY(int row);

// The key editor for the selected file (the Lock icon, or Enter in the
// list). The file is opened for writing before the panel is shown, so that
// a file held elsewhere is refused at once, and that open file is the one
// the run works on. A file that vanishes while the panel is open takes the
// panel back to the list with "File not found". Returns where control goes
// when the panel is left: Escape, a tool-bar icon, or the window gone; the
// file is closed then.
Next keyEditor(App& app);

}  // namespace vuzad
