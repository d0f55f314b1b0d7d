#include "browser/folder_scan.h"

#include <algorithm>

#include "app/app.h"
#include "app/status_lines.h"
#include "app/text.h"
#include "app/tool_bar.h"
#include "crypto/marker.h"
#include "crypto/safeguards.h"
#include "platform/files.h"

namespace vuzad {

void scanFolder(App& app) {
    FileList& list = app.files;
    if (!list.scanArmed) return;
    list.scanArmed = false;
    // The stamp is taken before the listing: a change made while the folder
    // is read is caught by the next folder-change check, and a list that was
    // just read is not read a second time by the first check.
    list.folderStamp = folderStamp(".");
    list.entries.clear();
    list.folderCount = 0;
    app.shell.encryptedCount = 0;

    app.shell.statusLines[0] = displayName(app.shell.currentFolder);
    if (list.firstScanDone) showStatusLines(app);
    list.firstScanDone = true;

    // A folder that cannot be read lists as empty.
    FolderListing listing = listFolder(".");
    list.entries.reserve(listing.entries.size());
    for (FolderEntry& found : listing.entries) {
        if (!found.isFolder) {
            // Special files and dangling links are never opened; empty files are not entries.
            if (!found.isRegularFile || found.size == 0) continue;
        }
        ListEntry entry;
        entry.name = std::move(found.name);
        entry.size = found.size;
        entry.creationTime = found.creationTime;
        entry.lastWriteTime = found.lastWriteTime;
        entry.isFolder = found.isFolder;
        entry.encrypted = hasEncryptionMarker(found.creationTime);
        if (entry.isFolder) ++list.folderCount;
        if (entry.encrypted) ++app.shell.encryptedCount;
        list.entries.push_back(std::move(entry));
    }
    markRecordedEntries(app.files, app.shell.encryptedCount, app.recordNotice);

    app.surface.box(0, 8, 70, 51, 0, palette::Silver, Fill::lineColour());
    const ListEntry* selected = list.selected();
    list.selectedSize = selected ? static_cast<int64_t>(selected->size) : 0;
    app.shell.rowsPerPage = static_cast<int>(std::min<int64_t>(list.count(), 17));
    updateGridIcon(app);
}

bool checkFolderChanged(App& app) {
    int64_t stamp = folderStamp(".");
    if (stamp == app.files.folderStamp) return false;
    app.files.folderStamp = stamp;
    app.files.scanArmed = true;
    scanFolder(app);
    return true;
}

}  // namespace vuzad
