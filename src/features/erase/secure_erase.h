#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/analysis/erase_file.h"
#include "ui/colour.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;
class DataFile;
class SharedRandom;

// The Trash icon, or Delete in the list: asks for confirmation on its own
// panel, then overwrites the selected file ten times with random bytes,
// gives it a random creation date and deletes it. Folders are never erased;
// symbolic links and anything but a regular file are refused. The file is
// held open while the panel asks; leaving the panel closes it and changes
// nothing.
class EraseConfirmation final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // A press on the trash can confirms; one in the tool bar's trash-can
    // column (in the bar or below it) would only ask again and is dropped;
    // any other goes to the tool bar, which closes the file even for a press
    // below the bar (the confirmation opens it again).
    PressRoute routePress(MousePosition at) const override;
    Next leave(App& app, Next next) override;

private:
    // The trash can and status line 2 follow the pointer.
    void followPointer(App& app);
    // Confirmed: the erase runs to its end and its result is shown.
    Next erase(App& app);

    std::string name_;  // the selected name, copied: the list may be rebuilt before the deletion
    // The pointer position (x * y) the panel last drew for. The tool bar's
    // hover marking stores its own product for every pointer position below
    // the bar, so the panel keeps its own.
    std::optional<int64_t> handled_;
};

// The confirmation panel's trash can, drawn in DimGrey, or in DarkGrey while
// the pointer is on it.
void eraseConfirmIcon(App& app, Colour colour);

}  // namespace vuzad
