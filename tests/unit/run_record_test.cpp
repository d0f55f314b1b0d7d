#include "engine/runs/run_record.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "engine/crypto/key_bits.h"

namespace vuzad {
namespace {

// A record of the current layout, or of the earlier one (plain checksums
// of the hot zone, no log), with every field set.
RunRecord sampleRecord(uint8_t layout = RunRecord::CurrentLayout) {
    RunRecord r;
    for (size_t i = 0; i < r.runId.size(); ++i) r.runId[i] = static_cast<uint8_t>(0xA0 + i);
    r.layout = layout;
    r.sequence = 0x1122334455ull;
    r.device = 0x801;
    r.inode = 123456789;
    r.size = 70 * 262150ull;
    r.birth = 1700000000123456789;
    r.path = std::string("/home/u/odd \xff name\n.bin", 24);
    r.encrypting = false;
    r.year = 1789;
    r.month = 7;
    r.keyCheck = std::string(65, '\x07');
    r.permissionsToRestore = 0444;
    r.progress.phase = RunPhase::Chunks;
    r.progress.zoneStart = 64 * 262150ull;
    r.progress.zoneEnd = 70 * 262150ull;
    r.progress.keptAsFound = {{8192, 4096}, {0, 4096}};
    if (layout == RunRecord::LegacyLayout) {
        r.progress.oldSums = {1, 2, 3, 0xFFFFFFFFFFFFFFFFull};
        r.progress.probeSum = 42;
        r.progress.toTransform = {{0, 4096}, {1111, 4096}, {0, 0}, {0, 3000}};
    } else {
        r.logStores = 17;
        r.logBytes = 4 << 20;
        r.finishedAt = 1800000000;
        r.progress.found = {{4096, 77, {10, 4096}, {0, 0}}, {8192, 78, {0, 0}, {4089, 4096}}};
    }
    return r;
}

TEST(RunRecord, RoundTripsEveryFieldOfBothLayouts) {
    for (uint8_t layout : {RunRecord::LegacyLayout, RunRecord::CurrentLayout}) {
        SCOPED_TRACE(int(layout));
        const RunRecord r = sampleRecord(layout);
        const auto back = decodeRunRecord(encodeRunRecord(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->layout, layout);
        EXPECT_EQ(back->runId, r.runId);
        EXPECT_EQ(back->sequence, r.sequence);
        EXPECT_EQ(back->device, r.device);
        EXPECT_EQ(back->inode, r.inode);
        EXPECT_EQ(back->size, r.size);
        EXPECT_EQ(back->birth, r.birth);
        EXPECT_EQ(back->path, r.path);
        EXPECT_EQ(back->encrypting, r.encrypting);
        EXPECT_EQ(back->year, r.year);
        EXPECT_EQ(back->month, r.month);
        EXPECT_EQ(back->keyCheck, r.keyCheck);
        EXPECT_EQ(back->permissionsToRestore, r.permissionsToRestore);
        EXPECT_EQ(back->logStores, r.logStores);
        EXPECT_EQ(back->logBytes, r.logBytes);
        EXPECT_EQ(back->finishedAt, r.finishedAt);
        EXPECT_EQ(back->progress.phase, r.progress.phase);
        EXPECT_EQ(back->progress.zoneStart, r.progress.zoneStart);
        EXPECT_EQ(back->progress.zoneEnd, r.progress.zoneEnd);
        EXPECT_EQ(back->progress.oldSums, r.progress.oldSums);
        EXPECT_EQ(back->progress.probeSum, r.progress.probeSum);
        EXPECT_EQ(back->progress.toTransform, r.progress.toTransform);
        EXPECT_EQ(back->progress.found, r.progress.found);
        ASSERT_EQ(back->progress.keptAsFound.size(), 2u);
        EXPECT_EQ(back->progress.keptAsFound[0].offset, 8192u);
        EXPECT_EQ(back->progress.keptAsFound[1].length, 4096u);
    }
}

// Records of the landed program's first layout (named by device and inode,
// no run id) are never looked up by a run id; one met anyway is refused,
// never misread as a later layout.
TEST(RunRecord, TheFirstLayoutIsRefused) {
    std::string body = encodeRunRecord(sampleRecord());
    body.resize(body.size() - 8);
    body[5] = '\x01';
    const uint64_t sum = pieceSum({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(sum >> (8 * i)));
    EXPECT_FALSE(decodeRunRecord(body));
}

// A record cut short, with a flipped bit, or with a zone past the file's
// end is never taken for a good one.
TEST(RunRecord, DamagedRecordsAreRefused) {
    for (uint8_t layout : {RunRecord::LegacyLayout, RunRecord::CurrentLayout}) {
        SCOPED_TRACE(int(layout));
        const std::string good = encodeRunRecord(sampleRecord(layout));
        for (size_t cut : {size_t{0}, size_t{5}, good.size() / 2, good.size() - 1})
            EXPECT_FALSE(decodeRunRecord(good.substr(0, cut))) << cut;
        for (size_t at : {size_t{0}, size_t{10}, good.size() / 2, good.size() - 1}) {
            std::string flipped = good;
            flipped[at] ^= 0x10;
            EXPECT_FALSE(decodeRunRecord(flipped)) << at;
        }
        RunRecord past = sampleRecord(layout);
        past.progress.zoneEnd = past.size + 1;
        EXPECT_FALSE(decodeRunRecord(encodeRunRecord(past)));
        RunRecord keptPast = sampleRecord(layout);
        keptPast.progress.keptAsFound[0].offset = keptPast.size - 100;
        EXPECT_FALSE(decodeRunRecord(encodeRunRecord(keptPast)));
    }
    RunRecord pastPage = sampleRecord(RunRecord::LegacyLayout);
    pastPage.progress.toTransform[1].to = 4097;
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(pastPage)));
    RunRecord backwards = sampleRecord(RunRecord::LegacyLayout);
    backwards.progress.toTransform[1] = {3000, 2000};
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(backwards)));
    RunRecord fewer = sampleRecord(RunRecord::LegacyLayout);
    fewer.progress.toTransform.pop_back();
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(fewer))) << "one part per piece or none";
    RunRecord foundPast = sampleRecord();
    foundPast.progress.found[1].tail = {4000, 4097};
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(foundPast)));
}

// A store of the log reads back whole, only as the store and the run it
// was written for, and never when damaged.
TEST(RunRecord, LogStoresReadBackWholeOrNotAtAll) {
    const RunId id = sampleRecord().runId;
    RunId other = id;
    other[3] ^= 1;
    const std::vector<LogEntry> entries = {{LogEntry::Done, 0, 262150, {}},
                                           {LogEntry::Before, 262150, 524300, {1, 2, 3}},
                                           {LogEntry::After, 262150, 524300, {4, 5, 6}},
                                           {LogEntry::End, 524300, 524300, {}}};
    const std::string bytes = encodeLogEntries(id, 5, entries);
    const auto back = decodeLogEntries(bytes, id, 5);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, entries);
    EXPECT_FALSE(decodeLogEntries(bytes, id, 4)) << "another store's place";
    EXPECT_FALSE(decodeLogEntries(bytes, other, 5)) << "another run's";
    for (size_t cut : {size_t{0}, size_t{10}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(decodeLogEntries(bytes.substr(0, cut), id, 5)) << cut;
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 4;
    EXPECT_FALSE(decodeLogEntries(flipped, id, 5));
}

// The checksums a record keeps are keyed: the same bytes give another
// checksum under another key, another date or another run, and the plain
// checksum of the earlier layout is none of them.
TEST(RunRecord, ChecksumsAreKeyedWithTheKeyTheDateAndTheRun) {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    auto key = std::make_unique<KeyBits>();
    key->toggle(62);
    key->toggle(4063230);
    auto other = std::make_unique<KeyBits>();
    other->toggle(64);
    other->toggle(4063229);  // the same index sums as the key: the first keystream words agree
    const RunId id = sampleRecord().runId;
    RunId otherId = id;
    otherId[0] ^= 1;
    const uint64_t sum = sumKeyFor(*key, 1800, 1, id)(bytes);
    EXPECT_EQ(sumKeyFor(*key, 1800, 1, id)(bytes), sum) << "the same key, date and run";
    EXPECT_NE(sumKeyFor(*other, 1800, 1, id)(bytes), sum);
    EXPECT_NE(sumKeyFor(*key, 1801, 1, id)(bytes), sum);
    EXPECT_NE(sumKeyFor(*key, 1800, 2, id)(bytes), sum);
    EXPECT_NE(sumKeyFor(*key, 1800, 1, otherId)(bytes), sum);
    EXPECT_NE(pieceSum(bytes), sum);
}

TEST(RunRecord, PiecesAreCutAtPageAndChunkEdges) {
    const std::vector<Piece> pieces = piecesOf(262150 - 10, 262150 + 5000, 262150);
    // 262140 lies in the page that ends at 262144; the chunk edge 262150 cuts
    // the next page; then a whole page, then the rest.
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {262140, 4}, {262144, 6}, {262150, 4090}, {266240, 910}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].offset, expected[i].first) << i;
        EXPECT_EQ(pieces[i].length, expected[i].second) << i;
    }
    EXPECT_TRUE(piecesOf(100, 100, 262150).empty());
}

// A piece is told apart in every state a crash can leave it in; bytes that
// fit neither the old sum nor the mask are unexplained.
TEST(RunRecord, ClassifiesUntouchedTransformedTornAndForeignPieces) {
    std::vector<uint8_t> old(4096), mask(4096), other(4096);
    for (size_t i = 0; i < old.size(); ++i) {
        old[i] = static_cast<uint8_t>(i * 7 + 3);
        mask[i] = static_cast<uint8_t>(i * 13 + 1);
        other[i] = static_cast<uint8_t>(i * 11 + 5);
    }
    const uint64_t sum = pieceSum(old);
    auto withMaskOver = [&](size_t n, const std::vector<uint8_t>& m) {
        std::vector<uint8_t> bytes = old;
        for (size_t i = 0; i < n; ++i) bytes[i] ^= m[i];
        return bytes;
    };
    EXPECT_EQ(classifyPiece(old, mask, sum).kind, PieceState::Untouched);
    EXPECT_EQ(classifyPiece(withMaskOver(4096, mask), mask, sum).kind, PieceState::Transformed);
    for (size_t torn : {size_t{1}, size_t{512}, size_t{1111}, size_t{4095}}) {
        const PieceState found = classifyPiece(withMaskOver(torn, mask), mask, sum);
        EXPECT_EQ(found.kind, PieceState::Torn) << torn;
        EXPECT_EQ(found.tornAt, torn);
    }
    for (size_t torn : {size_t{1}, size_t{2048}, size_t{4095}}) {
        std::vector<uint8_t> newLast = old;
        for (size_t i = torn; i < newLast.size(); ++i) newLast[i] ^= mask[i];
        const PieceState found = classifyPiece(newLast, mask, sum);
        EXPECT_EQ(found.kind, PieceState::TornAfter) << torn;
        EXPECT_EQ(found.tornAt, torn);
    }
    EXPECT_EQ(classifyPiece(withMaskOver(4096, other), mask, sum).kind, PieceState::Unexplained)
        << "transformed with another key";
    std::vector<uint8_t> changed = old;
    changed[2000] ^= 1;
    EXPECT_EQ(classifyPiece(changed, mask, sum).kind, PieceState::Unexplained) << "changed by something else";
}

}  // namespace
}  // namespace vuzad
