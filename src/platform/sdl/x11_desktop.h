#pragma once

struct SDL_Window;
union SDL_Event;

namespace vuzad {

// What the X desktop says about, and is told about, the program's SDL
// window. Each does nothing (or answers "unknown") where SDL runs on
// something other than X11.

// The desktop's font density (the Xft.dpi resource of the X resource
// database, as xrdb sets it), or 0 when none is set.
double desktopFontDpi(SDL_Window* window);

// Asks the window manager for no decorations of its own (_MOTIF_WM_HINTS)
// and to treat the window as a normal program's (_NET_WM_WINDOW_TYPE_NORMAL,
// so it is listed in task bars and window switchers). Called before the
// window is first shown, when window managers read both.
void askForPlainWindow(SDL_Window* window);

// Where on the screen the pointer was when the X server sent the event
// behind a window-manager event of SDL (SDL_SYSWMEVENT, once asked for):
// true for a pointer motion or a button release, with the position it
// carried. Unlike a look at the pointer now, this is the event's own
// position, also when the loop reads it late.
bool pointerOnScreenAt(const SDL_Event& event, int& x, int& y);

}  // namespace vuzad
