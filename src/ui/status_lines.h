#pragma once
#include <optional>
#include <string>

#include "ui/next.h"

namespace vuzad {

struct App;

// Draws both status lines from the shell's texts (re-reading the current folder first).
void showStatusLines(App& app);
void setStatusLine(App& app, int line, std::string text);
// Shows messageText on status line 2 for one second. Returns where control
// goes next when the message ends the request (the list view), or nothing
// when the caller carries on.
std::optional<Next> showMessage(App& app);
// A function starts: the texts the one before it left on the status lines
// (and its message) go, and the list writes its own again when it is next
// shown.
void clearStatusTexts(App& app);
// Puts a text on one status line for a second and then the previous text back.
void flashStatusLine(App& app, int line, const std::string& text, int blanks);

}  // namespace vuzad
