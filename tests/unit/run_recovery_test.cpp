#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/file_run.h"
#include "engine/key_bits.h"
#include "engine/keystream.h"
#include "engine/run_record.h"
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
// all once the machine has stopped.
struct Journal {
    std::optional<RunProgress> saved;
    ProgressJournal on(FaultyFile& file) {
        return [this, &file](const RunProgress& progress) {
            if (!file.operation()) return false;
            saved = progress;
            return true;
        };
    }
};

FileRunResult runFresh(FaultyFile& file, Journal& journal, const KeyBits& key) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    return transformOpenFile(file, state, {}, journal.on(file), ZoneChunks).result;
}

FileRunResult finish(FaultyFile& file, Journal& journal, const KeyBits& key) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, 1777, 3);
    const RunProgress saved = *journal.saved;
    return finishOpenFile(file, state, saved, {}, journal.on(file), ZoneChunks).result;
}

std::vector<uint8_t> transformed(std::vector<uint8_t> bytes, const KeyBits& key) {
    EXPECT_TRUE(transformInMemory(bytes, key, 1777, 3));
    return bytes;
}

// Sizes: one chunk; one zone of three chunks; and three zones, the last one
// short, with the tail across a page edge, so that a crash can fall in a
// later zone with the first ones done.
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
                for (Loss loss : {Loss::AllLost, Loss::NoneLost, Loss::EveryOtherPage, Loss::OddPagesOnly, Loss::TornLastWrite}) {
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
    file.stopAfter(7);   // the second zone's record stored, one of its chunks written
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

}  // namespace
}  // namespace vuzad
