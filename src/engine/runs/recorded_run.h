#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/runs/file_run.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_record.h"

namespace vuzad {

class DataFile;
class RunKeyCheck;

// The cipher's run on an open file with its record and its mark: the record
// is stored (two copies) and the mark put on the file, flushed, before the
// first byte changes; the record is advanced as the run commits and kept
// when the run stops short, so that the same key can finish it later,
// wherever the file is by then.

// Runs the cipher over mark.size bytes of the file (name: its name in the
// current folder), fresh or, when unfinished is given (its mark is on the
// file already), finishing that run by the file's own bytes with its log.
// sums are the key's checksums for this run (sumKeyFor). On Done every byte
// is transformed and flushed and the record says only the marker is left;
// forgetRun takes the mark off once the marker is written and keeps the
// record as a finished run's. The record carries the key check from the
// first store after the check is there; a run of one zone or less (it takes
// no longer than the check) waits for it before its first store, so that
// its record never lacks it. The mark carries the count of the log's
// stores, advanced at every store. markFailed tells a run refused because
// the mark could not be stored. mayWrite, where given, is asked once, after
// the run has read its first zone and before anything is stored or written:
// false stops the run with nothing changed (RecordFailedUnchanged).
// recordCheck is the verdict of the unfinished run's key check on the key.
// stopAsked, where given, is asked before each store of the record for
// another zone or the tail: true stops the run there, where a kill would
// leave it, and the outcome is RecordFailed (or RecordFailedUnchanged before
// the first write).
FileRunOutcome runWithRecord(DataFile& file, const std::string& name, KeystreamState& state, const PieceSums& sums,
                             const RunMark& mark, RunKeyCheck& keyCheck, const std::optional<RunRecord>& unfinished,
                             const std::vector<LogEntry>& log, KeyVerdict recordCheck, const ChunkObserver& beforeChunk,
                             bool& markFailed, const std::function<bool()>& mayWrite = {},
                             const std::function<bool()>& stopAsked = {});

// After the final marker is durable: the mark comes off the file (flushed),
// then the record is kept as a finished run's (and finished runs kept too
// long are pruned). False when the mark could not be removed (the record
// then stays, and the run counts as unfinished).
bool forgetRun(DataFile& file, const RunId& id);

// The status text for a run that did not finish, with the system's reason
// where it gave one: "Write failed: No space left on device: once the cause
// is fixed, the same key finishes the file".
std::string recordedRunFailureText(const FileRunOutcome& outcome);

// For a finished run that kept pieces as found (changed by something else
// where the run had stopped), the status text that names them; else empty.
std::string keptAsFoundText(const std::vector<Piece>& kept);

}  // namespace vuzad
