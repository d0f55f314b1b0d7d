#pragma once
#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "ui/app.h"
#include "ui/surface.h"

namespace vuzad {

// Runs the program on a thread of its own while the window (SDL's or
// Win32's) pumps its events on the calling thread, and returns once the
// program has ended and the window has closed.
template <class Window>
void runBesideWindow(Window& window, Surface& surface) {
    SystemClock clock;
    std::atomic<bool> logicDone{false};
    std::thread logic([&] {
        {
            App app(window, clock, surface);
            runProgram(app);
        }
        logicDone.store(true);
        window.wake();
    });
    window.runEventLoop(logicDone);
    logic.join();
}

}  // namespace vuzad
