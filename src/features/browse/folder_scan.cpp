#include "features/browse/folder_scan.h"

#include <algorithm>

#include "base/text.h"
#include "engine/crypto/marker.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/safeguards.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

// A file that carries the mark of an unfinished run counts as marked,
// whatever its marker says, because its bytes are only safe with the run's
// key. A mark this program cannot read (a later version's, or damaged)
// counts too: the file is left alone until its run is finished.
UnfinishedRun unfinishedRunOf(const FolderEntry& file) {
    if (!file.isRegularFile || file.runMark.empty()) return UnfinishedRun::None;
    const RunMarkReading reading = decodeRunMark(file.runMark);
    if (reading.kind == RunMarkReading::Mark && !reading.mark.encrypting) return UnfinishedRun::Decryption;
    return UnfinishedRun::Encryption;
}

}  // namespace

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
        const UnfinishedRun run = unfinishedRunOf(found);
        if (!found.isFolder) {
            // Special files and dangling links are never opened; empty files
            // are not entries (one another program emptied mid-run keeps
            // its mark and its record all the same).
            if (!found.isRegularFile || found.size == 0) continue;
        }
        ListEntry entry;
        entry.name = std::move(found.name);
        entry.size = found.size;
        entry.creationTime = found.creationTime;
        entry.lastWriteTime = found.lastWriteTime;
        entry.isFolder = found.isFolder;
        entry.encrypted = hasEncryptionMarker(found.creationTime);
        entry.unfinished = run;
        if (run != UnfinishedRun::None) entry.encrypted = true;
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
