#pragma once
#include <cstdint>
#include <string>

#include "app/next.h"

namespace vuzad {

struct App;

struct ListViewState {
    uint32_t barIndex = UINT32_MAX;   // selectedIndex for which the bar was last drawn
    int64_t pageDrawn = -1;           // topEntry of the page last drawn in full
    int64_t countShown = -1;          // entry count for which the count line was built
    char keyLetter = 0;               // scan letter of the last extended key
    char previousKeyLetter = 0;
    int scrollY = -1;                 // pointer y last used for right-button scrolling
};

Next showFileList(App& app);
Next openSelectedFolder(App& app);

}  // namespace vuzad
