#pragma once
#include "engine/analysis/random_numbers.h"
#include "ui/next.h"

namespace vuzad {

struct App;

// The random-number tool's generator lives as long as the program: every
// generation stirs the table the one before left behind.
struct RandomPanelState {
    RandomNumberTable table;
};

// The random icon: makes 50000 numbers in [0, 1), shows the first 24 with a
// bar each and the first 14 as lines in the icon, and puts all of them on
// the clipboard, one per line.
Next generateRandomNumbers(App& app);

}  // namespace vuzad
