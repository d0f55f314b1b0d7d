#include "features/random/random_panel.h"

#include <string>

#include "base/digit_mask.h"
#include "base/text.h"
#include "features/browse/list_view.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar_icons.h"

namespace vuzad {

namespace {

using namespace palette;

constexpr size_t ShownNumbers = 24;
constexpr size_t IconLines = 14;
// The rows are 23 * 0.7 pixels apart, with 0.7 as the single-precision
// value it has always been drawn with.
constexpr double RowStep = 23 * static_cast<double>(0.7f);

void underlineIcon(App& app, Colour c) {
    const Columns underline = placeOf(Icon::Random).underline;
    app.surface.line(underline.first, UnderlineY, underline.last, UnderlineY, c);
}

std::string withoutTrailingBlanks(std::string text) {
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

// One of the first numbers: its text, a bar of up to 720 pixels beside it,
// and, for the first 14, a line in the tool bar icon.
void showEarlyNumber(App& app, size_t i, long double v) {
    Surface& s = app.surface;
    const double value = static_cast<double>(v);
    if (i < ShownNumbers) {
        const double offset = static_cast<double>(i) * RowStep;
        s.setPosition(30, 90 + offset);
        s.print(withoutTrailingBlanks(formatRandomRecord(v)));
        s.box(145, 92 + offset, 145 + 720 * value, 103 + offset, 0, DimGrey, Fill::lineColour());
    }
    if (i < IconLines) {
        const double y = 18 + 2 * static_cast<double>(i);
        s.line(253, y, 255 + 32 * value, y, DimGrey);
    }
}

}  // namespace

std::optional<Next> RandomPanel::enter(App& app) {
    Surface& s = app.surface;
    ShellState& shell = app.shell;

    shell.statusLines[1] = std::string(300, ' ');
    shell.statusLines[0] = " Generated " + formatCount(RandomCount, "## ### ###") + " pseudo random numbers";
    showStatusLines(app);
    // The list is drawn in full when it is next shown.
    app.listView->invalidate();

    underlineIcon(app, Cream);
    clearContentArea(app);
    s.setFont(8);
    s.setForeground(Black);
    s.setBackground(Grey);
    s.box(253, 14, 288, 47, 0, Silver, Fill::lineColour());

    // Two readings of the time of day: the first starts the running sum, the
    // second decides the number of warm-up passes.
    const long double first = app.clock.secondsSinceMidnight();
    const long double second = app.clock.secondsSinceMidnight();
    std::string text;
    generateRandomNumbers(table, first, second, text, [&app](size_t i, long double v) { showEarlyNumber(app, i, v); });

    underlineIcon(app, Grey);
    app.window.setClipboardText(text);
    if (!app.window.clipboardPlaced()) {
        // Said instead of the count: the numbers are not there to paste.
        shell.statusLines[0] =
            withBlanks(" The clipboard is held by another program: the numbers were not placed", 300);
        showStatusLines(app);
    }
    return Next::IdleLoop;
}

// The panel leaves as soon as it has drawn, so no event ever comes here.
std::optional<Next> RandomPanel::on(App&, const InputEvent&) { return Next::IdleLoop; }

}  // namespace vuzad
