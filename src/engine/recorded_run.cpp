/*
 * Keeps a record of a run over a file, found again by the file's identity, so a run cut short can
 * be finished later with the same key. The caller looks the record up with unfinishedRunOn. It
 * then asks refusalBeforeRecordedRun and, when resuming, checkRunKey, before calling
 * runWithRecord. runWithRecord rewrites the record on every progress report. forgetRun drops the
 * record, and the two text functions turn outcomes into messages.
 */
#include "engine/recorded_run.h"

#include "engine/key_check.h"
#include "engine/run_store.h"
#include "platform/files.h"

namespace vuzad {

std::optional<RunRecord> unfinishedRunOn(const DataFile& file) { return loadRunRecord(file.identity()); }

std::optional<std::string> refusalBeforeRecordedRun(DataFile& file, const std::optional<RunRecord>& unfinished) {
    // The size is compared before space is reserved, so a resized file is refused first.
    if (unfinished && unfinished->size != file.size())
        return std::string("The file's size changed mid-run: once it is restored, the same key finishes it");
    // The blocks the run overwrites are reserved first, so that a full disk
    // refuses the run before it starts rather than stopping it halfway.
    if (!file.reserveSpace())
        return std::string(unfinished ? "Not enough disk space: once there is, the same key finishes the file"
                                      : "Not enough disk space for the run: nothing was changed");
    return std::nullopt;
}

std::optional<std::string> checkRunKey(const KeyBits& key, const RunRecord& unfinished) {
    const auto check = decodeKeyCheck(unfinished.keyCheck);
    // A record without a readable check lets any key through here. runWithRecord then hands
    // finishOpenFile the CannotTell verdict.
    if (!check) return std::nullopt;
    switch (checkKey(*check, key, unfinished.year, unfinished.month)) {
    case KeyVerdict::Matches: return std::nullopt;
    case KeyVerdict::Differs: return recordedRunFailureText(FileRunResult::NotTheRunsKey);
    case KeyVerdict::CannotTell: break;
    }
    // runWithRecord takes a check that let the key pass for a match.
    return std::string("The key could not be checked (not enough memory): nothing was changed");
}

FileRunOutcome runWithRecord(DataFile& file, const std::string& name, KeystreamState& state, bool encrypting,
                            uint16_t year, uint16_t month, const RunKeyCheck& keyCheck,
                            const std::optional<RunRecord>& unfinished, const ChunkObserver& beforeChunk) {
    RunRecord record;
    if (unfinished) {
        record = *unfinished;
        // A mode is put back at close only when a non-negative one was recorded.
        if (record.modeToRestore >= 0) file.restoreModeAtClose(record.modeToRestore);
    } else {
        const FileIdentity id = file.identity();
        record.device = id.device;
        record.inode = id.inode;
        record.birth = id.birth;
        record.size = file.size();
        const std::string folder = currentDirectory();
        // At the root the folder already ends in the slash, so none is added.
        record.path = folder == "/" ? "/" + name : folder + "/" + name;
        record.encrypting = encrypting;
        record.year = year;
        record.month = month;
        record.modeToRestore = file.modeToRestore();
    }
    // The journal rewrites the whole record on each progress report. ifMade never waits, so a
    // check still being derived costs the run no time. The check is stored by the first report
    // after it is made and kept from then on.
    const ProgressJournal journal = [&](const RunProgress& progress) {
        record.progress = progress;
        if (record.keyCheck.empty()) {
            if (const auto check = keyCheck.ifMade()) record.keyCheck = encodeKeyCheck(*check);
        }
        return storeRunRecord(record);
    };
    if (unfinished) {
        // checkRunKey let the key pass: a key check in the record matched it.
        const KeyVerdict verdict = decodeKeyCheck(unfinished->keyCheck) ? KeyVerdict::Matches : KeyVerdict::CannotTell;
        return finishOpenFile(file, state, unfinished->progress, beforeChunk, journal, RunZoneChunks, verdict);
    }
    return transformOpenFile(file, state, beforeChunk, journal);
}

void forgetRun(const DataFile& file) { dropRunRecord(file.identity()); }

std::string recordedRunFailureText(const FileRunOutcome& outcome) {
    // The system error's text is prefixed only when an error number is set.
    const std::string cause = outcome.error != 0 ? errorText(outcome.error) + ": " : std::string();
    switch (outcome.result) {
    case FileRunResult::ReadFailedUnchanged: return "Read failed: " + cause + "the file is unchanged";
    case FileRunResult::RecordFailedUnchanged: return "The run could not be recorded: nothing was changed";
    case FileRunResult::ReadFailedPartly: return "Read failed: " + cause + "once the cause is fixed, the same key finishes the file";
    case FileRunResult::WriteFailed: return "Write failed: " + cause + "once the cause is fixed, the same key finishes the file";
    case FileRunResult::RecordFailed:
        return "The run could not be recorded: once the cause is fixed, the same key finishes the file";
    case FileRunResult::NotTheRunsKey: return "Not the key of the unfinished run: nothing was changed";
    // Done has no failure text and yields the empty string.
    case FileRunResult::Done: break;
    }
    return "";
}

std::string keptAsFoundText(const FileRunOutcome& outcome) {
    const std::vector<Piece>& kept = outcome.keptAsFound;
    // One kept piece is named by its length and offset; several are named by their count and the
    // first piece.
    if (kept.empty()) return "";
    const std::string first = std::to_string(kept[0].length) + " bytes at " + std::to_string(kept[0].offset);
    if (kept.size() == 1) return "Finished, but " + first + " changed by another program were kept as found";
    return "Finished, but " + std::to_string(kept.size()) +
           " pieces changed by another program were kept as found (first: " + first + ")";
}

}  // namespace vuzad
