#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "platform/clock.h"
#include "platform/sdl_window.h"
#include "ui/app.h"
#include "ui/fonts.h"
#include "ui/surface.h"
#include "ui/tool_bar_icons.h"

int main() {
    try {
        vuzad::FontLibrary fonts(vuzad::openSystemFonts());
        vuzad::Surface surface(&fonts);
        vuzad::SdlWindow window(surface, vuzad::WindowDragArea);
        vuzad::SystemClock clock;
        std::atomic<bool> logicDone{false};
        // The window and its event pump stay on this thread; the program runs on its own.
        std::thread logic([&] {
            {
                vuzad::App app(window, clock, surface);
                vuzad::runProgram(app);
            }
            logicDone.store(true);
            window.wake();
        });
        window.runEventLoop(logicDone);
        logic.join();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vuzad: %s\n", e.what());
        return 1;
    }
}
