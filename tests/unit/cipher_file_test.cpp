/*
 * Checks the file cipher run against the in-memory transform and against files that change size
 * under it. Each test works in a ScratchFolder and opens files through openFile. runOn prepares
 * the key words for a year and month and then drives transformOpenFile. Running twice with the
 * same key, year and month restores the bytes. Other tests cover the refusal of short files,
 * creation dates written as a marker, and the range of marker years.
 */
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "base/file_time.h"
#include "base/shared_random.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "engine/runs/run_plan.h"
#include "engine/runs/safeguards.h"
#include "features/encrypt/cipher.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::randomBytes;
using testing::ScratchFolder;

// toggle flips a bit, so naming a position twice leaves it clear.
void setBits(KeyBits& key, std::initializer_list<int32_t> positions) {
    for (int32_t p : positions) key.toggle(p);
}

// The status starts as Missing, so an open that never sets it fails the check. EXPECT is used
// because ASSERT cannot appear in a function that returns a value.
DataFile openFile(const std::string& name) {
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    EXPECT_EQ(status, OpenStatus::Opened) << name;
    return file;
}

// One file run the way transformFile does it, on a copy of the key words
// (the run mixes the words it is given). Counts the chunks it is told about.
FileRunOutcome runOn(DataFile& file, const KeyBits& key, uint16_t year, uint16_t month, uint64_t* chunks = nullptr) {
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    // Within runOn, year and month enter only here, before any chunk is transformed.
    prepareKeyWords(state, year, month);
    uint64_t seen = 0;
    // The callback receives each chunk's index, and seen must match it, so a skipped or repeated
    // chunk fails; the final count is returned through chunks.
    FileRunOutcome result = transformOpenFile(file, state, PieceSums(), [&](uint64_t m) {
        EXPECT_EQ(m, seen) << "chunks are told in order";
        ++seen;
    });
    if (chunks) *chunks = seen;
    return result;
}

FileRunOutcome runOn(const std::string& name, const KeyBits& key, uint16_t year, uint16_t month,
                     uint64_t* chunks = nullptr) {
    DataFile file = openFile(name);
    return runOn(file, key, year, month, chunks);
}

// The file run reads and writes chunk by chunk; the in-memory run holds the
// whole file. Both must give the same bytes, at every size where the chunks
// and the tail meet differently.
TEST(CipherFileRun, MatchesTheInMemoryTransformAndRoundTrips) {
    ScratchFolder folder;
    KeyBits key;
    setBits(key, {0, 61, 62, 4063231, 777777});
    // With 262150-byte chunks, 262150 fits one chunk, 262151 spills one byte into a second, 524300
    // is exactly two, and 4 * 262150 + 100 = 1048700 needs five.
    const struct {
        size_t size;
        uint64_t chunks;
    } cases[] = {{7, 1},
                 {8, 1},
                 {13, 1},
                 {14, 1},
                 {15, 1},
                 {262149, 1},
                 {262150, 1},
                 {262151, 2},
                 {524300, 2},
                 {524301, 3},
                 {4 * 262150 + 100, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Seeding with the size gives each case different bytes.
        const std::vector<uint8_t> plain = randomBytes(c.size, static_cast<uint32_t>(c.size));
        folder.makeFile("f.bin", plain);
        std::vector<uint8_t> expected = plain;
        ASSERT_TRUE(transformInMemory(expected, key, 1777, 1));

        uint64_t chunks = 0;
        ASSERT_EQ(runOn("f.bin", key, 1777, 1, &chunks), FileRunResult::Done);
        EXPECT_EQ(chunks, c.chunks);
        const std::vector<uint8_t> encrypted = folder.read("f.bin");
        ASSERT_EQ(encrypted.size(), c.size) << "the length never changes";
        EXPECT_EQ(encrypted, expected);
        // Guards against a run that silently leaves the file as it was.
        EXPECT_NE(encrypted, plain);

        // The same key, year and month again: the transform undoes itself.
        ASSERT_EQ(runOn("f.bin", key, 1777, 1), FileRunResult::Done);
        EXPECT_EQ(folder.read("f.bin"), plain);
    }
}

TEST(CipherFileRun, AnotherYearOrMonthGivesAnotherFileAndNoWayBack) {
    ScratchFolder folder;
    KeyBits key;
    setBits(key, {12345});
    const std::vector<uint8_t> plain = randomBytes(1000, 3);
    folder.makeFile("f.bin", plain);
    ASSERT_EQ(runOn("f.bin", key, 1700, 1), FileRunResult::Done);
    const std::vector<uint8_t> first = folder.read("f.bin");
    // The plain bytes are restored so that the 1701 run starts from the same input as the 1700
    // run.
    folder.makeFile("f.bin", plain);
    ASSERT_EQ(runOn("f.bin", key, 1701, 1), FileRunResult::Done);
    EXPECT_NE(folder.read("f.bin"), first);
    // Month 2 runs over the month-1 output, so the result must not equal the plain bytes.
    ASSERT_EQ(runOn("f.bin", key, 1701, 2), FileRunResult::Done);
    EXPECT_NE(folder.read("f.bin"), plain) << "decrypting with another month does not restore";
}

TEST(CipherFileRun, WorksOnTheSizeAtOpenWhenTheFileGrowsMeanwhile) {
    ScratchFolder folder;
    KeyBits key;
    setBits(key, {9, 99});
    const std::vector<uint8_t> plain = randomBytes(300000, 4);
    folder.makeFile("f.bin", plain);
    // Opened while the file holds 300000 bytes; this size fixes how far the run goes.
    DataFile file = openFile("f.bin");
    // Another program appends while the file is open (appending needs no lock).
    const std::vector<uint8_t> extra(5000, 0xAB);
    {
        std::vector<uint8_t> grown = plain;
        grown.insert(grown.end(), extra.begin(), extra.end());
        // ofstream truncates and rewrites the existing file, so the open handle sees the same file
        // with longer contents.
        folder.makeFile("f.bin", grown);
    }
    ASSERT_EQ(runOn(file, key, 1650, 1), FileRunResult::Done);
    std::vector<uint8_t> expected = plain;
    ASSERT_TRUE(transformInMemory(expected, key, 1650, 1));
    // Only the first 300000 bytes are transformed; the appended 5000 stay as written.
    expected.insert(expected.end(), extra.begin(), extra.end());
    EXPECT_EQ(folder.read("f.bin"), expected) << "bytes past the size at open are neither read nor written";
}

// The file shrinks after it was opened: the run stops at the first short
// read, says whether anything was written back, and never writes past the
// new end (which would make the file long again).
TEST(CipherFileRun, AFileThatShrankStopsWithoutWritingPastItsEnd) {
    // With 262150-byte chunks, 1000 shrunk to 10 fails on the first read. 524300 shrunk to 300000
    // reads chunk 0 whole and fails on chunk 1. 1048700 shrunk to 700000 reads up to 524300 and
    // fails on chunk 2, after writing has begun.
    const struct {
        size_t size;
        size_t shrunkTo;
        FileRunResult result;
    } cases[] = {
        {1000, 10, FileRunResult::ReadFailedUnchanged},
        {524300, 300000, FileRunResult::ReadFailedUnchanged},  // chunk 0 is not written before chunk 1 is read
        {4 * 262150 + 100, 700000, FileRunResult::ReadFailedPartly},
    };
    ScratchFolder folder;
    KeyBits key;
    setBits(key, {5});
    const auto path = std::filesystem::path(folder.path()) / "f.bin";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> plain = randomBytes(c.size, 5);
        folder.makeFile("f.bin", plain);
        DataFile file = openFile("f.bin");
        // Shrinks the file through its path after it was opened, not through the handle.
        std::filesystem::resize_file(path, c.shrunkTo);
        EXPECT_EQ(runOn(file, key, 1650, 1), c.result);
        // A write past the new end would make the size grow again.
        EXPECT_EQ(std::filesystem::file_size(path), c.shrunkTo);
        const std::vector<uint8_t> after = folder.read("f.bin");
        // True only if the bytes left equal the plain prefix; this must hold exactly when the
        // result says nothing was written.
        const bool unchanged = after == std::vector<uint8_t>(plain.begin(), plain.begin() + c.shrunkTo);
        EXPECT_EQ(unchanged, c.result == FileRunResult::ReadFailedUnchanged);
    }
}

// A write that fails half way (here: the process may not write past 300000
// bytes) is reported as such, never as a finished run.
TEST(CipherFileRun, AWriteFailureHalfWayIsReported) {
    ScratchFolder folder;
    KeyBits key;
    setBits(key, {5});
    const std::vector<uint8_t> plain = randomBytes(524300, 7);
    folder.makeFile("f.bin", plain);
    DataFile file = openFile("f.bin");

    FileRunOutcome result;
    {
        // The limit lives only in this block, so it is lifted before the file is read back and the
        // folder removed.
        testing::FileSizeLimit limit(300000);
        ASSERT_TRUE(limit.isSet());
        result = runOn(file, key, 1650, 1);
    }

    // Chunk 0 ends at 262150, below the limit of 300000. Writing chunk 1, which reaches 524300,
    // crosses the limit and fails with EFBIG, since SIGXFSZ is ignored.
    EXPECT_EQ(result, FileRunResult::WriteFailed);
    EXPECT_EQ(result.error, EFBIG) << "the system's reason comes with the failure";
    const std::vector<uint8_t> after = folder.read("f.bin");
    // Writes happen in place, so the length stays 524300 even after the failed write.
    ASSERT_EQ(after.size(), plain.size());
    EXPECT_NE(std::vector<uint8_t>(after.begin(), after.begin() + 262150),
              std::vector<uint8_t>(plain.begin(), plain.begin() + 262150))
        << "the first chunk was written: the file is partly transformed, as reported";
}

TEST(CipherFileRun, RefusesShortFilesBeforeAnyChange) {
    ScratchFolder folder;
    const std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6};
    folder.makeFile("short.bin", plain);
    DataFile file = openFile("short.bin");
    KeyBits key;
    setBits(key, {1});
    RecordNotice notice;
    // planRun refuses the 6-byte file before anything touches it, and the refusal names the
    // reason.
    const RunDecision refused = planRun(gatherRunFacts(file, notice, false), key);
    ASSERT_FALSE(refused.plan);
    EXPECT_NE(refused.refusal.find("too short"), std::string::npos) << refused.refusal;
    // Run directly anyway, the file run gets a short read and writes nothing.
    EXPECT_EQ(runOn(file, key, 1650, 1), FileRunResult::ReadFailedUnchanged);
    file.close();  // (on Windows no one else may read a file held for a run)
    EXPECT_EQ(folder.read("short.bin"), plain);

    // makeFile with a size fills the file with 'x', so seven.bin holds seven bytes.
    folder.makeFile("seven.bin", 7);
    DataFile seven = openFile("seven.bin");
    EXPECT_TRUE(planRun(gatherRunFacts(seven, notice, false), key).plan) << "7 bytes hold one window and the tail";
}

TEST(CipherFileRun, CreationDateIsWrittenThroughTheCarrier) {
    ScratchFolder folder;
    folder.makeFile("f.bin", 100);
    DataFile file = openFile("f.bin");
    // A UTC midnight in 1733 carries the marker, while the local date in 2019 below does not.
    ASSERT_TRUE(writeCreationDate(file, 1733, 1, 1, TimeBase::Utc));
    ASSERT_EQ(file.creationTime(), fileTimeOfUtcMidnight(1733, 1, 1));
    EXPECT_TRUE(hasEncryptionMarker(*file.creationTime()));
    auto listed = lookupEntry("f.bin");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->creationTime, fileTimeOfUtcMidnight(1733, 1, 1)) << "the folder scan reads it back";

    ASSERT_TRUE(writeCreationDate(file, 2019, 7, 14, TimeBase::Local));
    EXPECT_EQ(file.creationTime(), fileTimeOfLocalMidnight(2019, 7, 14));
    EXPECT_FALSE(hasEncryptionMarker(*file.creationTime()));
}

TEST(CipherMarkerYear, StaysWithin1602And1899AndDrawsAgainFor1601) {
    SharedRandom random;
    random.seed(12345.678);
    // 5000 draws from one seed must all land between 1602 and 1899.
    for (int i = 0; i < 5000; ++i) {
        const uint16_t year = drawMarkerYear(random);
        ASSERT_GE(year, 1602);
        ASSERT_LE(year, 1899);
    }
    // A state whose next draw rounds to 1601: the year is drawn once more.
    uint32_t state = 0;
    // Searches states upward from 0 for one whose draw gives 1601.
    for (;; ++state) {
        SharedRandom probe;
        probe.state = state;
        if (probe.roundDraw(298, 1601) == 1601) break;
    }
    SharedRandom drawn;
    drawn.state = state;
    SharedRandom expected;
    expected.state = state;
    // A copy advanced by one step predicts the second draw that drawMarkerYear must take instead
    // of 1601.
    expected.next();
    const int64_t second = expected.roundDraw(298, 1601);
    // If the second draw were also 1601, the test could not show the redraw.
    ASSERT_NE(second, 1601);
    EXPECT_EQ(drawMarkerYear(drawn), second);
}

}  // namespace
}  // namespace vuzad
