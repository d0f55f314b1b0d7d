/*
 * Reaches the X11 display and window behind an SDL window through SDL_GetWindowWMInfo, then reads
 * the Xft.dpi resource, sets window-manager properties, or takes the root-relative pointer
 * position from a raw X event. The two functions that take a window start with x11Of and stop when
 * it gives no display.
 */
#include "platform/sdl/x11_desktop.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cmath>
#include <cstdlib>

namespace vuzad {

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

// Empty (null display) for a null window, a failed query or another video backend; SDL_VERSION
// must fill info.version first, as SDL_GetWindowWMInfo checks it.
X11Window x11Of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

double desktopFontDpi(SDL_Window* window) {
    const X11Window x = x11Of(window);
    if (!x.display) return 0;
    // The database as the server held it when the display was opened.
    const char* resources = XResourceManagerString(x.display);
    if (!resources) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0;
    double dpi = 0;
    char* type = nullptr;
    XrmValue value{};
    // The value points into the database, so it is parsed here, before XrmDestroyDatabase frees
    // it.
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        const double read = std::strtod(value.addr, &end);
        // Text that is no number, infinite, NaN, zero or negative leaves dpi at 0: "96" gives 96,
        // "abc" gives 0.
        if (end != value.addr && std::isfinite(read) && read > 0) dpi = read;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

void askForPlainWindow(SDL_Window* window) {
    const X11Window x = x11Of(window);
    if (!x.display) return;
    // The Motif hints: flags (bit 1: the decorations field counts),
    // functions, decorations (none), input mode, status.
    const long motifHints[5] = {1L << 1, 0, 0, 0, 0};
    const Atom motif = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
    // Xlib takes format-32 property data as an array of long, hence the long array even where long
    // is 64 bits.
    XChangeProperty(x.display, x.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), 5);
    const Atom type = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
    const Atom normal = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(x.display, x.window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&normal), 1);
    XFlush(x.display);
}

bool pointerOnScreenAt(const SDL_Event& event, int& x, int& y) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x11 = event.syswm.msg->msg.x11.event;
    // x_root and y_root are relative to the root window, so the result is a screen position, not
    // one inside the program's window.
    if (x11.type == MotionNotify) {
        x = x11.xmotion.x_root;
        y = x11.xmotion.y_root;
        return true;
    }
    if (x11.type == ButtonRelease) {
        x = x11.xbutton.x_root;
        y = x11.xbutton.y_root;
        return true;
    }
    return false;
}

}  // namespace vuzad
