#pragma once

namespace vuzad {

class WindowPort;

// The navigation keys that are down now or were pressed since they were last
// looked at, as the panels that scroll with held keys read them.
struct NavigationKeys {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool home = false;
    bool end = false;
    bool pageUp = false;
    bool pageDown = false;
};

NavigationKeys readNavigationKeys(WindowPort& window);

// Keys pressed before a panel opened (an Escape that cleaned the window, an
// End in the list) would otherwise still read as "pressed since the last
// look" in the panel; it calls this when it opens.
void forgetEarlierKeyPresses(WindowPort& window);

}  // namespace vuzad
