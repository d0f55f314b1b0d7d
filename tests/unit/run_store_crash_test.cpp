#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_store.h"
#include "platform/doubles/faulty_file.h"
#include "platform/doubles/faulty_folders.h"
#include "platform/state_folder.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::randomBytes;
using Loss = FaultyFile::Loss;

constexpr uint64_t ZoneChunks = 3;
constexpr uint16_t Year = 1777, Month = 3;

// The state folder's base, which exists: /home/state, or C:\home\state.
const std::string StateHome = NativePathStyle == PathStyle::Windows ? "C:\\home\\state" : "/home/state";

// The state folder on folders that keep only what was flushed, for as long
// as the object lives: its base is StateHome, which exists; the program's
// own folders under it do not yet (the first run ever).
class StateOnFaultyFolders {
public:
    ~StateOnFaultyFolders() { useStateFolderSystem(nullptr); }
    // A fresh disk whose changes count as operations of the file.
    FaultyFolders& fresh(FaultyFile& file) {
        folders_ = std::make_unique<FaultyFolders>();
        folders_->makeDurableFolder(StateHome);
        folders_->countWith([&file] { return file.operation(); });
        useStateFolderSystem(folders_.get());
        return *folders_;
    }

private:
    testing::StateHomeAt home_{StateHome};
    std::unique_ptr<FaultyFolders> folders_;
};

// The program's steps around a file run, on the faulty file and folders:
// each store of the log and the record (both copies), and after the first
// one the mark, durable on the file in one step, before the first byte
// changes.
struct RecordedRun {
    RunRecord record;
    bool marked = false;
    ProgressJournal on(FaultyFile& file) {
        return [this, &file](const RunProgress& progress) {
            record.progress = progress;
            record.progress.appended.clear();
            if (!storeRunRecord(record, progress.appended)) return false;
            if (!marked) {
                if (!file.operation()) return false;
                marked = true;
            }
            return true;
        };
    }
};

std::vector<int64_t> wordsOf(const KeyBits& key) {
    return std::vector<int64_t>(key.words(), key.words() + KeyWordCount);
}

// The machine stops at every step of the first run ever (its state folders
// not made yet), a file's run and the state folder's files and folders
// alike, and loses every write and every name that was not flushed. After
// the restart, a file whose bytes changed carries its mark, the mark's
// record is found, and the same key finishes the run to the bytes of a
// complete one.
TEST(RunStoreCrash, EveryStopOfTheFirstRunEverLeavesTheRunRecoverable) {
    auto key = std::make_unique<KeyBits>();
    for (int32_t p : {3, 40, 700}) key->toggle(p);
    const std::vector<uint8_t> plain = randomBytes(4 * 262150 + 4057, 77);
    std::vector<uint8_t> encrypted = plain;
    ASSERT_TRUE(transformInMemory(encrypted, *key, Year, Month));
    StateOnFaultyFolders state;

    uint64_t operations = 0;
    {
        FaultyFile whole(plain);
        state.fresh(whole);
        RecordedRun run;
        run.record.runId = newRunId();
        auto words = wordsOf(*key);
        KeystreamState stream{words.data()};
        prepareKeyWords(stream, Year, Month);
        ASSERT_EQ(transformOpenFile(whole, stream, sumKeyFor(*key, Year, Month, run.record.runId), {}, run.on(whole),
                                    ZoneChunks),
                  FileRunResult::Done);
        operations = whole.operations();
    }
    ASSERT_GT(operations, 20u);
    int recovered = 0;
    for (uint64_t stop = 0; stop < operations; ++stop) {
        for (Loss loss : {Loss::AllLost, Loss::TornLastWrite}) {
            SCOPED_TRACE(::testing::Message() << "stopped after " << stop << " loss " << int(loss));
            FaultyFile file(plain);
            file.stopAfter(stop);
            FaultyFolders& folders = state.fresh(file);
            RecordedRun run;
            run.record.runId = newRunId();
            run.record.size = plain.size();
            {
                auto words = wordsOf(*key);
                KeystreamState stream{words.data()};
                prepareKeyWords(stream, Year, Month);
                ASSERT_NE(transformOpenFile(file, stream, sumKeyFor(*key, Year, Month, run.record.runId), {},
                                            run.on(file), ZoneChunks),
                          FileRunResult::Done);
            }
            folders.crash();
            FaultyFile restarted(file.diskAfterCrash(loss));
            if (!run.marked) {
                EXPECT_EQ(restarted.cache(), plain) << "nothing may change before the mark is on the file";
                continue;
            }
            const RunRecordSearch found = findRunRecord(run.record.runId);
            ASSERT_EQ(found.kind, RunRecordSearch::Found) << "a marked file's record survives the stop";
            auto words = wordsOf(*key);
            KeystreamState stream{words.data()};
            prepareKeyWords(stream, Year, Month);
            RunToFinish unfinished;
            unfinished.saved = found.record->progress;
            const RunLogRead log = readRunLog(run.record.runId, found.record->logStores);
            ASSERT_FALSE(log.damaged);
            ASSERT_EQ(log.stores, found.record->logStores) << "the log the record counts survives the stop";
            unfinished.log = log.entries;
            EXPECT_EQ(finishOpenFile(restarted, stream, sumKeyFor(*key, Year, Month, run.record.runId), unfinished, {},
                                     {}, ZoneChunks),
                      FileRunResult::Done);
            EXPECT_EQ(restarted.cache(), encrypted);
            ++recovered;
        }
    }
    EXPECT_GT(recovered, 0);
}

// Two copies: either one damaged or missing, the other finds the run; the
// later of two good copies wins.
TEST(RunStoreCrash, OneDamagedCopyLosesNothing) {
    StateOnFaultyFolders state;
    FaultyFile unused(std::vector<uint8_t>(10));
    FaultyFolders& folders = state.fresh(unused);
    RunRecord record;
    record.runId = newRunId();
    record.size = 5000;
    record.progress.phase = RunPhase::Tail;
    record.progress.zoneStart = 4993;
    record.progress.zoneEnd = 5000;
    record.progress.keptAsFound = {{42, 7}};
    ASSERT_TRUE(storeRunRecord(record));
    const std::string folder = childOf(childOf(*stateFolderPath(), "runs"), runIdText(record.runId));
    for (const char* damaged : {".run", ".copy"}) {
        SCOPED_TRACE(damaged);
        const std::string good = *folders.read(folder + ".run");
        ASSERT_TRUE(folders.writeAndSync(folder + damaged, good.substr(0, good.size() - 3)));
        const RunRecordSearch found = findRunRecord(record.runId);
        ASSERT_EQ(found.kind, RunRecordSearch::Found);
        ASSERT_EQ(found.record->progress.keptAsFound.size(), 1u);
        EXPECT_EQ(found.record->progress.keptAsFound[0].offset, 42u);
        ASSERT_TRUE(storeRunRecord(record));
    }
    ASSERT_TRUE(folders.writeAndSync(folder + ".copy", "older"));
    RunRecord later = record;
    later.progress.zoneStart = 4900;
    ASSERT_TRUE(storeRunRecord(later));
    ASSERT_TRUE(folders.writeAndSync(folder + ".copy", encodeRunRecord(record)));
    EXPECT_EQ(findRunRecord(record.runId).record->progress.zoneStart, 4900u) << "the later store wins";
    ASSERT_TRUE(folders.writeAndSync(folder + ".run", "x"));
    ASSERT_TRUE(folders.writeAndSync(folder + ".copy", "y"));
    EXPECT_EQ(findRunRecord(record.runId).kind, RunRecordSearch::Damaged);
    ASSERT_TRUE(dropRunRecord(record.runId));
    EXPECT_EQ(findRunRecord(record.runId).kind, RunRecordSearch::Missing);
}

// A finished run's record is kept with its log for copies of the file, and
// pruned once it finished more than the days kept ago, or, oldest first,
// once finished runs take more than the bytes kept; a pruned run is told
// apart from a lost one. Unfinished runs are never pruned.
TEST(RunStore, FinishedRunsAreKeptThenPrunedByAgeAndSize) {
    const int64_t day = 24 * 3600, now = 2000000000;
    auto storeRun = [](uint64_t logBytes) {
        RunRecord record;
        record.runId = newRunId();
        record.size = 5000;
        EXPECT_TRUE(storeRunRecord(record, {LogEntry{LogEntry::Before, 0, 5000, {1, 2}}}));
        record.logBytes = logBytes;
        return record;
    };
    RunRecord unfinished = storeRun(1 << 20);
    RunRecord old = storeRun(1000), recent = storeRun(600), newest = storeRun(600);
    ASSERT_TRUE(keepFinishedRun(old, now - 91 * day));
    ASSERT_TRUE(keepFinishedRun(recent, now - 10 * day));
    ASSERT_TRUE(keepFinishedRun(newest, now - day));
    EXPECT_EQ(allRunRecords().size(), 1u) << "finished runs are not unfinished ones";
    const RunRecordSearch kept = findRunRecord(recent.runId);
    ASSERT_EQ(kept.kind, RunRecordSearch::Found);
    EXPECT_NE(kept.record->finishedAt, 0);
    EXPECT_EQ(readRunLog(recent.runId, kept.record->logStores).stores, 1u) << "its log is kept with it";

    EXPECT_EQ(pruneFinishedRuns(now, 90, 1000), 2u) << "the old one by age, then the older of two over the bound";
    EXPECT_EQ(findRunRecord(old.runId).kind, RunRecordSearch::Pruned);
    EXPECT_EQ(findRunRecord(recent.runId).kind, RunRecordSearch::Pruned);
    EXPECT_EQ(readRunLog(recent.runId, 1).stores, 0u) << "its log goes with it";
    EXPECT_EQ(findRunRecord(newest.runId).kind, RunRecordSearch::Found);
    EXPECT_EQ(findRunRecord(unfinished.runId).kind, RunRecordSearch::Found);
    EXPECT_EQ(findRunRecord(newRunId()).kind, RunRecordSearch::Missing) << "never recorded: lost, not pruned";
}

}  // namespace
}  // namespace vuzad
