/*
 * Draws the two status lines from the shell's texts, clears them when a function starts, shows
 * messageText for a second, and flashes a text for a second. Every redraw goes through
 * showStatusLines, which re-reads the current folder and invalidates the list panel so that it
 * repaints its page.
 */
#include "ui/status_lines.h"

#include "base/digit_mask.h"
#include "base/text.h"
#include "platform/files.h"
#include "ui/app.h"

namespace vuzad {

void setStatusLine(App& app, int line, std::string text) { app.shell.statusLines[line] = std::move(text); }

void showStatusLines(App& app) {
    // The folder is refreshed before anything is drawn, so every redraw of the status lines also
    // brings currentFolder up to date.
    app.shell.currentFolder = currentDirectoryAsWalked(app.shell.currentFolder);
    Surface& s = app.surface;
    s.setForeground(palette::Silver);
    s.setPosition(StatusX, StatusLine1Y);
    s.print(withBlanks(app.shell.statusLines[0], 800));
    s.setPosition(StatusX, StatusLine2Y);
    s.print(withBlanks(app.shell.statusLines[1], 500));
    // The list's page shows again in full after the status lines were drawn.
    app.listPanel->invalidate();
    s.setForeground(palette::Black);
    s.setBackground(palette::Grey);
}

void clearStatusTexts(App& app) {
    app.shell.statusLines[0].clear();
    app.shell.statusLines[1].clear();
    app.shell.messageText.clear();
    app.shell.cameFrom.clear();
    showStatusLines(app);
}

std::optional<Next> showMessage(App& app) {
    Surface& s = app.surface;
    // With no marked entries the message ends the request: it is drawn in silver and control goes
    // back to the list. Otherwise it is drawn in black and the status lines are drawn again.
    if (app.shell.encryptedCount == 0) {
        s.setForeground(palette::Silver);
        s.setBackground(palette::Grey);
        s.setPosition(StatusX, StatusLine2Y);
        s.print(withBlanks(app.shell.messageText, 100));
        pause(app, 1000);
        app.shell.pendingKey = NoKey;
        app.shell.cameFrom.clear();
        return Next::ShowFileList;
    }
    s.setForeground(palette::Black);
    s.setBackground(palette::Grey);
    s.setPosition(StatusX, StatusLine2Y);
    s.print(withBlanks(app.shell.messageText, 100));
    pause(app, 1000);
    s.setPosition(StatusX, StatusLine2Y);
    if (app.files.selectedSize > 0)
        s.print(
            withBlanks(formatCount(static_cast<uint64_t>(app.files.selectedSize), "### ### ### ###") + " Bytes", 50));
    else s.print(std::string(100, ' '));
    showStatusLines(app);
    app.shell.messageText.clear();
    s.setForeground(palette::Black);
    s.setBackground(palette::Grey);
    return std::nullopt;
}

void flashStatusLine(App& app, int line, const std::string& text, int blanks) {
    // The old text is copied before it is overwritten, so it can be put back after the pause.
    std::string previous = app.shell.statusLines[line];
    app.shell.statusLines[line] = withBlanks(text, blanks);
    showStatusLines(app);
    pause(app, 1000);
    app.shell.statusLines[line] = previous;
    showStatusLines(app);
}

}  // namespace vuzad
