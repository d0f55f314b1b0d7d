/*
 * Builds the help window's lines and draws them. updateDateText turns a fixed file time into a
 * date string. helpText fills that date and the system version into a 23-line list. showHelp
 * paints a box over the content area, prints each line at a fixed vertical step and hands control
 * back to the idle loop.
 */
#include "shell/help.h"

#include <cmath>

#include "base/file_time.h"
#include "ui/app.h"

namespace vuzad {

namespace {
constexpr int64_t UpdateFileTime = 131352665525370000;  // 29 March 2017
const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
}  // namespace

std::string updateDateText() {
    CivilDate d = utcDateOfFileTime(UpdateFileTime);
    // The civil month is 1-based, hence the minus one to index MonthNames. The leading space is
    // part of the result, so the version line reads "Updated on" followed by two spaces.
    return " " + std::to_string(d.year) + " " + MonthNames[d.month - 1] + " " + std::to_string(d.day);
}

// The array holds exactly 23 lines and showHelp prints that same count, so adding or dropping a
// line means changing both counts.
std::array<std::string, 23> helpText(const std::string& updateDate, const std::string& systemVersion) {
    // Eight spaces mark a line that continues the numbered entry above it.
    const std::string indent(8, ' ');
    // The closing empty string is the 23rd element; removing it would break the array's fixed
    // size.
    return {
        "Vuzad an application to encrypt files with a new, fast and safe algorithm",
        "",
        "Empty left side of the bar - Clean down window. Escape",
        "1 Lines - Browse corrent folder. Scroll keys or right mouse button pressed. Less than (<) to find folders. "
        "Enter to open selected folder or ecrypt/decrypt selected file",
        "2 Left arrow - Go down in tree. Left arrow key",
        "3 Lock - Encrypt or decrypt the selected file. 0-9 and scroll the 4063232 bits. Enter or left mouse button "
        "down on display to put shown bit on|off",
        indent +
            "Spacebar to find the bits on. Delete to reset all bits (No key). After select the key, press the lock "
            "icon",
        "4 Grid - Find encrypted files on the selected folder, if any. A small gray square is shown for each encrypted "
        "file",
        "5 Bar chart - Shown selected file statistics. Scroll keys or right mouse button pressed to see the byte "
        "frequencies",
        "6 Black and gray lines - Generate 50000 pseudo random numbers in (0,1) to memory. Use Ctrl+V to paste them to "
        "other applications",
        "7 Sheet/Foder - Shows the selected file contents or change to the selected folder",
        indent + "Sheet, show the file contents and byte positions. Scroll keys or right mouse button to browse",
        indent + "Folder, go to the selected one",
        "8 Low horizontal line - Minimize the window",
        "9 H letter - This help window",
        "10 Trash can - Permanently deletes the selected file. Delete",
        "11 Right arrow in open box - Close and exit this application. Alt + F4",
        "Empty right side of the bar - Drag and drop the window with the left mouse button pressed",
        "Version 10 - Updated on " + updateDate,
        "This operating system - " + (systemVersion.empty() ? std::string("unknown") : systemVersion),
        "Support - write to the Vuzad developers through the project's issue tracker",
        "Warning: Files decrypted with the wrong key or a different version, will be lost forever",
        "",
    };
}

// The help text is drawn over the content area; the function's start has
// already cleared the status texts, so the list writes its count line and
// page again when it is next shown.
Next showHelp(App& app) {
    app.surface.box(0, 62, 900, 540, 0, palette::Grey, Fill::lineColour());
    auto lines = helpText(app.updateDate, app.systemVersion);
    const double scale = static_cast<double>(0.8f);  // the line spacing factor is a single-precision value
    for (int i = 0; i < 23; ++i) {
        app.surface.setPosition(50, std::nearbyint(23.0 * (i + 4) * scale + 20.0));
        app.surface.print(lines[i]);
    }
    // No input is awaited here; the idle loop takes over while the text stays drawn.
    return Next::IdleLoop;
}

}  // namespace vuzad
