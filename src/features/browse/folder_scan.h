#pragma once

namespace vuzad {

struct App;

// Rebuilds the file list from the current folder when a scan is armed.
void scanFolder(App& app);
// True when the folder changed since it was last seen (and the list was rescanned).
bool checkFolderChanged(App& app);

}  // namespace vuzad
