#include "engine/runs/run_store.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "base/paths.h"
#include "platform/state_folder.h"

namespace vuzad {

namespace {

constexpr std::string_view FirstCopy = ".run";
constexpr std::string_view SecondCopy = ".copy";
// A finished run's record goes by other names, so that what is unfinished
// is plain to see in the folder.
constexpr std::string_view FinishedCopy = ".done";
constexpr std::string_view FinishedSecondCopy = ".done.copy";
constexpr std::string_view LogSuffix = ".log";
constexpr std::string_view PrunedList = "pruned";

std::optional<std::string> runsFolder() { return stateSubfolder("runs"); }

std::string copyPath(const std::string& folder, const RunId& id, std::string_view copy) {
    return childOf(folder, runIdText(id) + std::string(copy));
}

std::string logPath(const std::string& folder, const RunId& id, uint64_t store) {
    return childOf(folder, runIdText(id) + "." + std::to_string(store) + std::string(LogSuffix));
}

// The latest whole copy of each run's record in the folder.
std::map<RunId, RunRecord> latestRecords(const std::string& folder) {
    std::map<RunId, RunRecord> latest;
    for (const std::string& name : filesIn(folder)) {
        if (!name.ends_with(FirstCopy) && !name.ends_with(SecondCopy) && !name.ends_with(FinishedCopy)) continue;
        auto bytes = readStateFile(childOf(folder, name));
        if (!bytes) continue;
        auto record = decodeRunRecord(*bytes);
        if (!record) continue;
        auto [at, added] = latest.emplace(record->runId, *record);
        if (!added && record->sequence > at->second.sequence) at->second = std::move(*record);
    }
    return latest;
}

}  // namespace

bool storeRunRecord(RunRecord& record, const std::vector<LogEntry>& appended) {
    auto folder = runsFolder();
    if (!folder) return false;
    ++record.sequence;
    std::string log;
    std::string logFile;
    if (!appended.empty()) {
        log = encodeLogEntries(record.runId, record.logStores, appended);
        logFile = logPath(*folder, record.runId, record.logStores);
        ++record.logStores;
        record.logBytes += log.size();
    }
    const std::string bytes = encodeRunRecord(record);
    // The log's new store first, then both copies, with one flush of the
    // folder: a crash leaves each copy of this store or of the one before,
    // and either describes the file (the sequence number tells the later); a
    // log store that the record does not count yet is only knowledge ahead.
    std::vector<std::pair<std::string, std::string_view>> files;
    if (!log.empty()) files.emplace_back(logFile, log);
    files.emplace_back(copyPath(*folder, record.runId, SecondCopy), bytes);
    files.emplace_back(copyPath(*folder, record.runId, FirstCopy), bytes);
    return writeFilesDurably(files);
}

RunRecordSearch findRunRecord(const RunId& id) {
    RunRecordSearch search;
    auto folder = runsFolder();
    if (!folder) {
        search.kind = RunRecordSearch::Unreadable;
        search.folder = stateFolderPath().value_or(std::string());
        if (!search.folder.empty()) search.folder = childOf(search.folder, "runs");
        return search;
    }
    search.folder = *folder;
    bool seen = false, unreadable = false;
    // An unfinished run's copies first; a finished run's where there is none.
    for (std::string_view copy : {FirstCopy, SecondCopy, FinishedCopy, FinishedSecondCopy}) {
        if (search.record && (copy == FinishedCopy || copy == FinishedSecondCopy)) break;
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
    else if (const auto pruned = readStateFile(childOf(*folder, PrunedList));
             pruned && pruned->find(runIdText(id)) != std::string::npos)
        search.kind = RunRecordSearch::Pruned;
    return search;
}

RunLogRead readRunLog(const RunId& id, uint64_t stores) {
    RunLogRead log;
    auto folder = runsFolder();
    if (!folder) return log;
    // Stores beyond the record's count are read too: a crash between a
    // store of the log and the record's leaves one, and it describes the
    // same run's bytes.
    for (uint64_t n = 0;; ++n) {
        StateFileRead read = readStateFileOrWhy(logPath(*folder, id, n));
        if (read.missing && n >= stores) break;
        auto entries = read.bytes ? decodeLogEntries(*read.bytes, id, n) : std::nullopt;
        if (!entries) {
            log.damaged = !read.missing;
            break;
        }
        log.entries.insert(log.entries.end(), entries->begin(), entries->end());
        log.stores = n + 1;
    }
    return log;
}

bool keepFinishedRun(RunRecord& record, int64_t now) {
    auto folder = runsFolder();
    if (!folder) return false;
    // What a copy of the file needs is the log and the check; the progress
    // of this file's finish is of no use to it.
    record.finishedAt = std::max<int64_t>(now, 1);
    record.progress.found.clear();
    record.progress.keptAsFound.clear();
    ++record.sequence;
    const std::string bytes = encodeRunRecord(record);
    // The finished record is durable before the unfinished one goes: a
    // crash between leaves both, and the unfinished one is found first.
    return writeFilesDurably({{copyPath(*folder, record.runId, FinishedSecondCopy), bytes},
                              {copyPath(*folder, record.runId, FinishedCopy), bytes}}) &&
           removeFilesDurably(
               {copyPath(*folder, record.runId, FirstCopy), copyPath(*folder, record.runId, SecondCopy)});
}

bool dropRunRecord(const RunId& id) {
    auto folder = runsFolder();
    if (!folder) return false;
    const std::string prefix = runIdText(id) + ".";
    std::vector<std::string> paths = {copyPath(*folder, id, FirstCopy), copyPath(*folder, id, SecondCopy),
                                      copyPath(*folder, id, FinishedCopy), copyPath(*folder, id, FinishedSecondCopy)};
    for (const std::string& name : filesIn(*folder))
        if (name.starts_with(prefix) && name.ends_with(LogSuffix)) paths.push_back(childOf(*folder, name));
    // All with one flush of the folder: a crash before it may leave some,
    // which a search finds whole (the run, finished).
    return removeFilesDurably(paths);
}

size_t pruneFinishedRuns(int64_t now, int64_t days, uint64_t bytes) {
    auto folder = runsFolder();
    if (!folder) return 0;
    std::vector<RunRecord> finished;
    for (auto& [id, record] : latestRecords(*folder))
        if (record.finishedAt != 0) finished.push_back(std::move(record));
    // Newest first: the ones kept are the latest that fit the bound.
    std::sort(finished.begin(), finished.end(),
              [](const RunRecord& a, const RunRecord& b) { return a.finishedAt > b.finishedAt; });
    const int64_t oldest = now - days * 24 * 3600;
    uint64_t total = 0;
    std::string noted = readStateFile(childOf(*folder, PrunedList)).value_or(std::string());
    size_t dropped = 0;
    for (const RunRecord& record : finished) {
        total += record.logBytes;
        if (record.finishedAt >= oldest && total <= bytes) continue;
        // The id is noted before the record goes, so that a copy met later
        // is told its record was pruned, not lost.
        noted += runIdText(record.runId) + "\n";
        if (!writeFileDurably(childOf(*folder, PrunedList), noted)) break;
        if (dropRunRecord(record.runId)) ++dropped;
    }
    return dropped;
}

std::vector<RunRecord> allRunRecords() {
    auto folder = runsFolder();
    if (!folder) return {};
    std::vector<RunRecord> records;
    for (auto& [id, record] : latestRecords(*folder))
        if (record.finishedAt == 0) records.push_back(std::move(record));
    return records;
}

int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace vuzad
