#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/doubles/scripted_window.h"
#include "platform/doubles/virtual_clock.h"
#include "ui/app.h"
#include "ui/fonts.h"
#include "ui/surface.h"
#include "ui/tool_bar_icons.h"

namespace vuzad::testing {

// A scratch folder that is the process's working folder while it lives.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    // Creates a file with the given bytes (relative to the scratch folder).
    void makeFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void makeFile(const std::string& name, size_t size, uint8_t fill = 'x') const;
    void makeFolder(const std::string& name) const;
    std::vector<uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// The whole program on the test doubles: a scripted window and a virtual
// clock, on real files in a scratch folder. Build the script, call run(), then
// look at files, status texts and pixels.
class Scenario {
public:
    Scenario();
    ~Scenario();
    ScriptedWindow& script() { return window; }
    // Runs start-up and the trampoline until the script closes the window.
    void run();
    Colour pixel(int x, int y) const { return surface.pixel(x, y); }
    const std::string& statusLine(int i) const { return app->shell.statusLines[i]; }

    ScratchFolder folder;
    VirtualClock clock;
    ScriptedWindow window{clock};
    Surface surface;
    std::unique_ptr<App> app;
};

FontLibrary& sharedFonts();
// A point in the middle of an icon's click columns, halfway down the bar.
constexpr MousePosition iconPoint(Icon icon) { return {placeOf(icon).click.middle(), 30}; }
// Random bytes from a fixed seed.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed = 1);
// Trailing blanks removed.
std::string trimmed(const std::string& text);

}  // namespace vuzad::testing
