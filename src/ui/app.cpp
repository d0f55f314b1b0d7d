/*
 * Small shell helpers over App: polling the mouse, pausing, clearing the content area, and closing
 * the data file along with the key editor's hold on it.
 */
#include "ui/app.h"

#include "platform/files.h"

namespace vuzad {

void pollMouse(App& app) { app.mouse = app.window.pollMouse(); }

void pause(App& app, int milliseconds) { app.clock.sleepMs(milliseconds); }

void clearContentArea(App& app) { app.surface.box(0, 62, 900, ContentBottom, 0, palette::Grey, Fill::lineColour()); }

void closeDataFile(App& app) {
    app.dataFile.reset();
    app.heldForRun.clear();
}

}  // namespace vuzad
