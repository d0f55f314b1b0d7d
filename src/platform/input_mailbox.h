#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/input_event.h"
#include "platform/key.h"

namespace vuzad {

// The input that crosses from the window's own thread to the program's: the
// window's thread puts what the system reports, the program's thread takes
// it as events or reads its state. It is the whole cross-thread half of a
// window's input, shared by every window kind, and calls nothing of the
// system.
//
// What it keeps is state rather than a queue, as the program expects of its
// window: one key waits at a time (a key typed while one waits replaces it),
// a left press waits until it is taken, the right button is held or not, the
// pointer is where it was last seen.
class InputMailbox {
public:
    // ---- From the window's thread. None of these wake the program's thread
    // by itself: the window calls noteInput once the input is stored.
    void putKey(Key key);
    void setAsyncKey(AsyncKey key, bool down);
    void leftDown();
    void leftUp();
    void rightDown();
    void rightUp();
    // Returns true when the pointer moved.
    bool setPointer(int x, int y);
    // A close asked of the window: refused while a run holds closing back
    // (and then noted for the program), otherwise the window is gone.
    // Returns true when the window is gone.
    bool askToClose();
    // A close refused by the window itself (a session end it asked to wait).
    void refuseClose();
    // Ends the wait of the program's thread (or its next one).
    void noteInput();

    // ---- Either thread.
    void markGone();
    bool gone() const;
    void holdClose(bool held);
    bool closeHeld() const;
    int buttons() const;
    MousePosition pointer() const;

    // ---- From the program's thread.
    // The next event: the input that is already there at once, else waits
    // up to timeoutMs for some; Timeout when none came. Input noted since the
    // last wait ends the wait at once.
    InputEvent next(int timeoutMs);
    // The next event if one is there now, without waiting.
    std::optional<InputEvent> take();
    Key takeKey();
    void setButtons(int state);
    bool keyDownOrPressed(AsyncKey key);
    bool takeRefusedClose();
    // Takes a waiting left press when the pointer is where `wanted` says.
    bool takeLeftPressIf(const std::function<bool(MousePosition)>& wanted);

private:
    std::optional<InputEvent> takeLocked();

    mutable std::mutex lock_;
    std::condition_variable arrived_;
    uint64_t noted_ = 0;  // input noted by the window's thread
    uint64_t seen_ = 0;   // as far as the program's thread has waited

    Key key_;
    int buttons_ = NoButton;
    bool leftHeld_ = false;
    bool leftTold_ = false;   // the program took the press and awaits its release
    bool rightTold_ = false;  // the program was told the right button is held
    MousePosition pointer_{-10000, -10000};
    MousePosition pointerTold_{-10000, -10000};
    bool gone_ = false;
    bool closeHeld_ = false;
    bool closeRefused_ = false;
    std::array<uint8_t, static_cast<size_t>(AsyncKey::Count)> keyState_{};
};

}  // namespace vuzad
