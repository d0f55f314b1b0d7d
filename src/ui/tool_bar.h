#pragma once
#include <optional>

#include "ui/next.h"
#include "ui/tool_bar_icons.h"

namespace vuzad {

struct App;
struct ListEntry;

void drawToolBar(App& app);
// The Exit icon, greyed while a run holds closing back.
void drawExitIcon(App& app, bool enabled);

// While it lives, a run is writing: the Exit icon is greyed, and a close
// asked of the window is refused with a short text on status line 1. The
// window is released again when it ends.
class CloseHeldDuringRun {
public:
    explicit CloseHeldDuringRun(App& app);
    ~CloseHeldDuringRun();
    CloseHeldDuringRun(const CloseHeldDuringRun&) = delete;
    CloseHeldDuringRun& operator=(const CloseHeldDuringRun&) = delete;
    // Answers the closes refused since the last look.
    void answerRefusedCloses();

private:
    App& app_;
};
// One row of the Lines icon; atStartUp rounds the length, the list view
// rounds it up and clears the rest of the row.
void drawLinesIconRow(App& app, int row, const ListEntry& entry, bool atStartUp);
void drawLinesIcon(App& app, bool atStartUp);
void drawGridIcon(App& app);
// Draws the Grid icon again when the count of marked entries changed.
void updateGridIcon(App& app);
// Asks for the Sheet/Folder icon of the selected entry; redrawn only when its kind changed.
void requestSheetIcon(App& app);
// The Sheet icon shows the selected entry's state again, whatever was drawn over it.
void redrawSheetIcon(App& app);
enum class SheetRedraw { Now, Later };
// After a run changed the entry's mark. Now: a marked sheet is drawn again
// whatever the icon shows (its dots follow the new date), a plain one only
// when the icon shows no plain sheet. Either way the icon then counts as
// marked, so the next request for the selection draws it unless a marked
// sheet is wanted.
void redrawSheetIconForNewMark(App& app, const ListEntry& entry, SheetRedraw when);
void drawSheetIcon(App& app);
// The scattered dots of a marked sheet on the rows y = 15, 17, ... up to
// lastRow, from the shared generator as it stands.
void drawSheetDots(App& app, int lastRow);
// The tool bar's hover mark for the pointer as last polled.
void updateHover(App& app);
void eraseHoverMark(App& app);
// A left press already consumed: starts a function (its Next) or returns nothing.
std::optional<Next> handleBarClick(App& app);

// The underline of the icon whose hover columns hold x, if any.
std::optional<Columns> hoverRangeAt(int x);

}  // namespace vuzad
