#include "features/browse/folder_scan.h"

#include <algorithm>

#include "base/paths.h"
#include "base/text.h"
#include "engine/marker.h"
#include "engine/run_store.h"
#include "engine/safeguards.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

// The unfinished runs, as the scan matches them to the folder's files by
// identity: a file whose run was cut short counts as marked, whatever its
// marker says, because its bytes are only safe with the run's key.
class UnfinishedRuns {
public:
    explicit UnfinishedRuns(std::string folder) : folder_(std::move(folder)), records_(allRunRecords()) {
        matched_.assign(records_.size(), false);
    }

    UnfinishedRun of(const FolderEntry& file) {
        for (size_t i = 0; i < records_.size(); ++i) {
            if (fileOfRun(records_[i]) != file.identity) continue;
            matched_[i] = true;
            return records_[i].encrypting ? UnfinishedRun::Encryption : UnfinishedRun::Decryption;
        }
        return UnfinishedRun::None;
    }

    // A record made in this folder whose file is no longer here (removed,
    // or its name now leads to another file) has nothing left to finish.
    void dropStale() {
        for (size_t i = 0; i < records_.size(); ++i) {
            const std::string& path = records_[i].path;
            if (!matched_[i] && !isRoot(path) && parentOf(path) == folder_)
                dropRunRecord(fileOfRun(records_[i]));
        }
    }

private:
    std::string folder_;
    std::vector<RunRecord> records_;
    std::vector<bool> matched_;
};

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
    UnfinishedRuns unfinished(currentDirectory());
    list.entries.reserve(listing.entries.size());
    for (FolderEntry& found : listing.entries) {
        // Matched before empty files are left out, so that a file another
        // program emptied mid-run keeps its record.
        const UnfinishedRun run = found.isRegularFile ? unfinished.of(found) : UnfinishedRun::None;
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
        entry.unfinished = run;
        if (run != UnfinishedRun::None) entry.encrypted = true;
        if (entry.isFolder) ++list.folderCount;
        if (entry.encrypted) ++app.shell.encryptedCount;
        list.entries.push_back(std::move(entry));
    }
    markRecordedEntries(app.files, app.shell.encryptedCount, app.recordNotice);

    if (listing.readable) unfinished.dropStale();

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
