/*
 * Default panel behaviour: the rest wait, tool bar band presses routed to the tool bar, and
 * leave() keeping its destination.
 */
#include "ui/panel.h"

#include "platform/window_port.h"
#include "ui/tool_bar_icons.h"

namespace vuzad {

int Panel::wait(const App&) const { return RestWaitMs; }

PressRoute Panel::routePress(MousePosition at) const {
    return inBarBand(at.y) ? PressRoute::ToolBar : PressRoute::Panel;
}

Next Panel::leave(App&, Next next) { return next; }

}  // namespace vuzad
