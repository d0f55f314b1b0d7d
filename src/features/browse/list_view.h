#pragma once
#include <cstdint>
#include <string>

#include "ui/next.h"

namespace vuzad {

struct App;

struct ListViewState {
    uint32_t barIndex = UINT32_MAX;   // selectedIndex for which the bar was last drawn
    int64_t countShown = -1;          // entry count for which the count line was built
    char keyLetter = 0;               // scan letter of the last extended key
    char previousKeyLetter = 0;       // key letter of the key handled before
    int scrollY = -1;                 // pointer y last used for right-button scrolling
    // The last path the current folder was known by, so that the view can
    // find its way back up when the folder is removed while it is shown.
    std::string knownFolder;
};

// The list view of the current folder: draws the page and runs its own
// input loop until a key, a click or the window's end leaves it.
Next showFileList(App& app);
// Opens the selected folder (Enter, Right arrow, a click on its name, or the
// Sheet/Folder icon), or shows "Empty folder" and stays when it has nothing
// to list.
Next openSelectedFolder(App& app);

// Makes the entry under the cursor the selected one: selectedIndex,
// selectedSize and the Sheet/Folder icon follow the page position.
void selectCursorEntry(App& app);
// When the current folder no longer exists, moves to the nearest folder
// above it that does, lists it with the cursor on the way back down, and says
// so on the status line. Returns false when even that is impossible.
bool moveToNearestExistingFolder(App& app);

}  // namespace vuzad
