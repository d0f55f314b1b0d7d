#pragma once
#include <functional>
#include <string>

#include "platform/input_event.h"
#include "platform/key.h"

namespace vuzad {

// The part of the window that drags it when the left button goes down
// there: from column firstX to the right edge, above row belowY.
struct DragArea {
    int firstX;
    int belowY;
    constexpr bool contains(int x, int y) const { return x >= firstX && y < belowY; }
};

// The longest a loop at rest waits for input before it looks around again.
// Input ends the wait at once, so this only bounds how stale a loop's own
// look at the world may get (a folder's listing, say); one wake-up a second
// costs nothing.
inline constexpr int RestWaitMs = 1000;

// Everything the program reads from and asks of its window. The logic thread
// calls it; the real implementation is filled by the window's own thread.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The next input (or the window's end), at once when some is there,
    // otherwise after waiting up to timeoutMs for it; a Timeout event when
    // none came. Taking a left press uses it up.
    virtual InputEvent nextEvent(int timeoutMs) = 0;

    // The window's input state read directly, beside the events: a key
    // left waiting when a panel opens, the right button already held, the
    // window's end during long work that takes no events, the pointer.
    // The one-key slot, emptied in one exchange; NoKey when it is empty.
    virtual Key readKey() = 0;
    // The pointer in window coordinates, from the global pointer position
    // (negative or beyond the window when outside).
    virtual MousePosition pollMouse() = 0;
    // 0 none, 1 left press not yet consumed, 2 right button held.
    virtual int mouseButtons() const = 0;
    // True once the window has been closed; also set by markGone.
    virtual bool windowGone() const = 0;
    virtual void markGone() = 0;
    // Down now, or pressed since the last query of the same key.
    virtual bool keyDownOrPressed(AsyncKey key) = 0;
    // The picture is finished (a panel has drawn what the user waits for):
    // show it now rather than when the window's pacing of frames would. A
    // window that shows every change at once has nothing to do.
    virtual void presentNow() {}
    virtual void minimize() = 0;
    // While a run writes a file, closing is held back: a close asked of the
    // window (its close button, Alt+F4, the window manager, a session end
    // that asks first) is refused and noted instead of ending the window.
    // A session that ends anyway waits a few seconds for the hold to end.
    virtual void holdClose(bool held) { (void)held; }
    // True once after each close that was refused since the last call.
    virtual bool takeRefusedClose() { return false; }
    // Takes a left press that waits, without taking any other input, when
    // the pointer is where `wanted` says: for the work of a run, which looks
    // only for a press on the Exit icon between its pieces.
    virtual bool takeLeftPressIf(const std::function<bool(MousePosition)>& wanted) = 0;
    virtual void setClipboardText(const std::string& utf8) = 0;
    // False when the last text could not be placed on the clipboard (another
    // program kept it open); a window that places text without fail says true.
    virtual bool clipboardPlaced() { return true; }
};

}  // namespace vuzad
