#include "engine/runs/run_record.h"

#include <gtest/gtest.h>
#include <vector>

namespace vuzad {
namespace {

RunRecord sampleRecord() {
    RunRecord r;
    for (size_t i = 0; i < r.runId.size(); ++i) r.runId[i] = static_cast<uint8_t>(0xA0 + i);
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
    r.progress = {RunPhase::Chunks,
                  64 * 262150ull,
                  70 * 262150ull,
                  {1, 2, 3, 0xFFFFFFFFFFFFFFFFull},
                  42,
                  {{0, 4096}, {1111, 4096}, {0, 0}, {0, 3000}},
                  {{8192, 4096}, {0, 4096}}};
    return r;
}

TEST(RunRecord, RoundTripsEveryField) {
    const RunRecord r = sampleRecord();
    const auto back = decodeRunRecord(encodeRunRecord(r));
    ASSERT_TRUE(back);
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
    EXPECT_EQ(back->progress.phase, r.progress.phase);
    EXPECT_EQ(back->progress.zoneStart, r.progress.zoneStart);
    EXPECT_EQ(back->progress.zoneEnd, r.progress.zoneEnd);
    EXPECT_EQ(back->progress.oldSums, r.progress.oldSums);
    EXPECT_EQ(back->progress.probeSum, r.progress.probeSum);
    EXPECT_EQ(back->progress.toTransform, r.progress.toTransform);
    ASSERT_EQ(back->progress.keptAsFound.size(), 2u);
    EXPECT_EQ(back->progress.keptAsFound[0].offset, 8192u);
    EXPECT_EQ(back->progress.keptAsFound[1].length, 4096u);
}

// Records of the landed program's layout (named by device and inode, no run
// id) are never looked up by a run id; one met anyway is refused, never
// misread as the current layout.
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
    const std::string good = encodeRunRecord(sampleRecord());
    for (size_t cut : {size_t{0}, size_t{5}, good.size() / 2, good.size() - 1})
        EXPECT_FALSE(decodeRunRecord(good.substr(0, cut))) << cut;
    for (size_t at : {size_t{0}, size_t{10}, good.size() / 2, good.size() - 1}) {
        std::string flipped = good;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(decodeRunRecord(flipped)) << at;
    }
    RunRecord past = sampleRecord();
    past.progress.zoneEnd = past.size + 1;
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(past)));
    RunRecord pastPage = sampleRecord();
    pastPage.progress.toTransform[1].to = 4097;
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(pastPage)));
    RunRecord backwards = sampleRecord();
    backwards.progress.toTransform[1] = {3000, 2000};
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(backwards)));
    RunRecord fewer = sampleRecord();
    fewer.progress.toTransform.pop_back();
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(fewer))) << "one part per piece or none";
    RunRecord keptPast = sampleRecord();
    keptPast.progress.keptAsFound[0].offset = keptPast.size - 100;
    EXPECT_FALSE(decodeRunRecord(encodeRunRecord(keptPast)));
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
