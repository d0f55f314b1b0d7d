#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/run_record.h"
#include "platform/files.h"

namespace vuzad {

// The records of unfinished runs: one file per run in the state folder's
// "runs" folder, named after the file's identity, each replaced whole and
// durably (a crash leaves the old record or the new one, never a mix).
// Plain files suffice: a run has one writer, the program that holds the
// file's lock, and a record is only ever replaced as a whole.

// The file a record's run works on.
inline FileIdentity fileOfRun(const RunRecord& record) { return {record.device, record.inode, record.birth}; }

// Stores the record; false when it could not be made durable.
[[nodiscard]] bool storeRunRecord(const RunRecord& record);
// The record of the run on the file with this identity, if one is unfinished.
// A record left by a removed file whose inode number the file now has is
// dropped.
std::optional<RunRecord> loadRunRecord(const FileIdentity& file);
// Forgets the run (it finished, or its file is gone); true when no record is left.
bool dropRunRecord(const FileIdentity& file);

// Every unfinished run, for the folder scan.
std::vector<RunRecord> allRunRecords();

}  // namespace vuzad
