#pragma once
#include <optional>

#include "platform/input_event.h"
#include "ui/next.h"

namespace vuzad {

struct App;

// Where the shell sends a left press while a panel is shown.
enum class PressRoute {
    ToolBar,  // the tool bar's click: it may start another function
    Panel,    // the panel's own: only on() sees it
    Dropped,  // the panel's own icon, which would only show the same again
};

// One screen of the program that receives input from the shell's loop. The
// shell owns the only loop: it takes the next event from the window (waiting
// at most wait()), keeps the tool bar's hover mark, sends a left press where
// routePress says, ends the program when the window is gone, and hands the
// event to on(). Whatever a panel needs between events lives in its object.
class Panel {
public:
    virtual ~Panel() = default;

    // Draws the panel and sets it up. A value leaves at once for where it
    // says (a panel that only shows something, or one that cannot open);
    // nothing means the panel now receives events.
    virtual std::optional<Next> enter(App& app) = 0;
    // One event, after the shell's own part. The event's pointer is in
    // app.mouse; a press the tool bar handled without leaving comes here
    // too. A value leaves the panel for where it says.
    virtual std::optional<Next> on(App& app, const InputEvent& event) = 0;
    // The longest wait for the next event before on() gets a Timeout: how
    // long the panel may rest before it looks around by itself (0: at once).
    virtual int wait(const App& app) const;
    virtual PressRoute routePress(MousePosition at) const;
    // False while the panel's own work holds the tool bar still (a count
    // with its progress line): the shell then leaves the hover mark alone.
    virtual bool marksHover() const { return true; }
    // Called whenever the panel is left from its loop, with where control
    // goes; a panel that must tidy up (close its file, forget the key) does
    // it here and may change the destination.
    virtual Next leave(App& app, Next next);
    // Something else drew over the panel's part of the screen: it draws
    // itself in full when it next can.
    virtual void invalidate() {}
};

}  // namespace vuzad
