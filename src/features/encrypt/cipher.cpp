#include "features/encrypt/cipher.h"

#include <cmath>

#include "base/file_time.h"
#include "engine/key_bits.h"
#include "engine/marker.h"
#include "engine/recorded_run.h"
#include "engine/safeguards.h"
#include "features/browse/open_file.h"
#include "platform/files.h"
#include "ui/app.h"
#include "ui/status_lines.h"
#include "ui/tool_bar.h"

namespace vuzad {

namespace {

constexpr uint64_t TailBytes = 7;
// Files this large keep the picture the progress left on the Sheet icon.
constexpr uint64_t SheetRedrawLimit = 3000000;

int64_t midnightOf(int year, int month, int day, TimeBase base) {
    return base == TimeBase::Utc ? fileTimeOfUtcMidnight(year, month, day) : fileTimeOfLocalMidnight(year, month, day);
}

// The Sheet icon turns, chunk by chunk, from the lined sheet of a plain file
// into the speckled sheet of an encrypted one, or back.
class ProgressPicture {
public:
    ProgressPicture(App& app, bool encrypting, int64_t creationTime, uint64_t size)
        : app_(app), encrypting_(encrypting), seed_(creationTime), size_(size), chunk_(chunkSizeFor(size)) {}

    void beforeChunk(uint64_t m) {
        const long double f = static_cast<long double>(chunk_) * m / static_cast<long double>(size_ - 1);
        const int step = static_cast<int>(std::floor(26 * f));
        if (step == lastStep_) return;
        lastStep_ = step;
        Surface& s = app_.surface;
        const Colour lines = encrypting_ ? palette::Silver : palette::Grey;
        for (int d = 0; d <= step + 1; d += 2) s.line(299, 15 + d, 323, 15 + d, lines);
        if (!encrypting_) return;
        // The same seed every time, so the dots already drawn are drawn again
        // in the same places and only the new rows add to the picture.
        app_.random.seed(static_cast<long double>(seed_));
        drawSheetDots(app_, static_cast<int>(std::llrint(16 + 26 * f)));
    }

private:
    App& app_;
    bool encrypting_;
    int64_t seed_;
    uint64_t size_;
    uint32_t chunk_;
    int lastStep_ = -1;
};

void setMark(App& app, ListEntry& entry, bool encrypted) {
    if (entry.encrypted == encrypted) return;
    entry.encrypted = encrypted;
    app.shell.encryptedCount += encrypted ? 1 : -1;
}

// A run that stopped short leaves its file counted as marked until the same
// key finishes it.
void markUnfinished(App& app, ListEntry& entry, bool encrypting) {
    entry.unfinished = encrypting ? UnfinishedRun::Encryption : UnfinishedRun::Decryption;
    setMark(app, entry, true);
}

// The tool bar after a mark changed: the hover mark, the Sheet icon, the
// Grid icon's count and the entry's line in the Lines icon.
void redrawMarkedIcons(App& app, const ListEntry& entry) {
    const HoverState& hover = app.shell.hover;
    if (hover.start != 0) app.surface.line(hover.start, UnderlineY, hover.end, UnderlineY, palette::Grey);
    redrawSheetIconForNewMark(app, entry, entry.size < SheetRedrawLimit ? SheetRedraw::Now : SheetRedraw::Later);
    drawGridIcon(app);
    const int64_t row = static_cast<int64_t>(app.files.selectedIndex) - (app.shell.topEntry - 1);
    if (row >= 0 && row < app.shell.rowsPerPage) {
        app.surface.setFont(8);
        drawLinesIconRow(app, static_cast<int>(row), entry, false);
    }
}

// Every way out of a run: no key material and no open file survive it.
// Another program may have deleted or renamed the file while it was open:
// the run went on with the data the open file holds, which its name no
// longer leads to, and the user must not look for the result there.
RunReport endRun(App& app, RunReport report) {
    app.key->clear();
    const ListEntry* entry = app.files.selected();
    if (app.dataFile && entry && !app.dataFile->isStillNamed(entry->name))
        report.problem = "The file no longer exists under its name";
    closeDataFile(app);
    if (!report.leave && app.window.windowGone()) report.leave = Next::ExitProgram;
    if (report.problem.empty()) report.problem = app.recordNotice.take().value_or("");
    return report;
}

// The plain file's new creation date after a decryption: local midnight of a
// random day in the year before its last write. The draws follow the seed
// taken from the creation time at the start of the run. A date that would
// itself read as the marker (only possible for last-write years up to 1900)
// is drawn again, so that a decrypted file never looks encrypted.
int64_t decryptedCreationTime(App& app, int64_t lastWriteTime) {
    const int year = utcDateOfFileTime(lastWriteTime).year - 1;
    int month = 1;
    for (int attempt = 0; attempt < 64; ++attempt) {
        month = static_cast<int>(app.random.roundDraw(11, 1));
        const int day = static_cast<int>(app.random.roundDraw(27, 1));
        const int64_t time = midnightOf(year, month, day, TimeBase::Local);
        if (!hasEncryptionMarker(time)) return time;
    }
    return midnightOf(year, month, 2, TimeBase::Local);
}

}  // namespace

std::optional<std::string> refusalBeforeRun(DataFile& file, bool encrypting) {
    if (file.size() < TailBytes)
        return std::string(encrypting ? "File too short to encrypt" : "File too short to decrypt") +
               " (fewer than 7 bytes): nothing was changed";
    if (!file.writable()) return std::string("The file cannot be written: nothing was changed");
    if (!file.canStoreCreationTime()) return std::string("Cannot store the encryption mark on this file system");
    return std::nullopt;
}

bool writeCreationDate(DataFile& file, int year, int month, int day, TimeBase base) {
    return file.writeCreationTime(midnightOf(year, month, day, base));
}

uint16_t drawMarkerYear(SharedRandom& random) {
    int64_t year;
    do year = random.roundDraw(298, 1601);
    while (year == 1601);
    return static_cast<uint16_t>(year);
}

RunReport transformFile(App& app) {
    RunReport report;
    ListEntry* entry = app.files.selected();
    if (!entry || entry->isFolder) {
        report.problem = "No file selected";
        return endRun(app, report);
    }
    if (auto next = openSelectedFile(app, OpenPurpose::Write)) {
        report.leave = *next;
        return endRun(app, report);
    }
    DataFile& file = *app.dataFile;

    // The list was made earlier; the open file tells how things are now.
    const int64_t lastWrite = file.lastWriteTime();
    if (lastWrite >= 0) entry->lastWriteTime = lastWrite;
    const int64_t markerOnFile = file.creationTime().value_or(entry->lastWriteTime);
    // A file that lost its marker (copied without its attributes) but that
    // this program encrypted is still encrypted, with the recorded marker.
    const std::optional<RecordEntry> recorded = recordedEntryOf(app.recordNotice, file);
    const bool markerLost = !hasEncryptionMarker(markerOnFile) && recorded;
    const int64_t creation = markerLost ? recordedMarkerTime(*recorded) : markerOnFile;
    entry->creationTime = creation;
    entry->size = file.size();
    app.files.selectedSize = static_cast<int64_t>(entry->size);

    // A run cut short on this file is finished first, in its own direction
    // and with its own year and month, whatever the marker says now.
    const std::optional<RunRecord> unfinished = unfinishedRunOn(file);

    // The run's direction comes from the mark the user saw. If the file's
    // marker no longer agrees (changed since the folder was read), running
    // would decrypt a plain file with a date that is no marker, and lose it.
    if (!unfinished && hasEncryptionMarker(creation) != entry->encrypted) {
        setMark(app, *entry, hasEncryptionMarker(creation));
        redrawSheetIcon(app);
        drawGridIcon(app);
        report.problem = "The file's mark changed since the folder was read: nothing was changed";
        return endRun(app, report);
    }
    const bool encrypting = unfinished ? unfinished->encrypting : !entry->encrypted;
    auto refusal = refusalBeforeRun(file, encrypting);
    if (!refusal) refusal = refusalBeforeRecordedRun(file, unfinished);
    if (refusal) {
        report.problem = *refusal;
        return endRun(app, report);
    }

    // The marker choice: a new year for an encryption, the year and month
    // that the marker carries for a decryption.
    uint16_t year = 0, month = 1;
    if (unfinished) {
        year = unfinished->year;
        month = unfinished->month;
    } else if (encrypting) {
        year = drawMarkerYear(app.random);
    } else {
        const CivilDate marker = utcDateOfFileTime(creation);
        year = static_cast<uint16_t>(marker.year);
        month = static_cast<uint16_t>(marker.month);
    }
    app.surface.setFont(8);
    app.shell.statusLines[1] = encrypting ? "Encrypting" : "Decrypting";
    showStatusLines(app);

    // The key check is made from the key's positions, before the words are
    // mixed, once per run, on a thread of its own beside the run: it goes
    // into the run's record and, after an encryption, beside the marker. A
    // key that fails the check of the unfinished run, or of the file,
    // changes nothing. A file without a check of its own gets one in the
    // run's record too, so that only this key finishes an interrupted run.
    RunKeyCheck check;
    std::optional<std::string> wrongKey;
    std::optional<KeyCheck> known;
    if (unfinished) {
        wrongKey = checkRunKey(*app.key, *unfinished);
        known = decodeKeyCheck(unfinished->keyCheck);
    } else if (!encrypting) {
        wrongKey = keyRefusal(*app.key, file, recorded, year, month, known);
    }
    if (wrongKey) {
        report.problem = *wrongKey;
        return endRun(app, report);
    }
    if (known)
        check.useKnown(*known);
    else
        check.startMaking(*app.key, year, month);
    if (!encrypting && markerLost && !restoreRecordedMarker(file, *recorded)) {
        report.problem = "Write failed: the file's mark could not be written back: nothing was changed";
        return endRun(app, report);
    }

    KeystreamState state{app.key->words()};
    prepareKeyWords(state, year, month);
    app.random.seed(static_cast<long double>(creation));

    // No input is read while the run lasts, and a closed window does not cut
    // it short: half a file transformed would be lost. The close is honoured
    // once the marker is written.
    ProgressPicture progress(app, encrypting, creation, file.size());
    bool closeRequested = false;
    const FileRunOutcome outcome = runWithRecord(file, entry->name, state, encrypting, year, month, check, unfinished,
                                                 [&](uint64_t m) {
                                                     progress.beforeChunk(m);
                                                     if (app.duringRun) app.duringRun();
                                                     if (app.window.windowGone()) closeRequested = true;
                                                 });
    state = KeystreamState{nullptr};
    app.key->clear();
    if (closeRequested) report.leave = Next::ExitProgram;

    if (outcome != FileRunResult::Done) {
        // The marker stays as it was; a run that changed bytes and kept its
        // record leaves the file marked as unfinished until it is finished.
        report.problem = recordedRunFailureText(outcome);
        if (unfinishedRunOn(file)) markUnfinished(app, *entry, encrypting);
        redrawSheetIcon(app);
        return endRun(app, report);
    }

    const int64_t newCreation = encrypting ? midnightOf(year, 1, 1, TimeBase::Utc)
                                           : decryptedCreationTime(app, entry->lastWriteTime);
    const std::optional<KeyCheck> made = check.wait();
    placeKeyCheck(file, encrypting ? made : std::nullopt);
    if (!file.writeCreationTime(newCreation)) {
        // The run's record stays, so finishing the run writes the marker
        // again; the record of encrypted files knows the file meanwhile.
        if (encrypting) updateRecord(app.recordNotice, file, encrypting, year, month, made, recorded);
        report.problem = encrypting ? "The mark could not be stored: once the cause is fixed, the same key finishes the file"
                                    : "The mark could not be removed: once the cause is fixed, the same key finishes the file";
        markUnfinished(app, *entry, encrypting);
        redrawSheetIcon(app);
        return endRun(app, report);
    }
    forgetRun(file);
    entry->unfinished = UnfinishedRun::None;

    entry->creationTime = newCreation;
    const int64_t written = file.lastWriteTime();
    if (written >= 0) entry->lastWriteTime = written;
    updateRecord(app.recordNotice, file, encrypting, year, month, made, recorded);
    setMark(app, *entry, encrypting);
    report.markFlipped = true;
    report.problem = keptAsFoundText(outcome);
    redrawMarkedIcons(app, *entry);
    return endRun(app, report);
}

}  // namespace vuzad
