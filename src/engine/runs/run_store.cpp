#include "engine/runs/run_store.h"

#include <map>

#include "base/paths.h"
#include "platform/state_folder.h"

namespace vuzad {

namespace {

constexpr std::string_view FirstCopy = ".run";
constexpr std::string_view SecondCopy = ".copy";

std::optional<std::string> runsFolder() { return stateSubfolder("runs"); }

std::string copyPath(const std::string& folder, const RunId& id, std::string_view copy) {
    return childOf(folder, runIdText(id) + std::string(copy));
}

}  // namespace

bool storeRunRecord(RunRecord& record) {
    auto folder = runsFolder();
    if (!folder) return false;
    ++record.sequence;
    const std::string bytes = encodeRunRecord(record);
    // Both copies at once, with one flush of the folder: a crash leaves each
    // copy of this store or of the one before, and either describes the
    // file (the sequence number tells the later).
    return writeFilesDurably(
        {{copyPath(*folder, record.runId, SecondCopy), bytes}, {copyPath(*folder, record.runId, FirstCopy), bytes}});
}

RunRecordSearch findRunRecord(const RunId& id) {
    RunRecordSearch search;
    auto folder = runsFolder();
    if (!folder) {
        search.kind = RunRecordSearch::Unreadable;
        search.folder = stateFolderPath().value_or(std::string());
        if (!search.folder.empty()) search.folder += "/runs";
        return search;
    }
    search.folder = *folder;
    bool seen = false, unreadable = false;
    for (std::string_view copy : {FirstCopy, SecondCopy}) {
        StateFileRead read = readStateFileOrWhy(copyPath(*folder, id, copy));
        if (read.missing) continue;
        if (!read.bytes) {
            unreadable = true;
            continue;
        }
        seen = true;
        auto record = decodeRunRecord(*read.bytes);
        if (!record || record->runId != id) continue;
        if (!search.record || record->sequence > search.record->sequence) search.record = std::move(record);
    }
    if (search.record) search.kind = RunRecordSearch::Found;
    else if (unreadable) search.kind = RunRecordSearch::Unreadable;
    else if (seen) search.kind = RunRecordSearch::Damaged;
    return search;
}

bool dropRunRecord(const RunId& id) {
    auto folder = runsFolder();
    if (!folder) return false;
    // Both with one flush of the folder: a crash before it may leave either
    // copy, which a search finds whole (the run, finished).
    return removeFilesDurably({copyPath(*folder, id, FirstCopy), copyPath(*folder, id, SecondCopy)});
}

std::vector<RunRecord> allRunRecords() {
    std::map<RunId, RunRecord> latest;
    auto folder = runsFolder();
    if (!folder) return {};
    for (const std::string& name : filesIn(*folder)) {
        auto bytes = readStateFile(childOf(*folder, name));
        if (!bytes) continue;
        auto record = decodeRunRecord(*bytes);
        if (!record) continue;
        auto [at, added] = latest.emplace(record->runId, *record);
        if (!added && record->sequence > at->second.sequence) at->second = std::move(*record);
    }
    std::vector<RunRecord> records;
    for (auto& [id, record] : latest) records.push_back(std::move(record));
    return records;
}

}  // namespace vuzad
