/*
 * Opens the selected entry exclusively as app.dataFile, or turns the refusal status into a
 * message, shows it, and clears the key. It also reports the chunk size for the open file.
 */
#include "features/browse/open_file.h"

#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "ui/app.h"
#include "ui/status_lines.h"

namespace vuzad {

namespace {

const char* refusalText(OpenStatus status) {
    switch (status) {
    case OpenStatus::Locked: return "File already open";
    case OpenStatus::Missing: return "File not found";
    case OpenStatus::NotRegular: return "Not a regular file";
    case OpenStatus::Denied: return "Access denied";
    case OpenStatus::NotLocal: return "Cloud placeholder or reparse point: not opened";
    case OpenStatus::Opened: break;
    }
    // Any other status value falls back to the locked-file text.
    return "File already open";
}

}  // namespace

std::optional<Next> openSelectedFile(App& app, OpenPurpose purpose, LinkPolicy links) {
    const ListEntry* entry = app.files.selected();
    // The key editor's open file goes on to the run as it is, while its name
    // still leads to it.
    if (purpose == OpenPurpose::Write && links == LinkPolicy::Follow && entry && !entry->isFolder && app.dataFile &&
        app.dataFile->isOpen() && app.heldForRun == entry->name && app.dataFile->isStillNamed(entry->name)) {
        app.heldForRun.clear();
        return std::nullopt;
    }
    // The previous data file is closed even when the new open then fails.
    closeDataFile(app);
    // With no selection the status stays Missing, so the message reads "File not found".
    OpenStatus status = OpenStatus::Missing;
    if (entry && !entry->isFolder) {
        auto file = std::make_unique<DataFile>(DataFile::openExclusive(entry->name, links, status, purpose));
        // Success needs both an Opened status and an open handle.
        if (status == OpenStatus::Opened && file->isOpen()) {
            app.dataFile = std::move(file);
            return std::nullopt;
        }
    } else if (entry) {
        status = OpenStatus::NotRegular;
    }
    app.shell.messageText = refusalText(status);
    auto next = showMessage(app);
    app.key->clear();
    // When the message yields no next step, control goes to the idle loop.
    return next.value_or(Next::IdleLoop);
}

// Returns zero when no data file is open.
uint32_t dataChunkSize(const App& app) { return app.dataFile ? chunkSizeFor(app.dataFile->size()) : 0; }

}  // namespace vuzad
