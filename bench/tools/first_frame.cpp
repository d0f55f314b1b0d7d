// Starts a program and reports how long after the exec its first frame was
// on the screen: the first moment a window of at least WIDTH x HEIGHT shows
// the colour COLOUR at (X, Y) of its own pixels. The X server says when a
// window appears (a map notice on the root) and when it is drawn on (the
// DAMAGE extension), and the pixel is read back only then, so the watch
// takes no processor time from the start it measures.
//
// Usage: first_frame WIDTH HEIGHT X Y RRGGBB TIMEOUT_MS -- COMMAND [ARGS...]
// Prints the milliseconds from the fork to the first frame, or fails (exit
// 1) when the timeout passes first. The started program is killed at the end.
#include <signal.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/select.h>
#include <sys/wait.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Watch {
    Display* display;
    int width, height, x, y;
    unsigned long colour;
    std::set<Window> watched;

    // Whether the window is big enough and shows the colour at the point.
    // A window that is gone again answers with an error, which is ignored.
    bool showsFrame(Window w) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, w, &attributes)) return false;
        if (attributes.map_state != IsViewable || attributes.width < width || attributes.height < height) return false;
        XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel == colour;
    }

    void watch(Window w) {
        if (!watched.insert(w).second) return;
        XDamageCreate(display, w, XDamageReportNonEmpty);
    }
};

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9 || std::strcmp(argv[7], "--") != 0) {
        std::fprintf(stderr, "usage: first_frame WIDTH HEIGHT X Y RRGGBB TIMEOUT_MS -- COMMAND [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(&ignoreErrors);
    Watch watch{display,
                std::atoi(argv[1]),
                std::atoi(argv[2]),
                std::atoi(argv[3]),
                std::atoi(argv[4]),
                std::strtoul(argv[5], nullptr, 16),
                {}};
    const double timeoutMs = std::atof(argv[6]);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[8], argv + 8);
        _exit(127);
    }
    double shown = -1;
    const int connection = ConnectionNumber(display);
    while (shown < 0 && msSince(t0) < timeoutMs) {
        while (shown < 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Window candidate = 0;
            if (event.type == MapNotify) {
                // A window manager's frame or the window itself: both are
                // watched, and so are the frame's children.
                candidate = event.xmap.window;
                watch.watch(candidate);
                Window parent = 0, unusedRoot = 0, *children = nullptr;
                unsigned count = 0;
                if (XQueryTree(display, candidate, &unusedRoot, &parent, &children, &count)) {
                    for (unsigned i = 0; i < count; ++i) watch.watch(children[i]);
                    if (children) XFree(children);
                }
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
                candidate = notice.drawable;
                XDamageSubtract(display, notice.damage, None, None);
            }
            if (candidate && watch.showsFrame(candidate)) shown = msSince(t0);
        }
        if (shown >= 0) break;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(connection, &ready);
        timeval pause{0, 5000};
        select(connection + 1, &ready, nullptr, nullptr, &pause);
    }
    kill(child, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    XCloseDisplay(display);
    if (shown < 0) {
        std::fprintf(stderr, "first_frame: no frame within %.0f ms\n", timeoutMs);
        return 1;
    }
    std::printf("%.1f\n", shown);
    return 0;
}
