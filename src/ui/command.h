#pragma once
#include <cstdint>

#include "ui/next.h"

namespace vuzad {

struct App;

// What a key or a tool bar icon asks of the shell beyond showing a panel.
enum class Command : uint8_t {
    GoUp,               // Backspace, Left arrow in the list, the Left arrow icon
    FindNextEncrypted,  // the Grid icon
};

// Where control goes for a command from where the program stands: going up
// from the top folder does nothing, and the search for the next encrypted
// file only shows the list when the list is shorter than a full page.
Next carryOut(App& app, Command command);

}  // namespace vuzad
