#pragma once
#include <cstdint>
#include <optional>

#include "features/viewer/file_page.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;

// The contents viewer: opens the selected file and shows its bytes, 42 to a
// line and 18 lines to a page, with the details of the byte under the
// pointer. Keys and the right button move the page. Leaves with Escape (the
// file closed, then the clean window), through a tool bar icon (that icon's
// function) or when the window is gone. The file is closed and the page
// released on every way out, since nothing else reads them.
class Viewer final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // A view with nothing left to draw rests until input comes; one that
    // owes the grid or the details draws them at once.
    int wait(const App& app) const override;
    // A press on the Sheet/Folder icon, at any height, would only load the
    // same file again; the rest of the bar is the tool bar's, and a press on
    // the grid is the view's own and changes nothing.
    PressRoute routePress(MousePosition at) const override;
    Next leave(App& app, Next next) override;

    FilePage page;
    ReadEnd lastRead = ReadEnd::Complete;  // how the page on the screen was read
    int cellWidth = 16;                    // pixels per cell, measured when the view opens
    int64_t pageOffset = 0;                // index of the byte in the first cell
    int64_t offsetDrawn = 1;               // page offset of the grid as last drawn
    int64_t hoveredIndex = 0;              // index within the page of the byte under the pointer
    int64_t previousHovered = -1;          // the index whose details are shown; -1 forces a refresh
    int64_t detailsOffset = -1;            // the page offset the details were written for
    MousePosition lastPointer{-1, -1};     // the pointer as last evaluated

private:
    void openView(App& app);
    // Draws the grid when the page moved and no button holds it back.
    bool gridDue() const { return pageOffset != offsetDrawn && !rightHeld_; }

    // The right button is down: the page follows the pointer's height, and
    // a page moved by keys is drawn only once it is released.
    bool rightHeld_ = false;
};

}  // namespace vuzad
