#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;

// The list view of the current folder: draws the page and follows the
// folder as it changes; keys move the selection, a press on a name selects
// it (and opens a folder), the right button held scrolls.
class ListView final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // A list left on the screen sleeps until input comes, looking at the
    // folder twice a second meanwhile, so files made or deleted by others
    // show soon without the list waking the machine all the time. A pass
    // that drew something or moved the selection is followed by another at
    // once, since what it changed may take one more pass to show.
    int wait(const App& app) const override;
    PressRoute routePress(MousePosition at) const override;
    void invalidate() override { pageDrawn_ = -1; }
    // topEntry of the page the content area holds in full, -1 when none.
    int64_t pageDrawn() const { return pageDrawn_; }

    uint32_t barIndex = UINT32_MAX;  // selectedIndex for which the bar was last drawn
    int64_t countShown = -1;         // entry count for which the count line was built
    int scrollY = -1;                // pointer y last used for right-button scrolling
    // The last path the current folder was known by, so that the view can
    // find its way back up when the folder is removed while it is shown.
    std::string knownFolder;

private:
    // The view's own look at the folder and the page after an event (or
    // none, when it opens): draws what changed.
    std::optional<Next> pass(App& app, const InputEvent* event);

    void drawPage(App& app);
    void scrollByRightButton(App& app);

    // topEntry of the page the content area holds in full, -1 when
    // something else was drawn there since.
    int64_t pageDrawn_ = -1;
    bool rightHeld_ = false;
    bool quiet_ = true;  // the last pass changed nothing on the screen
};

// Opens the selected folder (Enter, Right arrow, a click on its name, or the
// Sheet/Folder icon), or shows "Empty folder" and stays when it has nothing
// to list.
Next openSelectedFolder(App& app);

// Makes the entry under the cursor the selected one: selectedIndex,
// selectedSize and the Sheet/Folder icon follow the page position.
void selectCursorEntry(App& app);
// When the current folder no longer exists, moves to the nearest folder
// above it that does, lists it with the cursor on the way back down, and says
// so on the status line. Returns false when even that is impossible.
bool moveToNearestExistingFolder(App& app);

}  // namespace vuzad
