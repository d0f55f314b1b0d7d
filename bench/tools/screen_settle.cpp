// Runs a command (an xdotool click, say), watches a rectangle of the X
// screen for a while and reports how long after the command's start it last
// changed: the time a user waits for the window to show what the click asked
// for. Reading the screen itself, rather than asking the program, counts
// everything up to the pixels. The watch is long and fixed, so a silent
// spell in the middle of a slow answer is not taken for its end.
//
// Usage: screen_settle X Y WIDTH HEIGHT WATCH_MS -- COMMAND [ARGS...]
// Prints the milliseconds from the command's start to the last change and
// to the first, or "0 0" when nothing changed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

uint64_t hashOf(const XImage* image) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image->data) + size_t(y) * image->bytes_per_line;
        for (int x = 0; x < image->width * image->bits_per_pixel / 8; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || std::strcmp(argv[6], "--") != 0) {
        std::fprintf(stderr, "usage: screen_settle X Y WIDTH HEIGHT WATCH_MS -- COMMAND [ARGS...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const double watchMs = std::atof(argv[5]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_settle: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    auto grab = [&] {
        XImage* image = XGetImage(display, root, x, y, w, h, AllPlanes, ZPixmap);
        const uint64_t hash = image ? hashOf(image) : 0;
        if (image) XDestroyImage(image);
        return hash;
    };
    uint64_t last = grab();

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
    while (running || msSince(t0) < watchMs) {
        int status = 0;
        if (running && waitpid(child, &status, WNOHANG) == child) running = false;
        // A short pause between looks leaves the cores to the program.
        usleep(500);
        const uint64_t now = grab();
        if (now != last) {
            last = now;
            lastChange = msSince(t0);
            if (firstChange == 0) firstChange = lastChange;
        }
    }
    std::printf("%.1f %.1f\n", lastChange, firstChange);
    XCloseDisplay(display);
    return 0;
}
