// The Windows program: the same program as main.cpp, wired to the Win32
// window, the GDI font source and the Windows files.
#include <windows.h>

#include <atomic>
#include <exception>
#include <thread>

#include "platform/clock.h"
#include "platform/utf16_names.h"
#include "platform/win32/win32_window.h"
#include "ui/app.h"
#include "ui/fonts.h"
#include "ui/surface.h"
#include "ui/tool_bar_icons.h"

int main() {
    try {
        vuzad::FontLibrary fonts(vuzad::openSystemFonts());
        vuzad::Surface surface(&fonts);
        vuzad::Win32Window window(surface, vuzad::WindowDragArea);
        vuzad::SystemClock clock;
        std::atomic<bool> logicDone{false};
        // The window and its message pump stay on this thread; the program runs on its own.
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
        // A program without a console says why it could not start in a box.
        const std::u16string text = vuzad::utf16FromUtf8(std::string("Vuzad could not start: ") + e.what());
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"Vuzad", MB_OK | MB_ICONERROR);
        return 1;
    }
}
