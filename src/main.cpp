/*
 * Builds the fonts, the drawing surface and the SDL window, then runs the program beside that
 * window; any exception ends it with a message on standard error and exit code 1.
 */
#include <cstdio>
#include <exception>

#include "platform/sdl/sdl_window.h"
#include "shell/run_in_window.h"
#include "ui/fonts.h"
#include "ui/surface.h"
#include "ui/tool_bar_icons.h"

int main() {
    try {
        // Declared first because the surface keeps a pointer to it, so the fonts are destroyed
        // after the surface.
        vuzad::FontLibrary fonts(vuzad::openSystemFonts());
        vuzad::Surface surface(&fonts);
        vuzad::SdlWindow window(surface, vuzad::WindowDragArea);
        vuzad::runBesideWindow(window, surface);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vuzad: %s\n", e.what());
        return 1;
    }
}
