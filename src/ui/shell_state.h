#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/screen_layout.h"
#include "engine/list_navigation.h"
#include "platform/key.h"

namespace vuzad {

// The underline of the tool bar's hover mark and the pointer it was drawn for.
struct HoverState {
    int start = 0;        // first x of the underline; 0 when none is drawn
    int end = 0;          // last x of the underline
    int x = 0;            // pointer x when the underline was drawn
    int64_t product = 0;  // x * y of the last handled pointer position
};

// State that the shell shares with every function of the program.
struct ShellState {
    Key pendingKey;                          // a key read and not yet handled, or NoKey
    std::string messageText;                 // shown by showMessage
    std::array<std::string, 2> statusLines;  // UTF-8 texts of the two status lines
    std::string currentFolder;               // the working folder, as bytes
    int folderDepth = 0;                     // separators in currentFolder ("/" is depth 0)
    std::string cameFrom;                    // folder just left, or the folder whose header was drawn
    int64_t topEntry = 1;                    // 1-based entry on the first row of the list page
    int64_t cursorRow = 0;                   // 0-based row of the selection on the page
    int64_t lastDrawnRow = 0;                // row of the selection bar as last drawn
    int rowsPerPage = 0;                     // MIN(entry count, 17)
    int64_t searchIndex = -1;                // running index of the find-next-encrypted search
    int64_t encryptedCount = 0;              // marked entries of the current folder
    HoverState hover;

    // Page position remembered per folder depth when leaving a depth.
    PageMemory pageMemory;
};

}  // namespace vuzad
