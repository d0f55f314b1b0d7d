#pragma once
#include <optional>

#include "engine/analysis/random_numbers.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;

// The random icon: makes 50000 numbers in [0, 1), shows the first 24 with a
// bar each and the first 14 as lines in the icon, and puts all of them on
// the clipboard, one per line. It takes no input: the panel stays on the
// screen while the shell rests.
class RandomPanel final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;

    // The generator lives as long as the program: every generation stirs
    // the table the one before left behind.
    RandomNumberTable table;
};

}  // namespace vuzad
