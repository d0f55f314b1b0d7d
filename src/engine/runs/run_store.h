#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/runs/run_mark.h"
#include "engine/runs/run_record.h"
#include "platform/files.h"

namespace vuzad {

// The records of unfinished runs: in the state folder's "runs" folder, two
// copies of each, "<run id>.run" and "<run id>.copy", each whole with its own
// checksum and each replaced durably (a crash leaves the old copy or the new
// one, never a mix), so that one damaged copy loses nothing. A record is
// found by the run id that the mark on the file carries, wherever the file
// is now; it is dropped only when its run has finished.
// Plain files suffice: a run has one writer, the program that holds the
// file's lock, and a record is only ever replaced as a whole.

// The file a record's run last worked on.
inline FileIdentity fileOfRun(const RunRecord& record) { return {record.device, record.inode, record.birth}; }

// Stores the record (both copies), one sequence number on from the last
// store; false when it could not be made durable.
[[nodiscard]] bool storeRunRecord(RunRecord& record);

// What the search for a run's record found.
struct RunRecordSearch {
    enum Kind {
        Found,       // record holds the latest undamaged copy
        Missing,     // neither copy is there
        Damaged,     // a copy is there, but none is whole and undamaged
        Unreadable,  // the state folder cannot be made or read
    } kind = Missing;
    std::optional<RunRecord> record;
    std::string folder;  // where it was looked for (empty when the state folder has no name)
};
RunRecordSearch findRunRecord(const RunId& id);

// Forgets the run (it finished); true when no copy is left.
bool dropRunRecord(const RunId& id);

// Every unfinished run whose record can be read, once each.
std::vector<RunRecord> allRunRecords();

}  // namespace vuzad
