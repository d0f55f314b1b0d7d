#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/runs/run_mark.h"
#include "engine/runs/run_record.h"
#include "platform/files.h"

namespace vuzad {

// The records of runs: in the state folder's "runs" folder, two copies of
// each, "<run id>.run" and "<run id>.copy", each whole with its own checksum
// and each replaced durably (a crash leaves the old copy or the new one,
// never a mix), so that one damaged copy loses nothing; and the run's log,
// one file per store, "<run id>.<n>.log", written once and never rewritten.
// A record is found by the run id that the mark on the file carries,
// wherever the file is now. A finished run's record is kept, with its log,
// as "<run id>.done" and "<run id>.done.copy", so that a copy of the file
// taken half-done can still be finished, until it is pruned
// (pruneFinishedRuns); a pruned run's id is noted in "pruned".
// Plain files suffice: a run has one writer, the program that holds the
// file's lock, and a record is only ever replaced as a whole.

// Stores the record (both copies), one sequence number on from the last
// store, after the log entries given (a new store of the log, counted in the
// record); false when it could not be made durable.
[[nodiscard]] bool storeRunRecord(RunRecord& record, const std::vector<LogEntry>& appended = {});

// What the search for a run's record found.
struct RunRecordSearch {
    enum Kind {
        Found,       // record holds the latest undamaged copy
        Missing,     // neither copy is there
        Damaged,     // a copy is there, but none is whole and undamaged
        Unreadable,  // the state folder cannot be made or read
        Pruned,      // the run finished long ago and its record was pruned
    } kind = Missing;
    std::optional<RunRecord> record;
    std::string folder;  // where it was looked for (empty when the state folder has no name)
};
RunRecordSearch findRunRecord(const RunId& id);

// A run's log, read back: the entries of its stores in order, and how many
// stores were found whole from the first on (a store missing or damaged
// ends the reading; stores is then below the record's count).
struct RunLogRead {
    std::vector<LogEntry> entries;
    uint64_t stores = 0;
    bool damaged = false;  // a store is there but not whole
};
RunLogRead readRunLog(const RunId& id, uint64_t stores);

// Keeps a finished run's record and log (now: seconds since 1970); true when
// stored.
bool keepFinishedRun(RunRecord& record, int64_t now);

// Forgets the run and its log; true when no file of it is left.
bool dropRunRecord(const RunId& id);

// How long finished runs are kept, and how much their records may take
// together before the oldest go first.
inline constexpr int64_t FinishedRunDays = 90;
inline constexpr uint64_t FinishedRunBytes = uint64_t{512} << 20;
// Drops the records of runs that finished more than FinishedRunDays ago and,
// oldest first, those beyond FinishedRunBytes altogether, noting each id as
// pruned. The number dropped.
size_t pruneFinishedRuns(int64_t now, int64_t days = FinishedRunDays, uint64_t bytes = FinishedRunBytes);

// Every unfinished run whose record can be read, once each.
std::vector<RunRecord> allRunRecords();

// The seconds since 1970 now.
int64_t secondsNow();

}  // namespace vuzad
