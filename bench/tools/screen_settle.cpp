// Runs a command (an xdotool click, say), watches a rectangle of the X
// screen for a while and reports how long after the command's start it last
// changed: the time a user waits for the window to show what the click asked
// for. The X server itself says when the window under the rectangle is drawn
// on (the DAMAGE extension), so the watch costs no processor time while the
// program works: reading the screen back in a loop would take a core of the
// two from the very work being timed. The watch is long and fixed, so a
// silent spell in the middle of a slow answer is not taken for its end.
//
// Usage: screen_settle X Y WIDTH HEIGHT WATCH_MS -- COMMAND [ARGS...]
// Prints the milliseconds from the command's start to the last change and
// to the first, or "0 0" when nothing changed.
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <sys/wait.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The innermost window that shows the given point of the screen: the
// program's own, also when a window manager framed it.
Window windowAt(Display* display, Window root, int x, int y) {
    Window at = root, child = 0;
    int cx = 0, cy = 0;
    while (XTranslateCoordinates(display, root, at, x, y, &cx, &cy, &child) && child != 0) at = child;
    return at;
}

struct Rect {
    int x, y, w, h;
    bool meets(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || std::strcmp(argv[6], "--") != 0) {
        std::fprintf(stderr, "usage: screen_settle X Y WIDTH HEIGHT WATCH_MS -- COMMAND [ARGS...]\n");
        return 2;
    }
    const Rect watched{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const double watchMs = std::atof(argv[5]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_settle: no X display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "screen_settle: the X server has no DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Window target = windowAt(display, root, watched.x + watched.w / 2, watched.y + watched.h / 2);
    // Damage rectangles are relative to the window; the watch is in screen terms.
    int originX = 0, originY = 0;
    Window unused = 0;
    XTranslateCoordinates(display, target, root, 0, 0, &originX, &originY, &unused);
    const Damage damage = XDamageCreate(display, target, XDamageReportRawRectangles);
    XSync(display, False);

    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    // The screen is watched from the command's start: the command may take
    // longer than the program takes to answer it.
    bool running = child > 0;
    double firstChange = 0, lastChange = 0;
    const int connection = ConnectionNumber(display);
    while (running || msSince(t0) < watchMs) {
        int status = 0;
        if (running && waitpid(child, &status, WNOHANG) == child) running = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify) continue;
            const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
            const Rect drawn{originX + notice.area.x, originY + notice.area.y, notice.area.width, notice.area.height};
            if (!drawn.meets(watched)) continue;
            lastChange = msSince(t0);
            if (firstChange == 0) firstChange = lastChange;
        }
        // Wait for the next notice; wake now and then to see whether the
        // command has ended and whether the watch is over.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(connection, &ready);
        timeval pause{0, running ? 1000 : 5000};
        select(connection + 1, &ready, nullptr, nullptr, &pause);
    }
    XDamageDestroy(display, damage);
    std::printf("%.1f %.1f\n", lastChange, firstChange);
    XCloseDisplay(display);
    return 0;
}
