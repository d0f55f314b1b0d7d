#pragma once
#include <optional>
#include <string>

#include "engine/file_run.h"
#include "engine/run_record.h"

namespace vuzad {

class DataFile;
class KeyBits;
class RunKeyCheck;

// The cipher's run on an open file with its record: the record is stored
// before the first byte changes, advanced as the run commits, and kept when
// the run stops short, so that the same key can finish it later.

// The unfinished run on this file, if there is one.
std::optional<RunRecord> unfinishedRunOn(const DataFile& file);

// Why the run (or the finishing of an unfinished one) cannot start; empty
// when it may. Nothing is changed either way.
std::optional<std::string> refusalBeforeRecordedRun(DataFile& file, const std::optional<RunRecord>& unfinished);

// Before the key words are mixed: whether the key is the unfinished run's
// (a refusal text when it plainly is not). Where the record holds no check
// that can be tested now, its checksums tell a wrong key wherever a byte was
// changed.
std::optional<std::string> checkRunKey(const KeyBits& key, const RunRecord& unfinished);

// Runs the cipher over the file (name: its name in the current folder),
// fresh or, when unfinished is given, from where that run stopped; for an
// unfinished run only once checkRunKey let the key pass, so that a key check
// in the record vouches for the key (see finishOpenFile). On Done
// every byte is transformed and flushed and the record says only the marker
// is left; forgetRun drops it once the marker is written. The record carries
// the key check from the first store after the check is there (a check still
// being made joins it at a later zone).
FileRunOutcome runWithRecord(DataFile& file, const std::string& name, KeystreamState& state, bool encrypting,
                            uint16_t year, uint16_t month, const RunKeyCheck& keyCheck,
                            const std::optional<RunRecord>& unfinished, const ChunkObserver& beforeChunk);
void forgetRun(const DataFile& file);

// The status text for a run that did not finish, with the system's reason
// where it gave one: "Write failed: No space left on device: once the cause
// is fixed, the same key finishes the file".
std::string recordedRunFailureText(const FileRunOutcome& outcome);

// For a finished run that kept pieces as found (changed by something else
// where the run had stopped), the status text that names them; else empty.
std::string keptAsFoundText(const FileRunOutcome& outcome);

}  // namespace vuzad
