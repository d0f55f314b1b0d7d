#include "engine/runs/recorded_run.h"

#include "base/paths.h"
#include "engine/crypto/key_check.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/run_store.h"
#include "platform/files.h"

namespace vuzad {

FileRunOutcome runWithRecord(DataFile& file, const std::string& name, KeystreamState& state, const PieceSums& sums,
                             const RunMark& mark, RunKeyCheck& keyCheck, const std::optional<RunRecord>& unfinished,
                             const std::vector<LogEntry>& log, KeyVerdict recordCheck, const ChunkObserver& beforeChunk,
                             bool& markFailed, const std::function<bool()>& mayWrite,
                             const std::function<bool()>& stopAsked) {
    markFailed = false;
    RunRecord record;
    if (unfinished) {
        record = *unfinished;
        record.finishedAt = 0;  // a copy finished after the run was: unfinished again while it lasts
        if (record.permissionsToRestore >= 0) file.restorePermissionsAtClose(record.permissionsToRestore);
    } else {
        record.runId = mark.id;
        record.size = mark.size;
        record.encrypting = mark.encrypting;
        record.year = mark.year;
        record.month = mark.month;
        record.permissionsToRestore = file.permissionsToRestore();
    }
    // Where the file is now: a run finished after a move records the new place.
    const FileIdentity id = file.identity();
    record.device = id.device;
    record.inode = id.inode;
    record.birth = id.birth;
    record.path = childOf(currentDirectory(), name);

    // A run no longer than one zone takes about as long as the key check
    // and waits for it at its end anyway: it waits at its start instead,
    // so that its record holds the check before the first byte changes.
    const bool checkFirst = mark.size <= uint64_t{RunZoneChunks} * chunkSizeFor(mark.size);
    RunMark carried = mark;
    carried.version = RunMarkVersion;
    bool marked = unfinished.has_value();
    uint64_t markedStores = mark.logStores;
    bool allowed = !mayWrite;
    const ProgressJournal journal = [&](const RunProgress& progress) {
        if (!allowed && !(allowed = mayWrite())) return false;
        // Every byte is done once only the marker is left: no stop there.
        if (stopAsked && progress.phase != RunPhase::Marker && stopAsked()) return false;
        // A finish of a record of the earlier layout describes its hot zone
        // again in that layout; once it goes on with a log, the record is of
        // this one.
        record.layout = progress.oldSums.empty() ? RunRecord::CurrentLayout : RunRecord::LegacyLayout;
        record.progress = progress;
        record.progress.appended.clear();
        if (record.keyCheck.empty()) {
            if (const auto check = checkFirst ? keyCheck.wait() : keyCheck.ifMade())
                record.keyCheck = encodeKeyCheck(*check);
        }
        if (!storeRunRecord(record, progress.appended)) return false;
        carried.logStores = record.logStores;
        // The record first, then the mark, then the first byte: a stop in
        // between leaves an untouched file without a mark (and a record
        // nothing leads to), never a marked file without its record.
        if (!marked) {
            if (!file.writeRunMark(encodeRunMark(carried))) {
                markFailed = true;
                (void)dropRunRecord(record.runId);
                return false;
            }
            marked = true;
            markedStores = record.logStores;
        } else if (record.logStores > markedStores) {
            // The mark follows the log; the zone's flush takes it to the disk.
            if (!file.advanceRunMark(encodeRunMark(carried))) return false;
            markedStores = record.logStores;
        }
        return true;
    };
    if (unfinished) {
        RunToFinish run;
        run.saved = unfinished->progress;
        run.log = log;
        run.legacy = unfinished->layout == RunRecord::LegacyLayout;
        run.keyCheck = recordCheck;
        return finishOpenFile(file, state, sums, run, beforeChunk, journal, RunZoneChunks, mark.size);
    }
    return transformOpenFile(file, state, sums, beforeChunk, journal, RunZoneChunks, mark.size);
}

bool forgetRun(DataFile& file, const RunId& id) {
    if (!file.removeRunMark()) return false;
    RunRecordSearch search = findRunRecord(id);
    const int64_t now = secondsNow();
    if (search.record) (void)keepFinishedRun(*search.record, now);
    (void)pruneFinishedRuns(now);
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
    case FileRunResult::KeyNotShown:
        return "Not the key of the unfinished run, or the file is not the run's: nothing was changed";
    case FileRunResult::NotTheRunsBytes:
        return "The mark of an unfinished run on this file does not belong to its bytes: nothing was changed";
    case FileRunResult::RecordBehindFile:
        return "The record of the file's unfinished run is older than the file (a newer record would finish it): "
               "nothing was changed";
    case FileRunResult::RecordDisagrees:
        return "The record of the file's unfinished run disagrees with itself: nothing was changed";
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
