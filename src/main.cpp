#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "app/app.h"
#include "app/surface/fonts.h"
#include "app/surface/surface.h"
#include "app/tool_bar_icons.h"
#include "platform/clock.h"
#include "platform/sdl_window.h"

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
