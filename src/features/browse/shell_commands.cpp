#include "features/browse/shell_commands.h"

#include "base/paths.h"
#include "engine/list_navigation.h"
#include "features/browse/folder_scan.h"
#include "features/browse/list_view.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"

namespace vuzad {

Next goToParentFolder(App& app) {
    ShellState& shell = app.shell;
    ListView& view = *app.listView;
    app.files.scanArmed = true;
    shell.pendingKey = NoKey;
    rememberPosition(shell.pageMemory, shell.folderDepth, {shell.topEntry, shell.cursorRow});

    // Up along the path the user came down, as a shell's "cd -L" goes: a
    // folder entered through a link leads back to the folder that holds the
    // link, not to the parent of the folder it points to.
    const std::string here = currentDirectoryAsWalked(shell.currentFolder);
    if (here.empty()) {
        // The folder was removed while it was shown; its parent may be gone too.
        moveToNearestExistingFolder(app);
        return Next::ShowFileList;
    }
    shell.cameFrom = lastNameOf(here);
    const std::string parent = parentOf(here);
    if (!changeDirectory(parent) && !changeDirectory("..")) {
        // The parent exists but may not be entered: stay, and say why.
        scanFolder(app);
        flashStatusLine(app, 1, "The parent folder cannot be opened", 100);
        shell.cameFrom.clear();
        return Next::ShowFileList;
    }
    shell.currentFolder = currentDirectoryAsWalked(parent);
    shell.folderDepth = depthOf(shell.currentFolder);
    view.knownFolder = shell.currentFolder;
    scanFolder(app);

    const int64_t count = app.files.count();
    PagePosition p = placeAfterGoingUp(indexOfName(app.files, shell.cameFrom), count, shell.rowsPerPage);
    shell.topEntry = p.topEntry;
    shell.cursorRow = p.cursorRow;
    selectCursorEntry(app);
    showStatusLines(app);
    shell.pendingKey = NoKey;
    clearContentArea(app);
    return Next::ShowFileList;
}

Next findNextEncrypted(App& app) {
    ShellState& shell = app.shell;
    const FileList& files = app.files;
    shell.pendingKey = NoKey;
    if (shell.encryptedCount <= 0) return Next::IdleLoop;

    // The search starts after the selected entry and wraps through the end of
    // the list, so the selected entry itself is found last. It tests every
    // entry once: should the count disagree with the marks, it ends without
    // a hit and the list is shown as it was.
    const int64_t count = files.count();
    auto found = findCyclic(count, files.selectedIndex, true, [&](int64_t k) { return files.entries[k].encrypted; });
    if (!found) {
        shell.searchIndex = -1;
        return Next::ShowFileList;
    }
    shell.searchIndex = *found + 1;
    PagePosition p = placeFoundEntry(*found, count, shell.rowsPerPage);
    shell.topEntry = p.topEntry;
    shell.cursorRow = p.cursorRow;
    return Next::ShowFileList;
}

}  // namespace vuzad
