#pragma once
#include <cstdint>

#include "platform/key.h"

namespace vuzad {

struct MousePosition {
    int x = 0;
    int y = 0;
    constexpr bool operator==(const MousePosition&) const = default;
};

// Keys whose down state the panels read directly ("down now, or pressed since
// the last query").
enum class AsyncKey { Escape, Left, Up, Right, Down, Home, End, PageUp, PageDown, Count };

// The state of the mouse buttons as the window records it: a left press not
// yet taken by the program, or the right button held.
enum MouseButtonState : int { NoButton = 0, LeftPressed = 1, RightHeld = 2 };

// What woke the program: one piece of input, or the end of a wait with none.
enum class InputKind : uint8_t {
    Timeout,    // the wait ran out with nothing new
    Key,        // a key press, in `key`
    LeftPress,  // the left button went down; taking it uses the press up
    LeftRelease,
    RightPress,
    RightRelease,
    PointerMoved,
    Closed,        // the window is gone: the program ends
    CloseRefused,  // a close asked while a run holds closing back
};

// One event as the window hands it out. `at` is the pointer when the event
// was taken, in window coordinates (negative or beyond the window when it is
// outside).
struct InputEvent {
    InputKind kind = InputKind::Timeout;
    Key key;
    MousePosition at;

    constexpr bool is(InputKind k) const { return kind == k; }
};

}  // namespace vuzad
