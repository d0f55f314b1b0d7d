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

// A run's stored record as the program keeps it: its progress replaced
// whole and its log grown, or nothing once the machine has stopped (or once
// `stores` stores have been made: a run stopped at a chosen commit, whatever
// its threads do meanwhile).
struct Journal {
    std::optional<RunProgress> saved;
    std::vector<LogEntry> log;
    int stores = -1;
    ProgressJournal on(FaultyFile& file) {
        return [this, &file](const RunProgress& progress) {
            if (stores == 0 || !file.operation()) return false;
            if (stores > 0) --stores;
            log.insert(log.end(), progress.appended.begin(), progress.appended.end());
            saved = progress;
            saved->appended.clear();
            return true;
        };
    }
};

const RunId TheRun = {7, 7, 7};

FileRunResult runFresh(FaultyFile& file, Journal& journal, const KeyBits& key, uint64_t zoneChunks = ZoneChunks) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    return transformOpenFile(file, state, sumKeyFor(key, 1777, 3, TheRun), {}, journal.on(file), zoneChunks).result;
}

FileRunOutcome finishWith(FaultyFile& file, Journal& journal, const KeyBits& key, uint64_t zoneChunks = ZoneChunks,
                          KeyVerdict keyCheck = KeyVerdict::CannotTell) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    RunToFinish run;
    run.saved = *journal.saved;
    run.log = journal.log;
    run.keyCheck = keyCheck;
    return finishOpenFile(file, state, sumKeyFor(key, 1777, 3, TheRun), run, {}, journal.on(file), zoneChunks);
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

// Sizes: one chunk; one zone of three chunks; three zones, the last one
// short, with the tail across a page edge (four bytes before it, three
// after), so that a crash can fall in a later zone with the first ones done
// and can tear one of the tail's pages beside the other one untouched; and
// a last chunk of three bytes, so that the tail reaches back into the chunk
// before it.
const size_t Sizes[] = {5000, 3 * 262150, 7 * 262150 + 4057, 2 * 262150 + 3};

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
// stopped: its checksums, keyed from another key, fit no piece of the file,
// in its first zone, in a later one, at the tail and at the marker.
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
        EXPECT_EQ(finish(restarted, journal, other), FileRunResult::KeyNotShown);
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
    EXPECT_EQ(finish(restarted, journal, key), FileRunResult::RecordDisagrees);
    EXPECT_EQ(restarted.cache(), shorter);
}

// What a restart finds: the disk and the stored record. Cuts that leave the
// same are tried once.
std::pair<uint64_t, uint64_t> restartState(const std::vector<uint8_t>& disk, const Journal& journal) {
    RunRecord record;
    if (journal.saved) record.progress = *journal.saved;
    const std::string stored = encodeRunRecord(record) + encodeLogEntries(TheRun, 0, journal.log);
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

// A page changed by another program where the run stopped does not hold
// the rest of the file: the run's key finishes every other byte, keeps the
// page as found and names it; another key is refused with nothing written.
// The key is shown by any piece beyond the first page that fits one of its
// recorded states under the key's checksums (written or not, in the first
// zone or a later one), or by the record's key check; the first page alone,
// changed or not, never decides.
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
        {"later zone", 3, false, 4 * chunk + 5000, KeyVerdict::CannotTell, true,
         Piece{(4 * chunk + 5000) / 4096 * 4096, 4096}},
        {"first zone", 1, false, chunk + 9000, KeyVerdict::CannotTell, true, Piece{(chunk + 9000) / 4096 * 4096, 4096}},
        {"first zone, the changed page is the first", 1, false, 100, KeyVerdict::CannotTell, true, Piece{0, 4096}},
        {"first zone, six changed pages", 1, false, 100, KeyVerdict::CannotTell, true, Piece{0, 4096}, 6},
        {"first zone, nothing written: the untouched pieces show the key", 1, true, chunk + 9000,
         KeyVerdict::CannotTell, true, Piece{(chunk + 9000) / 4096 * 4096, 4096}},
        {"first zone, nothing written, with the key check", 1, true, chunk + 9000, KeyVerdict::Matches, true,
         Piece{(chunk + 9000) / 4096 * 4096, 4096}},
        {"first bytes changed after the first zone", 3, false, 100, KeyVerdict::CannotTell, true, Piece{0, 4096}},
        {"first bytes changed after the first zone, with the key check", 3, false, 100, KeyVerdict::Matches, true,
         Piece{0, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoppedRun run = stoppedRun(key, c.stores, c.lostWrites);
        ASSERT_TRUE(run.journal.saved);
        for (size_t page = 0; page < c.pages; ++page) changeBytes(run.disk, c.changedAt + page * 4096);

        FaultyFile wrongKey(run.disk);
        Journal untouched = run.journal;
        EXPECT_EQ(finishWith(wrongKey, untouched, other, ZoneChunks, KeyVerdict::CannotTell).result,
                  FileRunResult::KeyNotShown);
        EXPECT_EQ(wrongKey.cache(), run.disk) << "another key writes nothing";

        FaultyFile file(run.disk);
        Journal journal = run.journal;
        const FileRunOutcome outcome = finishWith(file, journal, key, ZoneChunks, c.keyCheck);
        if (!c.finished) {
            EXPECT_EQ(outcome.result, FileRunResult::KeyNotShown);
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
// later: the finish is cut once it has described the page, and the next
// finish, with no key check to vouch, still takes the run's key and still
// names the page; another key is still refused.
TEST(RunRecovery, AFirstPageKeptAsFoundStillShowsTheKeyLater) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({4});
    StoppedRun run = stoppedRun(key, 1);
    changeBytes(run.disk, 100);
    FaultyFile file(run.disk);
    Journal journal = run.journal;
    journal.stores = 2;  // the finish describes the page, then logs the next zone, then stops
    EXPECT_EQ(finish(file, journal, key), FileRunResult::RecordFailed);
    journal.stores = -1;
    ASSERT_EQ(journal.saved->keptAsFound.size(), 1u);
    const std::vector<uint8_t> cut = file.diskAfterCrash(Loss::NoneLost);

    FaultyFile wrongKey(cut);
    Journal kept = journal;
    EXPECT_EQ(finish(wrongKey, kept, *otherHeld), FileRunResult::KeyNotShown);

    FaultyFile again(cut);
    const FileRunOutcome outcome = finishWith(again, journal, key);
    ASSERT_EQ(outcome.result, FileRunResult::Done);
    ASSERT_EQ(outcome.keptAsFound.size(), 1u);
    EXPECT_EQ(outcome.keptAsFound[0].offset, 0u);
    std::vector<uint8_t> expected = run.complete;
    std::copy_n(run.disk.begin(), 4096, expected.begin());
    EXPECT_EQ(again.diskAfterCrash(Loss::AllLost), expected);
}

// The file's own bytes decide, whatever the record's progress says about
// them. A copy of the file taken at any instant of the run (any stop, with
// its unflushed writes lost in any way, so with zones and pages half
// written) is finished to the complete run's bytes, whether its record went
// on with the original's run or stopped where the copy was taken; another
// key writes nothing to it. Whatever is refused is refused untouched.
TEST(RunRecovery, ACopyTakenAtAnyInstantIsFinishedByItsOwnBytes) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({3, 40, 701});
    const std::vector<uint8_t> plain = randomBytes(7 * 262150 + 1000, 5);
    const std::vector<uint8_t> complete = transformed(plain, key);
    FaultyFile original(plain);
    Journal whole;
    ASSERT_EQ(runFresh(original, whole, key), FileRunResult::Done);
    for (uint64_t stop = 0; stop < original.operations(); ++stop) {
        for (Loss loss : {Loss::NoneLost, Loss::EveryOtherPage, Loss::TornLastWrite, Loss::TornPageAtEnd}) {
            SCOPED_TRACE(::testing::Message() << "copied after " << stop << " loss " << int(loss));
            FaultyFile file(plain);
            file.stopAfter(stop);
            Journal stopped;
            ASSERT_NE(runFresh(file, stopped, key), FileRunResult::Done);
            const std::vector<uint8_t> copy = file.diskAfterCrash(loss);
            for (const Journal* record : {&whole, &stopped}) {
                if (!record->saved) continue;
                Journal journal = *record;
                FaultyFile wrong(copy);
                EXPECT_EQ(finish(wrong, journal, *otherHeld), FileRunResult::KeyNotShown);
                EXPECT_EQ(wrong.cache(), copy);
                FaultyFile restored(copy);
                const FileRunOutcome outcome = finishWith(restored, journal, key);
                ASSERT_EQ(outcome.result, FileRunResult::Done);
                EXPECT_TRUE(outcome.keptAsFound.empty());
                EXPECT_EQ(restored.diskAfterCrash(Loss::AllLost), complete);
            }
        }
    }
}

// What else a bad day brings, each against a record that says more, or
// less, than the file: a backup from before the run put back over a
// half-done file; a record older than the file (both copies put back from a
// backup of the state folder); a mark on bytes that are not the run's; a file
// of a few bytes, whose one piece lies in the first page; the two copies of
// one half-done file finished one after the other, each by its own bytes.
TEST(RunRecovery, ARecordIsNeverBelievedOverTheFile) {
    const auto keyHeld = keyWith({9, 64, 4063229});
    const KeyBits& key = *keyHeld;
    const size_t size = 7 * 262150 + 1000;  // zones of three chunks: 0-2, 3-5, 6-7
    const std::vector<uint8_t> plain = randomBytes(size, 21);
    const std::vector<uint8_t> complete = transformed(plain, key);
    auto stoppedAt = [&](int stores, std::vector<uint8_t>& disk) {
        FaultyFile file(plain);
        Journal journal;
        journal.stores = stores;
        EXPECT_EQ(runFresh(file, journal, key), FileRunResult::RecordFailed);
        journal.stores = -1;
        disk = file.diskAfterCrash(Loss::NoneLost);
        return journal;
    };
    std::vector<uint8_t> early, late;
    const Journal first = stoppedAt(1, early);  // zone 0 written, zone 1 logged ahead
    const Journal third = stoppedAt(3, late);   // zones 0 to 2 written
    struct Case {
        const char* what;
        std::vector<uint8_t> disk;
        const Journal* record;
        KeyVerdict keyCheck;
        FileRunResult result;
    };
    const Case cases[] = {
        {"a backup from before the run, a record from the run's middle", plain, &third, KeyVerdict::CannotTell,
         FileRunResult::Done},
        {"a record one store behind the file's zone 1", late, &first, KeyVerdict::CannotTell,
         FileRunResult::RecordBehindFile},
        {"a record behind the file, with the key check", late, &first, KeyVerdict::Matches,
         FileRunResult::RecordBehindFile},
        {"a record ahead of the file", early, &third, KeyVerdict::CannotTell, FileRunResult::Done},
        {"bytes that are not the run's, the key unproven", randomBytes(size, 99), &third, KeyVerdict::CannotTell,
         FileRunResult::KeyNotShown},
        {"bytes that are not the run's, the key checked", randomBytes(size, 99), &third, KeyVerdict::Matches,
         FileRunResult::NotTheRunsBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyFile file(c.disk);
        Journal journal = *c.record;
        const FileRunOutcome outcome = finishWith(file, journal, key, ZoneChunks, c.keyCheck);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(file.diskAfterCrash(Loss::AllLost), c.result == FileRunResult::Done ? complete : c.disk);
    }

    // A file of seven bytes has one piece, in the first page: only the key
    // check can show the key, and nothing else finishes it.
    const std::vector<uint8_t> tiny = randomBytes(7, 4);
    FaultyFile tinyFile(tiny);
    tinyFile.stopAfter(3);
    Journal tinyRun;
    ASSERT_NE(runFresh(tinyFile, tinyRun, key), FileRunResult::Done);
    const std::vector<uint8_t> tinyCut = tinyFile.diskAfterCrash(Loss::NoneLost);
    for (KeyVerdict verdict : {KeyVerdict::CannotTell, KeyVerdict::Matches}) {
        FaultyFile again(tinyCut);
        Journal journal = tinyRun;
        const FileRunResult result = finishWith(again, journal, key, ZoneChunks, verdict).result;
        EXPECT_EQ(result, verdict == KeyVerdict::Matches ? FileRunResult::Done : FileRunResult::KeyNotShown);
        EXPECT_EQ(again.diskAfterCrash(Loss::AllLost),
                  verdict == KeyVerdict::Matches ? transformed(tiny, key) : tinyCut);
    }

    // Two copies of one file stopped in zone 1 (one copied early, one late),
    // the late one finished first: its finish adds to the shared log, and
    // the early one is still finished by its own bytes.
    Journal shared = third;
    FaultyFile lateCopy(late);
    ASSERT_EQ(finishWith(lateCopy, shared, key).result, FileRunResult::Done);
    FaultyFile earlyCopy(early);
    ASSERT_EQ(finishWith(earlyCopy, shared, key).result, FileRunResult::Done);
    EXPECT_EQ(earlyCopy.diskAfterCrash(Loss::AllLost), complete);
    EXPECT_EQ(lateCopy.diskAfterCrash(Loss::AllLost), complete);
}

// A run left by the version before the log: its record of the earlier
// layout kept plain checksums of its hot zone, the probe of the file's
// first bytes, and nothing of the zones before, which it said were done. It
// still finishes with its key, and goes on with a log. Its key is taken on
// the record's key check, or on hot pieces beyond the first page that the
// keystream turns back into their recorded bytes; the probe alone, which
// the first page's keystream passes for many keys, never decides.
TEST(RunRecovery, ARunOfTheEarlierLayoutStillFinishes) {
    const auto keyHeld = keyWith({3, 40, 700});
    const KeyBits& key = *keyHeld;
    const auto otherHeld = keyWith({3, 40, 701});
    const size_t chunk = 262150;
    const std::vector<uint8_t> plain = randomBytes(7 * chunk + 1000, 31);
    const std::vector<uint8_t> complete = transformed(plain, key);
    // Stopped with zones 0 (chunks 0-2) done and the hot zone over chunks 3
    // to 8, of which `written` chunks had reached the disk.
    auto legacyRun = [&](size_t written, std::vector<uint8_t>& disk) {
        disk = plain;
        std::copy_n(complete.begin(), (3 + written) * chunk, disk.begin());
        Journal journal;
        RunProgress& p = journal.saved.emplace();
        p.zoneStart = 3 * chunk;
        p.zoneEnd = 6 * chunk;
        for (const Piece& piece : piecesOf(p.zoneStart, p.zoneEnd, chunk))
            p.oldSums.push_back(pieceSum({plain.data() + piece.offset, piece.length}));
        p.probeSum = pieceSum({plain.data(), 4096});
        return journal;
    };
    auto finishLegacy = [&](FaultyFile& file, Journal& journal, const KeyBits& with, KeyVerdict check) {
        std::vector<int64_t> words(with.words(), with.words() + KeyWordCount);
        KeystreamState state{words.data()};
        prepareKeyWords(state, 1777, 3);
        RunToFinish run;
        run.saved = *journal.saved;
        run.legacy = true;
        run.keyCheck = check;
        return finishOpenFile(file, state, sumKeyFor(with, 1777, 3, TheRun), run, {}, journal.on(file), ZoneChunks)
            .result;
    };
    const struct {
        const char* what;
        size_t written;
        KeyVerdict check;
        FileRunResult result;
    } cases[] = {
        {"hot pieces written show the key", 2, KeyVerdict::CannotTell, FileRunResult::Done},
        {"nothing written, only the probe: not enough", 0, KeyVerdict::CannotTell, FileRunResult::KeyNotShown},
        {"nothing written, the key check shows the key", 0, KeyVerdict::Matches, FileRunResult::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> disk;
        Journal journal = legacyRun(c.written, disk);
        FaultyFile wrong(disk);
        Journal untouched = journal;
        EXPECT_NE(finishLegacy(wrong, untouched, *otherHeld, KeyVerdict::CannotTell), FileRunResult::Done);
        EXPECT_EQ(wrong.cache(), disk);
        FaultyFile file(disk);
        EXPECT_EQ(finishLegacy(file, journal, key, c.check), c.result);
        EXPECT_EQ(file.diskAfterCrash(Loss::AllLost), c.result == FileRunResult::Done ? complete : disk);
        if (c.result != FileRunResult::Done) continue;
        // It went on with a log: cut now, the finish of the new layout
        // takes over from what the log says.
        EXPECT_FALSE(journal.log.empty());
        EXPECT_EQ(journal.log.front().kind, LogEntry::Done);
    }

    // A finish of such a run cut once it went on with a log is finished by
    // the log, the zones before it taken as done.
    std::vector<uint8_t> disk;
    Journal journal = legacyRun(2, disk);
    FaultyFile cut(disk);
    journal.stores = 2;
    EXPECT_EQ(finishLegacy(cut, journal, key, KeyVerdict::CannotTell), FileRunResult::RecordFailed);
    journal.stores = -1;
    const std::vector<uint8_t> cutDisk = cut.diskAfterCrash(Loss::EveryOtherPage);
    FaultyFile again(cutDisk);
    ASSERT_EQ(finishWith(again, journal, key).result, FileRunResult::Done);
    EXPECT_EQ(again.diskAfterCrash(Loss::AllLost), complete);
}

}  // namespace
}  // namespace vuzad
