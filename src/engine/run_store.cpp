/*
 * Keeps each unfinished run's record as its own file in the state folder's "runs" subfolder, named
 * from the file's device and inode numbers in hex. Storing writes the encoded record durably,
 * loading reads and decodes it and accepts it only when its full identity (device, inode and
 * birth) matches the file asked for, dropping removes it, and the scan decodes every file in the
 * folder.
 */
#include "engine/run_store.h"

#include <cstdio>

#include "platform/state_folder.h"

namespace vuzad {

namespace {

std::optional<std::string> recordPath(const FileIdentity& file) {
    auto folder = stateSubfolder("runs");
    if (!folder) return std::nullopt;
    char name[48];
    // Device 0x803 and inode 0x1a2b give "/803-1a2b.run"; two 16-digit hex numbers plus "/", "-"
    // and ".run" come to 38 characters, so 48 always fits.
    std::snprintf(name, sizeof name, "/%llx-%llx.run", static_cast<unsigned long long>(file.device),
                  static_cast<unsigned long long>(file.inode));
    return *folder + name;
}

}  // namespace

bool storeRunRecord(const RunRecord& record) {
    auto path = recordPath(fileOfRun(record));
    return path && writeFileDurably(*path, encodeRunRecord(record));
}

std::optional<RunRecord> loadRunRecord(const FileIdentity& file) {
    auto path = recordPath(file);
    if (!path) return std::nullopt;
    auto bytes = readStateFile(*path);
    if (!bytes) return std::nullopt;
    auto record = decodeRunRecord(*bytes);
    if (!record || fileOfRun(*record) != file) {
        // A record with the same device and inode but another birth belongs to an earlier file
        // that reused the inode number, so it is removed rather than left to be matched again.
        if (record && record->device == file.device && record->inode == file.inode) (void)removeFileDurably(*path);
        return std::nullopt;
    }
    return record;
}

bool dropRunRecord(const FileIdentity& file) {
    auto path = recordPath(file);
    return path && removeFileDurably(*path);
}

std::vector<RunRecord> allRunRecords() {
    std::vector<RunRecord> records;
    auto folder = stateSubfolder("runs");
    if (!folder) return records;
    for (const std::string& name : filesIn(*folder)) {
        auto bytes = readStateFile(*folder + "/" + name);
        if (!bytes) continue;
        // Files that cannot be read or decoded are skipped, so one damaged record does not hide
        // the others.
        if (auto record = decodeRunRecord(*bytes)) records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace vuzad
