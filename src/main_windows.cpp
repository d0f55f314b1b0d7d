// The Windows program: the same program as main.cpp, wired to the Win32
// window, the GDI font source and the Windows files.
#include <windows.h>

#include <exception>

#include "platform/utf16_names.h"
#include "platform/win32/code_page.h"
#include "platform/win32/win32_window.h"
#include "shell/run_in_window.h"
#include "ui/fonts.h"
#include "ui/surface.h"
#include "ui/tool_bar_icons.h"

int main() {
    try {
        // The system's ANSI code page, where it is a single-byte one, shows
        // bytes as characters and converts typed keys; 1252 otherwise.
        if (auto table = vuzad::activeCodePageTable()) vuzad::useCodePage(*table);
        vuzad::FontLibrary fonts(vuzad::openSystemFonts());
        vuzad::Surface surface(&fonts);
        vuzad::Win32Window window(surface, vuzad::WindowDragArea);
        vuzad::runBesideWindow(window, surface);
        return 0;
    } catch (const std::exception& e) {
        // A program without a console says why it could not start in a box.
        const std::u16string text = vuzad::utf16FromUtf8(std::string("Vuzad could not start: ") + e.what());
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"Vuzad", MB_OK | MB_ICONERROR);
        return 1;
    }
}
