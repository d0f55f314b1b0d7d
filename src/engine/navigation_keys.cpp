/*
 * Collects the navigation keys, each one held now or pressed since it was last looked at, into one
 * NavigationKeys value. Every read goes through keyDownOrPressed, so each read counts as a look.
 */
#include "engine/navigation_keys.h"

#include "platform/window_port.h"

namespace vuzad {

NavigationKeys readNavigationKeys(WindowPort& window) {
    NavigationKeys keys;
    keys.up = window.keyDownOrPressed(AsyncKey::Up);
    keys.down = window.keyDownOrPressed(AsyncKey::Down);
    keys.left = window.keyDownOrPressed(AsyncKey::Left);
    keys.right = window.keyDownOrPressed(AsyncKey::Right);
    keys.home = window.keyDownOrPressed(AsyncKey::Home);
    keys.end = window.keyDownOrPressed(AsyncKey::End);
    keys.pageUp = window.keyDownOrPressed(AsyncKey::PageUp);
    keys.pageDown = window.keyDownOrPressed(AsyncKey::PageDown);
    return keys;
}

void forgetEarlierKeyPresses(WindowPort& window) {
    // Every key is read and the answers dropped, only so that each earlier press counts as looked
    // at.
    for (int k = 0; k < static_cast<int>(AsyncKey::Count); ++k) window.keyDownOrPressed(static_cast<AsyncKey>(k));
}

}  // namespace vuzad
