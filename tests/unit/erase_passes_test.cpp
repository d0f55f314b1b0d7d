/*
 * Checks the plan for overwriting a file when it is erased. planChunks cuts a size into whole
 * chunks of up to 262150 bytes and a last part. drawRandomByte turns one SharedRandom draw into a
 * byte, OverwriteSchedule hands out OverwritePasses passes of region writes, and drawErasedDate
 * picks a replacement date. The schedule is held against regionByRegion: run pass by pass, it must
 * put the same bytes at the same positions and leave the generator in the same state.
 */
#include "engine/analysis/erase_passes.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "base/shared_random.h"
#include "engine/crypto/marker.h"
#include "platform/files.h"

namespace vuzad {
namespace {

using Bytes = std::vector<uint8_t>;

// The overwrite exactly as the behaviour describes it, region by region and
// with the buffer really rotated in memory: the yardstick for the schedule,
// which hands the same writes out pass by pass.
struct ReferenceWrite {
    uint64_t position;
    Bytes bytes;
};

// The chunk buffer is filled first, even when the file has no whole chunk. Then come ten rotations
// for each whole chunk, then the last-part buffer's bytes and its ten rotations, and that fixes
// the order of draws.
std::vector<std::vector<ReferenceWrite>> regionByRegion(SharedRandom& random, uint64_t size) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(size, 262150));
    std::vector<std::vector<ReferenceWrite>> regions;
    auto tenWrites = [&](Bytes& buffer, uint64_t p) {
        std::vector<ReferenceWrite> writes;
        for (int i = 0; i < 10; ++i) {
            // k can reach the buffer size itself, where the rotation leaves the bytes as they
            // were, just as k = 0 does.
            const auto k = static_cast<size_t>(random.roundDraw(static_cast<long double>(buffer.size()), 0));
            // Right by k: the last k bytes come first.
            std::rotate(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(k), buffer.end());
            // The one chunk buffer keeps rotating from chunk to chunk, so each chunk starts from
            // the previous chunk's last arrangement.
            writes.push_back({p, buffer});
        }
        regions.push_back(std::move(writes));
    };
    Bytes whole(chunk);
    for (auto& b : whole) b = static_cast<uint8_t>(random.roundDraw(256, 0) & 0xFF);
    uint64_t position = 0;
    // (size - 1) / chunk keeps a final full chunk as the last part: 262150 bytes give no whole
    // chunk, while 524301 give 2 and a 1-byte last part.
    for (uint64_t m = 0; m < (size - 1) / chunk; ++m) {
        tenWrites(whole, position);
        position += chunk;
    }
    Bytes last(size - position);
    for (auto& b : last) b = static_cast<uint8_t>(random.roundDraw(256, 0) & 0xFF);
    tenWrites(last, position);
    return regions;
}

// Rebuilds a region's bytes from its pieces and checks that each piece lies inside the region;
// bytes no piece covers stay zero.
Bytes bytesOf(const RegionWrite& w) {
    Bytes out(w.length);
    for (const auto& piece : w.pieces()) {
        EXPECT_GE(piece.position, w.position);
        EXPECT_LE(piece.position + piece.length, w.position + w.length) << "a piece runs past its region";
        std::copy_n(piece.bytes, piece.length, out.begin() + static_cast<std::ptrdiff_t>(piece.position - w.position));
    }
    return out;
}

// All writes of one pass, in the order the schedule hands them out.
std::vector<ReferenceWrite> passWrites(OverwriteSchedule& schedule, int pass) {
    std::vector<ReferenceWrite> writes;
    // Returning true asks for the next region, and a complete pass must make runPass return true.
    EXPECT_TRUE(schedule.runPass(pass, [&](const RegionWrite& w) {
        EXPECT_EQ(w.region, writes.size()) << "regions in file order";
        writes.push_back({w.position, bytesOf(w)});
        return true;
    }));
    return writes;
}

TEST(EraseChunkPlan, CutsTheFileIntoWholeChunksAndALastPart) {
    struct Case {
        uint64_t size;
        uint32_t chunk;
        uint64_t wholeChunks;
        uint32_t lastPart;
    } cases[] = {
        {1, 1, 0, 1},  // one byte: only a last part
        {1000, 1000, 0, 1000},
        {262150, 262150, 0, 262150},  // exactly one chunk: still only a last part
        {262151, 262150, 1, 1},       // one whole chunk and one byte
        {524300, 262150, 1, 262150},  // one whole chunk and a full last part
        {524301, 262150, 2, 1},
        {uint64_t{5} << 40, 262150, 20971040, 2880},
    };
    for (const Case& c : cases) {
        const ChunkPlan plan = planChunks(c.size);
        EXPECT_EQ(plan.chunkSize, c.chunk) << c.size;
        EXPECT_EQ(plan.wholeChunks, c.wholeChunks) << c.size;
        EXPECT_EQ(plan.lastPartSize, c.lastPart) << c.size;
        // For 5 × 2^40 = 5497558138880 bytes, 20971040 chunks of 262150 end at 5497558136000 and
        // leave 2880.
        EXPECT_EQ(plan.lastPartStart + plan.lastPartSize, c.size) << "the regions end with the file";
    }
    EXPECT_EQ(planChunks(0).lastPartSize, 0u) << "an empty file has nothing to overwrite";
}

// The generator's state s such that the next draw leaves it at `after`.
uint32_t stateBefore(uint32_t after) {
    // Undoes the step state × 134775813 + 1 modulo 2^32. Being odd, 134775813 is its own inverse
    // to 3 bits, and each Newton step doubles that: 6, 12, 24, then 48 bits, past 32 by the fourth
    // step.
    uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
    return (after - 1u) * inverse;
}

TEST(EraseRandomBytes, AreTheLowBitsOf256RRoundedTiesToEven) {
    // 256 r = (state >> 1) / 2^23: these states sit just below, on and above
    // the halves, and at the top, where 255.5 rounds to 256 and wraps to 0.
    struct Case {
        uint32_t scaled;  // state >> 1 after the draw
        uint8_t expected;
    } cases[] = {
        {(4u << 23) | 0x3FFFFF, 4},
        {(4u << 23) | 0x400000, 4},
        {(4u << 23) | 0x400001, 5},
        {(5u << 23) | 0x400000, 6},
        {(255u << 23) | 0x3FFFFF, 255},
        {(255u << 23) | 0x400000, 0},
        {0, 0},
        {0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        // The shift drops the state's low bit, so both values must give the same byte.
        for (uint32_t lowBit : {0u, 1u}) {
            SharedRandom random;
            random.state = stateBefore((c.scaled << 1) | lowBit);
            SharedRandom same = random;
            EXPECT_EQ(drawRandomByte(random), c.expected) << std::hex << c.scaled;
            // The copy takes the generic path, roundDraw(256, 0) keeping the low 8 bits, so 255.5
            // rounding up to 256 becomes 0 there too. (5 << 23) | 0x400000 is 5.5, which ties to
            // even 6.
            EXPECT_EQ(static_cast<uint8_t>(same.roundDraw(256, 0) & 0xFF), c.expected);
            EXPECT_EQ(random.state, same.state) << "one draw per byte";
        }
    }
    // And everywhere else it agrees with the generator's own rounding.
    SharedRandom a, b;
    a.seed(12345.678L);
    b = a;
    // A seeded run covers the ordinary states between the hand-picked ones.
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(drawRandomByte(a), static_cast<uint8_t>(b.roundDraw(256, 0) & 0xFF)) << "draw " << i;
}

TEST(EraseSchedule, PassesCarryTheBytesOfTheRegionByRegionOrder) {
    for (uint64_t size : {uint64_t{1}, uint64_t{2}, uint64_t{1000}, uint64_t{262150}, uint64_t{262151},
                          uint64_t{524300}, uint64_t{786451}}) {
        SharedRandom start;
        start.seed(40000.25L + static_cast<long double>(size));
        // The copy advances through the reference, while start stays at the seed for the schedule.
        SharedRandom reference = start;
        const auto expected = regionByRegion(reference, size);

        OverwriteSchedule schedule(start, size);
        for (int pass = 0; pass < OverwritePasses; ++pass) {
            const auto writes = passWrites(schedule, pass);
            ASSERT_EQ(writes.size(), expected.size()) << size << " bytes, pass " << pass;
            for (size_t m = 0; m < writes.size(); ++m) {
                EXPECT_EQ(writes[m].position, expected[m][pass].position) << size << " bytes, region " << m;
                // EXPECT_TRUE on == keeps a mismatch from printing two buffers of up to 262150
                // bytes.
                EXPECT_TRUE(writes[m].bytes == expected[m][pass].bytes)
                    << size << " bytes, region " << m << ", pass " << pass;
            }
        }
        EXPECT_EQ(schedule.after().state, reference.state)
            << size << ": the generator ends where the region-by-region order leaves it";
    }
}

TEST(EraseSchedule, OneByteIsWrittenTenTimesTheSame) {
    SharedRandom start;
    start.seed(777.0L);
    OverwriteSchedule schedule(start, 1);
    std::set<Bytes> seen;
    for (int pass = 0; pass < OverwritePasses; ++pass) {
        const auto writes = passWrites(schedule, pass);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].position, 0u);
        seen.insert(writes[0].bytes);
    }
    EXPECT_EQ(seen.size(), 1u) << "rotating one byte changes nothing";
    // Draws: the chunk buffer (1 byte), the last part's buffer (1 byte), ten rotations.
    SharedRandom counted = start;
    for (int i = 0; i < 12; ++i) counted.next();
    EXPECT_EQ(schedule.after().state, counted.state);
}

TEST(EraseSchedule, EveryPassPutsANewArrangementOverTheRegion) {
    SharedRandom start;
    start.seed(31337.5L);
    // 524300 bytes make one whole chunk and a full 262150-byte last part, so both regions have the
    // same length.
    OverwriteSchedule schedule(start, 524300);
    std::vector<std::set<Bytes>> perRegion(2);
    for (int pass = 0; pass < OverwritePasses; ++pass) {
        const auto writes = passWrites(schedule, pass);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[1].position, 262150u) << "one whole chunk, then a last part of 262150";
        for (size_t m = 0; m < 2; ++m) perRegion[m].insert(writes[m].bytes);
    }
    // Ten distinct arrangements per region mean that for this seed no pass repeats another's
    // bytes.
    EXPECT_EQ(perRegion[0].size(), 10u);
    EXPECT_EQ(perRegion[1].size(), 10u);
    EXPECT_NE(*perRegion[0].begin(), *perRegion[1].begin()) << "the last part has random bytes of its own";
}

TEST(EraseSchedule, AStoppedPassSaysSo) {
    SharedRandom start;
    OverwriteSchedule schedule(start, 3 * 262150);
    int calls = 0;
    // The callback takes the first region and refuses the second; runPass must then return false.
    EXPECT_FALSE(schedule.runPass(0, [&](const RegionWrite&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "nothing is handed out after a refusal";
}

TEST(ErasedDate, IsAnOrdinaryDateAfter1999AndNeverTheMarker) {
    SharedRandom random;
    random.seed(1234.5L);
    std::set<int> years, months, days;
    for (int i = 0; i < 20000; ++i) {
        const ErasedDate d = drawErasedDate(random);
        years.insert(d.year);
        months.insert(d.month);
        days.insert(d.day);
        // Each date is checked as the file time of its local midnight.
        ASSERT_FALSE(hasEncryptionMarker(fileTimeOfLocalMidnight(d.year, d.month, d.day)));
    }
    // Over 20000 draws, every year from 2000 to 2016, every month and the days 1 to 28 must
    // appear, and nothing outside them.
    EXPECT_EQ(*years.begin(), 2000);
    EXPECT_EQ(*years.rbegin(), 2016);
    EXPECT_EQ(years.size(), 17u);
    EXPECT_EQ(months.size(), 12u);
    EXPECT_EQ(*months.begin(), 1);
    EXPECT_EQ(days.size(), 28u);
    EXPECT_EQ(*days.rbegin(), 28);
}

}  // namespace
}  // namespace vuzad
