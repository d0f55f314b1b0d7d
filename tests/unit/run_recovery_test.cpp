#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "engine/runs/run_record.h"
#include "platform/doubles/faulty_file.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::randomBytes;
using Loss = FaultyFile::Loss;

// Zones of three chunks, so that small files cross several zone edges.
constexpr uint64_t ZoneChunks = 3;

std::unique_ptr<KeyBits> keyWith(std::initializer_list<int32_t> positions) {
    auto key = std::make_unique<KeyBits>();
    for (int32_t p : positions) key->toggle(p);
    return key;
}

// A run's stored record as the program keeps it: replaced whole, or not at
// all once the machine has stopped (or once `stores` stores have been made:
// a run stopped at a chosen commit, whatever its threads do meanwhile).
struct Journal {
    std::optional<RunProgress> saved;
    int stores = -1;
    ProgressJournal on(FaultyFile& file) {
        return [this, &file](const RunProgress& progress) {
            if (stores == 0 || !file.operation()) return false;
            if (stores > 0) --stores;
            saved = progress;
            return true;
        };
    }
};

FileRunResult runFresh(FaultyFile& file, Journal& journal, const KeyBits& key, uint64_t zoneChunks = ZoneChunks) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    return transformOpenFile(file, state, {}, journal.on(file), zoneChunks).result;
}

FileRunOutcome finishWith(FaultyFile& file, Journal& journal, const KeyBits& key, uint64_t zoneChunks = ZoneChunks,
                          KeyVerdict keyCheck = KeyVerdict::CannotTell) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    const RunProgress saved = *journal.saved;
    return finishOpenFile(file, state, saved, {}, journal.on(file), zoneChunks, 0, keyCheck);
}

FileRunResult finish(FaultyFile& file, Journal& journal, const KeyBits& key, uint64_t zoneChunks = ZoneChunks) {
    return finishWith(file, journal, key, zoneChunks).result;
}

const Loss AllLosses[] = {Loss::AllLost,      Loss::NoneLost,      Loss::EveryOtherPage,
                          Loss::OddPagesOnly, Loss::TornLastWrite, Loss::TornPageAtEnd};

std::vector<uint8_t> transformed(std::vector<uint8_t> bytes, const KeyBits& key) {
    EXPECT_TRUE(transformInMemory(bytes, key, 1777, 3));
    return bytes;
}

// Sizes: one chunk; one zone of three chunks; and three zones, the last one
// short, with the tail across a page edge (four bytes before it, three
// after), so that a crash can fall in a later zone with the first ones done
// and can tear one of the tail's pages beside the other one untouched.
const size_t Sizes[] = {5000, 3 * 262150, 7 * 262150 + 4057};

// The machine stops after every possible number of operations of a run, in
// both directions, with the unflushed writes lost in every way the model
// knows; the same key then finishes the run, and the bytes are exactly those
// of a complete run. Where the machine stopped before the record was first
// stored, the file must be untouched.
TEST(RunRecovery, EveryCrashPointIsFinishedToTheCompleteRunsBytes) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    for (size_t size : Sizes) {
        const std::vector<uint8_t> plain = randomBytes(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> encrypted = transformed(plain, key);
        for (bool encrypting : {true, false}) {
            const std::vector<uint8_t>& before = encrypting ? plain : encrypted;
            const std::vector<uint8_t>& after = encrypting ? encrypted : plain;
            FaultyFile whole(before);
            Journal unused;
            ASSERT_EQ(runFresh(whole, unused, key), FileRunResult::Done);
            ASSERT_EQ(whole.diskAfterCrash(Loss::AllLost), after) << "a complete run is flushed";
            const uint64_t operations = whole.operations();
            for (uint64_t stop = 0; stop < operations; ++stop) {
                for (Loss loss : AllLosses) {
                    SCOPED_TRACE(::testing::Message() << "size " << size << (encrypting ? " encrypting" : " decrypting")
                                                      << " stopped after " << stop << " loss " << int(loss));
                    FaultyFile file(before);
                    file.stopAfter(stop);
                    Journal journal;
                    ASSERT_NE(runFresh(file, journal, key), FileRunResult::Done);
                    FaultyFile restarted(file.diskAfterCrash(loss));
                    if (!journal.saved) {
                        EXPECT_EQ(restarted.cache(), before) << "nothing may change before the record is stored";
                        continue;
                    }
                    EXPECT_EQ(finish(restarted, journal, key), FileRunResult::Done);
                    EXPECT_EQ(restarted.diskAfterCrash(Loss::AllLost), after);
                    EXPECT_EQ(journal.saved->phase, RunPhase::Marker);
                }
            }
        }
    }
}

// Finishing can itself be cut short, any number of times: each restart
// finishes from the record the last attempt left.
TEST(RunRecovery, AnInterruptedFinishIsFinishedAgain) {
    const auto keyHeld = keyWith({9, 10});
    const KeyBits& key = *keyHeld;
    const std::vector<uint8_t> plain = randomBytes(7 * 262150 + 1000, 3);
    const std::vector<uint8_t> expected = transformed(plain, key);
    FaultyFile file(plain);
    file.stopAfter(7);  // the second zone's record stored, one of its chunks written
    Journal journal;
    ASSERT_NE(runFresh(file, journal, key), FileRunResult::Done);
    std::vector<uint8_t> disk = file.diskAfterCrash(Loss::TornLastWrite);
    for (uint64_t stop = 0; stop < 4; ++stop) {
        FaultyFile again(disk);
        again.stopAfter(stop);
        EXPECT_NE(finish(again, journal, key), FileRunResult::Done);
        disk = again.diskAfterCrash(stop % 2 ? Loss::EveryOtherPage : Loss::TornLastWrite);
    }
    FaultyFile last(disk);
    EXPECT_EQ(finish(last, journal, key), FileRunResult::Done);
    EXPECT_EQ(last.diskAfterCrash(Loss::AllLost), expected);
}

// Another key is refused before a byte is written, wherever the run
// stopped after changing bytes: in its first zone (its pages do not fit the
// other keystream), in a later zone (the file's first bytes do not), at the
// tail and at the marker. (Before any byte changed, nothing in the file can
// tell; the record's key check does, before the file run is asked.)
TEST(RunRecovery, AnotherKeyIsRefusedWithNothingChanged) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({3, 40, 701});
    const KeyBits& other = *otherHeld;
    const std::vector<uint8_t> plain = randomBytes(7 * 262150 + 1000, 8);
    FaultyFile whole(plain);
    Journal unused;
    ASSERT_EQ(runFresh(whole, unused, key), FileRunResult::Done);
    for (uint64_t stop : {uint64_t{2}, uint64_t{4}, whole.operations() - 3, whole.operations() - 1}) {
        SCOPED_TRACE(stop);
        FaultyFile file(plain);
        file.stopAfter(stop);
        Journal journal;
        ASSERT_NE(runFresh(file, journal, key), FileRunResult::Done);
        ASSERT_TRUE(journal.saved);
        const std::vector<uint8_t> disk = file.diskAfterCrash(Loss::NoneLost);
        FaultyFile restarted(disk);
        const RunProgress saved = *journal.saved;
        EXPECT_EQ(finish(restarted, journal, other), FileRunResult::NotTheRunsKey);
        EXPECT_EQ(restarted.diskAfterCrash(Loss::NoneLost), disk);
        EXPECT_EQ(journal.saved->zoneStart, saved.zoneStart) << "the record is kept";
    }
}

// A record that cannot belong to this file (another size, so other chunk
// edges) is refused rather than trusted.
TEST(RunRecovery, ARecordThatDoesNotFitTheFileIsRefused) {
    const auto keyHeld = keyWith({1});
    const KeyBits& key = *keyHeld;
    FaultyFile file(randomBytes(10000, 1));
    file.stopAfter(2);
    Journal journal;
    ASSERT_NE(runFresh(file, journal, key), FileRunResult::Done);
    std::vector<uint8_t> shorter = file.diskAfterCrash(Loss::NoneLost);
    shorter.resize(9000);
    FaultyFile restarted(shorter);
    EXPECT_EQ(finish(restarted, journal, key), FileRunResult::NotTheRunsKey);
    EXPECT_EQ(restarted.cache(), shorter);
}

// What a restart finds: the disk and the stored record. Cuts that leave the
// same are tried once.
std::pair<uint64_t, uint64_t> restartState(const std::vector<uint8_t>& disk, const Journal& journal) {
    RunRecord record;
    if (journal.saved) record.progress = *journal.saved;
    const std::string stored = encodeRunRecord(record);
    return {pieceSum(disk), pieceSum({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()})};
}

// A cut during the finish, at each of its operations, after a cut at each
// operation of the run, with the unflushed writes of either cut lost in
// every way the model knows: the next finish still brings the file to the
// complete run's bytes. A page torn by the run one way and by the finish the
// other way (TornLastWrite, then TornPageAtEnd) would hold two split points
// if the finish wrote before its record said how it found the page. Small
// files, each with its tail across a page edge: one chunk, and two chunks
// in zones of one chunk each.
TEST(RunRecovery, ACutDuringTheFinishIsFinishedToo) {
    const auto keyHeld = keyWith({2, 33, 512});
    const KeyBits& key = *keyHeld;
    struct Case {
        size_t size;
        uint64_t zoneChunks;
    };
    // One direction: the run is the same XOR either way, over other bytes.
    for (const Case c : {Case{3 * 4096 + 3, 1}, Case{262150 + 4093, 1}}) {
        const std::vector<uint8_t> before = randomBytes(c.size, static_cast<uint32_t>(c.size));
        const std::vector<uint8_t> after = transformed(before, key);
        FaultyFile whole(before);
        Journal unused;
        ASSERT_EQ(runFresh(whole, unused, key, c.zoneChunks), FileRunResult::Done);
        std::set<std::pair<uint64_t, uint64_t>> tried, triedAgain;
        for (uint64_t stop = 0; stop < whole.operations(); ++stop) {
            for (Loss loss : AllLosses) {
                FaultyFile file(before);
                file.stopAfter(stop);
                Journal journal;
                ASSERT_NE(runFresh(file, journal, key, c.zoneChunks), FileRunResult::Done);
                if (!journal.saved) continue;
                const std::vector<uint8_t> cut = file.diskAfterCrash(loss);
                if (!tried.insert(restartState(cut, journal)).second) continue;
                FaultyFile uncut(cut);
                Journal measure = journal;
                ASSERT_EQ(finish(uncut, measure, key, c.zoneChunks), FileRunResult::Done);
                for (uint64_t again = 0; again < uncut.operations(); ++again) {
                    for (Loss lossAgain : AllLosses) {
                        SCOPED_TRACE(::testing::Message()
                                     << "size " << c.size << " run cut after " << stop << " loss " << int(loss)
                                     << ", finish cut after " << again << " loss " << int(lossAgain));
                        FaultyFile finishing(cut);
                        finishing.stopAfter(again);
                        Journal second = journal;
                        ASSERT_NE(finish(finishing, second, key, c.zoneChunks), FileRunResult::Done);
                        const std::vector<uint8_t> cutAgain = finishing.diskAfterCrash(lossAgain);
                        if (!triedAgain.insert(restartState(cutAgain, second)).second) continue;
                        FaultyFile last(cutAgain);
                        const FileRunOutcome outcome = finishWith(last, second, key, c.zoneChunks);
                        ASSERT_EQ(outcome.result, FileRunResult::Done);
                        EXPECT_TRUE(outcome.keptAsFound.empty());
                        ASSERT_EQ(last.diskAfterCrash(Loss::AllLost), after);
                    }
                }
            }
        }
    }
}

// Where a run stops, for the tests of changed bytes: eight chunks in zones
// of three, the run stopped as its store number `stores` + 1 fails, with
// every write it made kept (or, lostWrites, none that was not flushed).
struct StoppedRun {
    std::vector<uint8_t> plain, complete, disk;
    Journal journal;
};

StoppedRun stoppedRun(const KeyBits& key, int stores, bool lostWrites = false) {
    StoppedRun run;
    run.plain = randomBytes(7 * 262150 + 1000, 77);
    run.complete = transformed(run.plain, key);
    FaultyFile file(run.plain);
    run.journal.stores = stores;
    EXPECT_EQ(runFresh(file, run.journal, key), FileRunResult::RecordFailed);
    run.journal.stores = -1;
    run.disk = file.diskAfterCrash(lostWrites ? Loss::AllLost : Loss::NoneLost);
    return run;
}

// Sixteen bytes written by another program at `at`.
void changeBytes(std::vector<uint8_t>& disk, size_t at) {
    for (size_t i = 0; i < 16; ++i) disk[at + i] ^= static_cast<uint8_t>(0x5A + i);
}

// A page of the hot zone changed by another program does not hold the rest
// of the file: the run's key finishes every other byte, keeps the page as
// found and names it; another key is still refused with nothing written.
// What shows the key: once the first zone is done, the probe of the file's
// first bytes; in the first zone, the pieces the run wrote that the key
// turns back; and the record's key check, which alone can vouch for the key
// when the file shows nothing (the run's writes were lost) or when the
// first bytes themselves were changed.
TEST(RunRecovery, AChangedPageIsKeptAsFoundAndTheRestFinished) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({3, 40, 701});
    const KeyBits& other = *otherHeld;
    const size_t chunk = 262150;
    struct Case {
        const char* what;
        int stores;           // the run stops as its next store fails
        bool lostWrites;      // the run's unflushed writes never reached the disk
        size_t changedAt;     // where another program wrote
        KeyVerdict keyCheck;  // the record's key check on the run's key
        bool finished;        // whether the run's key finishes the file
        Piece kept;           // the first page kept as found
        size_t pages = 1;     // pages changed, one after the other from changedAt
    };
    const Case cases[] = {
        {"later zone, the probe shows the key", 3, false, 4 * chunk + 5000, KeyVerdict::CannotTell, true,
         Piece{(4 * chunk + 5000) / 4096 * 4096, 4096}},
        {"first zone, the run's pieces show the key", 1, false, chunk + 9000, KeyVerdict::CannotTell, true,
         Piece{(chunk + 9000) / 4096 * 4096, 4096}},
        {"first zone, the changed page is the first", 1, false, 100, KeyVerdict::CannotTell, true, Piece{0, 4096}},
        {"first zone, six changed pages before the run's pieces that show the key", 1, false, 100,
         KeyVerdict::CannotTell, true, Piece{0, 4096}, 6},
        {"first zone, nothing written shows the key", 1, true, chunk + 9000, KeyVerdict::CannotTell, false, {}},
        {"first zone, nothing written, the key check shows the key", 1, true, chunk + 9000, KeyVerdict::Matches, true,
         Piece{(chunk + 9000) / 4096 * 4096, 4096}},
        {"first bytes changed after the first zone, nothing shows the key",
         3,
         false,
         100,
         KeyVerdict::CannotTell,
         false,
         {}},
        {"first bytes changed after the first zone, the key check shows the key", 3, false, 100, KeyVerdict::Matches,
         true, Piece{0, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoppedRun run = stoppedRun(key, c.stores, c.lostWrites);
        ASSERT_TRUE(run.journal.saved);
        for (size_t page = 0; page < c.pages; ++page) changeBytes(run.disk, c.changedAt + page * 4096);

        FaultyFile wrongKey(run.disk);
        Journal untouched = run.journal;
        EXPECT_EQ(finishWith(wrongKey, untouched, other, ZoneChunks, KeyVerdict::CannotTell).result,
                  FileRunResult::NotTheRunsKey);
        EXPECT_EQ(wrongKey.cache(), run.disk) << "another key writes nothing";

        FaultyFile file(run.disk);
        Journal journal = run.journal;
        const FileRunOutcome outcome = finishWith(file, journal, key, ZoneChunks, c.keyCheck);
        if (!c.finished) {
            EXPECT_EQ(outcome.result, FileRunResult::NotTheRunsKey);
            EXPECT_EQ(file.cache(), run.disk);
            continue;
        }
        ASSERT_EQ(outcome.result, FileRunResult::Done);
        ASSERT_EQ(outcome.keptAsFound.size(), c.pages);
        std::vector<uint8_t> expected = run.complete;
        for (size_t page = 0; page < c.pages; ++page) {
            const Piece& kept = outcome.keptAsFound[page];
            EXPECT_EQ(kept.offset, c.kept.offset + page * 4096);
            EXPECT_EQ(kept.length, c.kept.length);
            std::copy_n(run.disk.begin() + static_cast<ptrdiff_t>(kept.offset), kept.length,
                        expected.begin() + static_cast<ptrdiff_t>(kept.offset));
        }
        EXPECT_EQ(file.diskAfterCrash(Loss::AllLost), expected) << "every other byte is finished, the page kept";
        EXPECT_EQ(journal.saved->phase, RunPhase::Marker);
    }
}

// A first page kept as found in the first zone does not lock the key out
// later: the finish is cut once the zone moved on, and the next finish,
// with no key check to vouch, still takes the run's key (the probe now
// stands for the page as it was kept) and still names the page; another
// key is still refused.
TEST(RunRecovery, AFirstPageKeptAsFoundStillShowsTheKeyLater) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({4});
    StoppedRun run = stoppedRun(key, 1);
    changeBytes(run.disk, 100);
    FaultyFile file(run.disk);
    Journal journal = run.journal;
    journal.stores = 2;  // the finish describes the zone again, then records the next one, then stops
    EXPECT_EQ(finish(file, journal, key), FileRunResult::RecordFailed);
    journal.stores = -1;
    ASSERT_GT(journal.saved->zoneStart, 0u);
    const std::vector<uint8_t> cut = file.diskAfterCrash(Loss::NoneLost);

    FaultyFile wrongKey(cut);
    Journal kept = journal;
    EXPECT_EQ(finish(wrongKey, kept, *otherHeld), FileRunResult::NotTheRunsKey);

    FaultyFile again(cut);
    const FileRunOutcome outcome = finishWith(again, journal, key);
    ASSERT_EQ(outcome.result, FileRunResult::Done);
    ASSERT_EQ(outcome.keptAsFound.size(), 1u);
    EXPECT_EQ(outcome.keptAsFound[0].offset, 0u);
    std::vector<uint8_t> expected = run.complete;
    std::copy_n(run.disk.begin(), 4096, expected.begin());
    EXPECT_EQ(again.diskAfterCrash(Loss::AllLost), expected);
}

}  // namespace
}  // namespace vuzad
