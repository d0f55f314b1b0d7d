#include "engine/runs/recorded_run.h"

#include "base/paths.h"
#include "engine/crypto/key_check.h"
#include "engine/runs/run_store.h"
#include "platform/files.h"

namespace vuzad {

FileRunOutcome runWithRecord(DataFile& file, const std::string& name, KeystreamState& state, const RunMark& mark,
                             const RunKeyCheck& keyCheck, const std::optional<RunRecord>& unfinished,
                             KeyVerdict recordCheck, const ChunkObserver& beforeChunk, bool& markFailed,
                             const std::function<bool()>& mayWrite, const std::function<bool()>& stopAsked) {
    markFailed = false;
    RunRecord record;
    if (unfinished) {
        record = *unfinished;
        if (record.modeToRestore >= 0) file.restoreModeAtClose(record.modeToRestore);
    } else {
        record.runId = mark.id;
        record.size = mark.size;
        record.encrypting = mark.encrypting;
        record.year = mark.year;
        record.month = mark.month;
        record.modeToRestore = file.modeToRestore();
    }
    // Where the file is now: a run finished after a move records the new place.
    const FileIdentity id = file.identity();
    record.device = id.device;
    record.inode = id.inode;
    record.birth = id.birth;
    record.path = childOf(currentDirectory(), name);

    bool marked = unfinished.has_value();
    bool allowed = !mayWrite;
    const ProgressJournal journal = [&](const RunProgress& progress) {
        if (!allowed && !(allowed = mayWrite())) return false;
        // Every byte is done once only the marker is left: no stop there.
        if (stopAsked && progress.phase != RunPhase::Marker && stopAsked()) return false;
        record.progress = progress;
        if (record.keyCheck.empty()) {
            if (const auto check = keyCheck.ifMade()) record.keyCheck = encodeKeyCheck(*check);
        }
        if (!storeRunRecord(record)) return false;
        // The record first, then the mark, then the first byte: a stop in
        // between leaves an untouched file without a mark (and a record
        // nothing leads to), never a marked file without its record.
        if (!marked) {
            if (!file.writeRunMark(encodeRunMark(mark))) {
                markFailed = true;
                (void)dropRunRecord(record.runId);
                return false;
            }
            marked = true;
        }
        return true;
    };
    if (unfinished)
        return finishOpenFile(file, state, unfinished->progress, beforeChunk, journal, RunZoneChunks, mark.size,
                              recordCheck);
    return transformOpenFile(file, state, beforeChunk, journal, RunZoneChunks, mark.size);
}

bool forgetRun(DataFile& file, const RunId& id) {
    if (!file.removeRunMark()) return false;
    (void)dropRunRecord(id);
    return true;
}

std::string recordedRunFailureText(const FileRunOutcome& outcome) {
    const std::string cause = outcome.error != 0 ? errorText(outcome.error) + ": " : std::string();
    switch (outcome.result) {
    case FileRunResult::ReadFailedUnchanged: return "Read failed: " + cause + "the file is unchanged";
    case FileRunResult::RecordFailedUnchanged: return "The run could not be recorded: nothing was changed";
    case FileRunResult::ReadFailedPartly:
        return "Read failed: " + cause + "once the cause is fixed, the same key finishes the file";
    case FileRunResult::WriteFailed:
        return "Write failed: " + cause + "once the cause is fixed, the same key finishes the file";
    case FileRunResult::RecordFailed:
        return "The run could not be recorded: once the cause is fixed, the same key finishes the file";
    case FileRunResult::NotTheRunsKey: return "Not the key of the unfinished run: nothing was changed";
    case FileRunResult::Done: break;
    }
    return "";
}

std::string keptAsFoundText(const std::vector<Piece>& kept) {
    if (kept.empty()) return "";
    const std::string first = std::to_string(kept[0].length) + " bytes at " + std::to_string(kept[0].offset);
    if (kept.size() == 1) return "Finished, but " + first + " changed by another program were kept as found";
    return "Finished, but " + std::to_string(kept.size()) +
           " pieces changed by another program were kept as found (first: " + first + ")";
}

}  // namespace vuzad
