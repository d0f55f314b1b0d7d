#pragma once
#include <cstdint>

#include "features/viewer/file_page.h"
#include "platform/window_port.h"
#include "ui/next.h"

namespace vuzad {

struct App;

// The contents viewer's state: the open file's page and where the view stands.
struct ViewerState {
    FilePage page;
    ReadEnd lastRead = ReadEnd::Complete;  // how the page on the screen was read
    int cellWidth = 16;              // pixels per cell, measured when the view opens
    int64_t pageOffset = 0;          // index of the byte in the first cell
    int64_t offsetDrawn = 1;         // page offset of the grid as last drawn
    int64_t hoveredIndex = 0;        // index within the page of the byte under the pointer
    int64_t previousHovered = -1;    // the index whose details are shown; -1 forces a refresh
    int64_t detailsOffset = -1;      // the page offset the details were written for
    MousePosition lastPointer{-1, -1};  // the pointer as last evaluated
};

// Opens the selected file and shows its bytes, 42 to a line and 18 lines to
// a page, with the details of the byte under the pointer. Leaves with
// Escape (the file closed, then the clean window), through a tool bar icon
// (that icon's function) or when the window is gone. The file is closed and
// the page released on every way out, since nothing else reads them.
Next showContents(App& app);

}  // namespace vuzad
