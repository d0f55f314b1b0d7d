#include "engine/analysis/statistics.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/analysis/statistics_counter.h"

namespace vuzad {
namespace {

// The counting rules written out pair by pair, the plain way, to hold the
// fast counting against.
StatisticsCounts referenceCounts(const std::vector<uint8_t>& bytes) {
    StatisticsCounts c;
    size_t pairs = bytes.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
        int64_t a = bytes[2 * k], b = bytes[2 * k + 1];
        ++c.byteCounts[static_cast<size_t>(a)];
        ++c.byteCounts[static_cast<size_t>(b)];
        c.serialNumerator += 16 * (a * b - 128 * (a + b) + 16384);
        c.serialDenominator += a * b - 128 * b + 524288;
        if (a * a + b * b <= 65025) ++c.pairInside;
    }
    return c;
}

void expectSameCounts(const StatisticsCounts& got, const StatisticsCounts& want) {
    EXPECT_EQ(got.byteCounts, want.byteCounts);
    EXPECT_EQ(got.pairInside, want.pairInside);
    EXPECT_EQ(got.serialNumerator, want.serialNumerator);
    EXPECT_EQ(got.serialDenominator, want.serialDenominator);
}

// The whole-file pass of a run: chunks of 262150 bytes, then the odd last byte.
StatisticsCounts countFile(const std::vector<uint8_t>& bytes) {
    constexpr size_t ChunkLimit = 262150;
    StatisticsCounts c;
    for (size_t at = 0; at < bytes.size(); at += ChunkLimit) {
        size_t n = std::min(ChunkLimit, bytes.size() - at);
        countPairs(c, bytes.data() + at, n);
        if (n % 2 == 1) countSingleByte(c, bytes[at + n - 1]);
    }
    return c;
}

std::vector<uint8_t> randomBytes(size_t n, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    return bytes;
}

TEST(CountPairs, AgreesWithThePlainRulesForManyLengths) {
    // Lengths around the word, vector step and block sizes, odd lengths whose
    // last byte must stay uncounted, and more than one block; each also from
    // a start that is not a multiple of the word size, as a piece of a chunk
    // may be.
    for (size_t length : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 65535, 65536, 65538, 131073, 262150, 1000001}) {
        for (size_t start : {0, 1, 6}) {
            auto bytes = randomBytes(start + length, length);
            const std::vector<uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
            StatisticsCounts c;
            countPairs(c, bytes.data() + start, length);
            SCOPED_TRACE(testing::Message() << "length " << length << ", start " << start);
            expectSameCounts(c, referenceCounts(piece));
        }
    }
}

TEST(CountPairs, QuarterCircleEdgeAndExtremeBytes) {
    // (255,0) and (180,180) lie on or inside a*a + b*b <= 65025; (255,1) and
    // (181,180) lie outside. A run of 255s gives the largest sums.
    std::vector<uint8_t> bytes = {255, 0, 0, 255, 180, 180, 255, 1, 181, 180, 0, 0};
    std::vector<uint8_t> tail(70000, 255);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    bytes.insert(bytes.end(), 40000, 0);
    StatisticsCounts c;
    countPairs(c, bytes.data(), bytes.size());
    expectSameCounts(c, referenceCounts(bytes));
    EXPECT_EQ(c.pairInside, 4 + 20000);
}

TEST(CountPairs, ChunkedCountingEqualsOnePass) {
    auto bytes = randomBytes(262151, 7);  // one full chunk and one odd byte
    StatisticsCounts whole = referenceCounts(bytes);
    whole.byteCounts[bytes.back()] += 1;
    expectSameCounts(countFile(bytes), whole);
}

TEST(PairTally, FoldsBeforeASubCountOverflows) {
    // The 16-bit sub-counts are folded into the totals every 2^15 pairs.
    // Pieces that do not divide that are folded in their middle; one value
    // throughout fills one count of each sub-table; and pieces of a single
    // pair, each paired on its own, give one count a whole increment per
    // pair, the most a segment can put into it.
    struct Case {
        const char* name;
        std::vector<uint8_t> piece;
        int64_t pieces;
    };
    const Case cases[] = {
        {"random pieces of 10006 bytes", randomBytes(10006, 21), 100},
        {"one value throughout", std::vector<uint8_t>((size_t{1} << 20) + 6, 0xC3), 8},
        {"pieces of one pair", std::vector<uint8_t>{0xC3, 0xC3}, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairTally tally;
        for (int64_t k = 0; k < c.pieces; ++k) tally.add(c.piece.data(), c.piece.size());
        StatisticsCounts got;
        tally.addTo(got);

        StatisticsCounts one = referenceCounts(c.piece), want;
        for (size_t v = 0; v < 256; ++v) want.byteCounts[v] = c.pieces * one.byteCounts[v];
        want.pairInside = c.pieces * one.pairInside;
        want.serialNumerator = c.pieces * one.serialNumerator;
        want.serialDenominator = c.pieces * one.serialDenominator;
        expectSameCounts(got, want);
    }
}

// A run's count with the counter: chunks of 262150 bytes, the next chunk
// copied into the other buffer while the current one is counted, as the
// panel reads it, and the odd last byte counted alone.
StatisticsCounts countWithCounter(const std::vector<uint8_t>& bytes, CountingThreads threads) {
    constexpr size_t ChunkLimit = 262150;
    StatisticsCounter counter(threads);
    if (threads == CountingThreads::Two) {
        EXPECT_TRUE(counter.hasWorker());
    }
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(ChunkLimit), std::vector<uint8_t>(ChunkLimit)};
    auto fill = [&](size_t at, std::vector<uint8_t>& into) {
        size_t n = std::min(ChunkLimit, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into.begin());
        return n;
    };
    size_t at = 0, length = bytes.empty() ? 0 : fill(0, buffers[0]);
    for (int current = 0; length > 0; current = 1 - current) {
        const bool more = at + length < bytes.size();
        size_t nextLength = 0;
        int calls = 0;
        counter.count(buffers[current].data(), length, [&] {
            ++calls;
            if (more) nextLength = fill(at + length, buffers[1 - current]);
        });
        EXPECT_EQ(calls, 1);
        if (length % 2 == 1) counter.countSingleByte(buffers[current][length - 1]);
        at += length;
        length = nextLength;
    }
    return counter.totals();
}

TEST(StatisticsCounter, TwoThreadsCountExactlyAsOne) {
    // From one byte to several chunks: shorter than the two slices that
    // bring the worker in, around the slice and chunk sizes, odd and even.
    for (size_t length :
         {size_t{1}, size_t{2}, size_t{3}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{49154}, size_t{262149},
          size_t{262150}, size_t{262151}, size_t{2 * 262150}, size_t{3 * 262150 + 16385}, size_t{4 * 262150 + 7}}) {
        SCOPED_TRACE(length);
        auto bytes = randomBytes(length, length + 100);
        StatisticsCounts want = referenceCounts(bytes);
        if (length % 2 == 1) ++want.byteCounts[bytes.back()];
        const StatisticsCounts one = countWithCounter(bytes, CountingThreads::One);
        const StatisticsCounts two = countWithCounter(bytes, CountingThreads::Two);
        expectSameCounts(one, want);
        expectSameCounts(two, want);
        expectSameCounts(two, countFile(bytes));
    }
}

TEST(StatisticsCounter, RunsOfEqualBytes) {
    // Runs of one byte value, where every increment of a chunk goes to the
    // same few counts.
    std::vector<uint8_t> bytes(3 * 262150 + 1, 0xFF);
    std::fill(bytes.begin() + 100000, bytes.begin() + 500001, 0);
    StatisticsCounts want = referenceCounts(bytes);
    ++want.byteCounts[bytes.back()];
    expectSameCounts(countWithCounter(bytes, CountingThreads::Two), want);
}

TEST(StatisticsCounter, AChunkIsCountedEvenWhenWhatRunsMeanwhileThrows) {
    auto bytes = randomBytes(262150, 5);
    StatisticsCounter counter(CountingThreads::Two);
    ASSERT_TRUE(counter.hasWorker());
    EXPECT_THROW(counter.count(bytes.data(), bytes.size(), [] { throw std::runtime_error("read failed"); }),
                 std::runtime_error);
    // The counter is still whole: the first chunk counted once, the second
    // added to it.
    counter.count(bytes.data(), bytes.size());
    StatisticsCounts want;
    countPairs(want, bytes.data(), bytes.size());
    countPairs(want, bytes.data(), bytes.size());
    expectSameCounts(counter.totals(), want);
}

TEST(StatisticsCounter, EndsCleanlyAtAnyPointOfARun) {
    // A counter is destroyed right after it is made, after one chunk, and
    // after a few, as a run ends by Escape or at a vanished file; each
    // destruction must wake and join its worker rather than hang.
    auto bytes = randomBytes(262150, 6);
    for (int chunks = 0; chunks < 4; ++chunks) {
        for (int k = 0; k < 50; ++k) {
            StatisticsCounter counter(CountingThreads::Two);
            for (int c = 0; c < chunks; ++c) counter.count(bytes.data(), bytes.size());
            if (k == 0) {
                StatisticsCounts want;
                for (int c = 0; c < chunks; ++c) countPairs(want, bytes.data(), bytes.size());
                expectSameCounts(counter.totals(), want);
            }
        }
    }
}

TEST(ComputeStatistics, OneByteFile) {
    StatisticsCounts c;
    countPairs(c, std::vector<uint8_t>{0x41}.data(), 1);
    countSingleByte(c, 0x41);
    FileStatistics st = computeStatistics(c, 1);
    EXPECT_EQ(st.rows[0].value, "0.000000");
    EXPECT_EQ(st.rows[1].value, "255.00");   // (1 - 1/256)^2 * 256 + 255 / 256
    EXPECT_EQ(st.rows[2].value, "65.0000");  // the byte's own value
    EXPECT_EQ(st.rows[3].value, "0.009000000");
    EXPECT_FALSE(st.hasPairs);
    EXPECT_TRUE(std::isnan(st.serialCorrelation));
    EXPECT_EQ(st.rows[4].value, "undefined");
    EXPECT_FALSE(st.rows[4].passed);
    EXPECT_EQ(st.rows[5].value, "6");
    EXPECT_EQ(st.rows[6].value, "2");
    EXPECT_EQ(st.rows[7].value, "1");
    EXPECT_EQ(st.maxByteCount, 1u);
}

TEST(ComputeStatistics, FiveHundredTwelveZeroBytes) {
    FileStatistics st = computeStatistics(countFile(std::vector<uint8_t>(512, 0)), 512);
    EXPECT_EQ(st.entropy, 0);
    EXPECT_EQ(st.monteCarloPi, 4);  // 8 * 256 / 512 + 0.009 is capped at 4
    EXPECT_EQ(st.serialCorrelation, 0.5L);
    const char* values[8] = {"0.000000", "130560.00", "0.0000", "4.000000000", "0.500000", "4 096", "0", "512"};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(st.rows[static_cast<size_t>(r)].value, values[r]) << r;
        EXPECT_EQ(st.rows[static_cast<size_t>(r)].passed, r == 7) << r;
    }
    EXPECT_EQ(st.rows[8].value, "512");
    for (int v = 0; v < 256; ++v) EXPECT_FALSE(st.rows[static_cast<size_t>(8 + v)].passed) << v;
    EXPECT_EQ(st.maxByteCount, 512u);
}

TEST(ComputeStatistics, EveryValueEquallyOften) {
    for (int n : {1, 3, 1000}) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < n; ++k)
            for (int v = 0; v < 256; ++v) bytes.push_back(static_cast<uint8_t>(v));
        FileStatistics st = computeStatistics(countFile(bytes), static_cast<int64_t>(bytes.size()));
        SCOPED_TRACE(n);
        EXPECT_EQ(st.rows[0].value, "8.000000");
        EXPECT_TRUE(st.rows[0].passed);
        EXPECT_EQ(st.rows[1].value, "0.00");
        EXPECT_FALSE(st.rows[1].passed);  // 0 is not above 170
        EXPECT_EQ(st.rows[2].value, "127.5000");
        EXPECT_TRUE(st.rows[2].passed);
        EXPECT_EQ(st.bitsOff, st.bitsOn);
        EXPECT_TRUE(st.rows[5].passed);
        EXPECT_TRUE(st.rows[6].passed);
        for (int v = 0; v < 256; ++v) EXPECT_TRUE(st.rows[static_cast<size_t>(8 + v)].passed) << v;
    }
}

TEST(ComputeStatistics, HundredBytesFailEveryByteRow) {
    FileStatistics st = computeStatistics(countFile(randomBytes(100, 3)), 100);
    for (int v = 0; v < 256; ++v) EXPECT_FALSE(st.rows[static_cast<size_t>(8 + v)].passed) << v;
}

TEST(ComputeStatistics, ByteRowLabelsAndValues) {
    StatisticsCounts c;
    c.byteCounts[0x41] = 1234;
    c.byteCounts[0x0A] = 5;
    FileStatistics st = computeStatistics(c, 1239);
    EXPECT_EQ(st.rows[8 + 0x41].label, "0x41  A");
    EXPECT_EQ(st.rows[8 + 0x41].value, "1 234");
    EXPECT_EQ(st.rows[8 + 0x0A].label, "0x0A  LF Line Feed New line");
    EXPECT_EQ(st.rows[8 + 0x00].label, "0x00  NUL Null");
    EXPECT_EQ(st.rows[8 + 0x00].value, "0");
    EXPECT_EQ(st.rows[8 + 0xFF].label, "0xFF  \u00FF");
    EXPECT_EQ(st.rows[0].label, "Entropy");
    EXPECT_EQ(st.rows[3].label, "Monte Carlo \u03C0");
}

TEST(ComputeStatistics, MaxByteCountHoldsMoreThan32Bits) {
    StatisticsCounts c;
    c.byteCounts[7] = 5'000'000'000;
    c.byteCounts[8] = 4;
    FileStatistics st = computeStatistics(c, 5'000'000'004);
    EXPECT_EQ(st.maxByteCount, 5'000'000'000u);
    EXPECT_EQ(st.rows[8 + 7].value, "5 000 000 000");
    EXPECT_EQ(st.rows[7].value, "5 000 000 004");
}

// The thresholds are single-precision constants, compared strictly, so a
// result that prints as the decimal threshold can still pass or fail.
TEST(ComputeStatistics, StrictSinglePrecisionThresholds) {
    auto withPi = [](int64_t inside, int64_t size) {
        StatisticsCounts c;
        c.pairInside = inside;
        c.byteCounts[0] = size;
        return computeStatistics(c, size);
    };
    // 3.121 + 0.009f is just below 3.13f (3.13000011...): fails, though it prints 3.130000000.
    FileStatistics low = withPi(3121, 8000);
    EXPECT_EQ(low.rows[3].value, "3.130000000");
    EXPECT_FALSE(low.rows[3].passed);
    // 3.161 + 0.009f is just below 3.17f (3.17000008...): passes, though it prints 3.170000000.
    FileStatistics high = withPi(3161, 8000);
    EXPECT_EQ(high.rows[3].value, "3.170000000");
    EXPECT_TRUE(high.rows[3].passed);

    auto withSerial = [](int64_t numerator, int64_t denominator) {
        StatisticsCounts c;
        c.serialNumerator = numerator;
        c.serialDenominator = denominator;
        c.byteCounts[0] = 2;
        return computeStatistics(c, 2);
    };
    EXPECT_FALSE(withSerial(1, 200).rows[4].passed);   // exactly 0.005
    EXPECT_FALSE(withSerial(-1, 200).rows[4].passed);  // exactly -0.005
    EXPECT_EQ(withSerial(-1, 200).rows[4].value, "-0.005000");
    EXPECT_TRUE(withSerial(1, 201).rows[4].passed);
    EXPECT_TRUE(withSerial(-1, 201).rows[4].passed);
    // A correlation just below zero keeps its sign when it rounds to zero.
    EXPECT_EQ(withSerial(-1, 4000000).rows[4].value, "-0.000000");
    EXPECT_EQ(withSerial(1, 4000000).rows[4].value, "0.000000");

    auto withMean = [](int a, int b) {
        StatisticsCounts c;
        ++c.byteCounts[static_cast<size_t>(a)];
        ++c.byteCounts[static_cast<size_t>(b)];
        return computeStatistics(c, 2).rows[2].passed;
    };
    EXPECT_FALSE(withMean(124, 124));
    EXPECT_TRUE(withMean(124, 125));
    EXPECT_TRUE(withMean(130, 131));
    EXPECT_FALSE(withMean(131, 131));

    // 100 bytes = 800 bits; 49 bytes of 0xFF give exactly 0.49 on, below 0.49f.
    auto withOnes = [](int fullBytes) {
        StatisticsCounts c;
        c.byteCounts[0xFF] = fullBytes;
        c.byteCounts[0x00] = 100 - fullBytes;
        return computeStatistics(c, 100);
    };
    FileStatistics exact = withOnes(49);
    EXPECT_FALSE(exact.rows[6].passed);  // on: 0.49
    EXPECT_FALSE(exact.rows[5].passed);  // off: 0.51, above 0.51f (0.50999999...)
    FileStatistics inside = withOnes(50);
    EXPECT_TRUE(inside.rows[5].passed);
    EXPECT_TRUE(inside.rows[6].passed);
}

TEST(ComputeStatistics, ByteRowBand) {
    // 5120 bytes: E = 20 and 0.05f * E is a hair above 1, so 19 and 21 pass.
    StatisticsCounts c;
    c.byteCounts = {};
    c.byteCounts[1] = 18;
    c.byteCounts[2] = 19;
    c.byteCounts[3] = 21;
    c.byteCounts[4] = 22;
    FileStatistics st = computeStatistics(c, 5120);
    EXPECT_FALSE(st.rows[8 + 1].passed);
    EXPECT_TRUE(st.rows[8 + 2].passed);
    EXPECT_TRUE(st.rows[8 + 3].passed);
    EXPECT_FALSE(st.rows[8 + 4].passed);
    // 5375 bytes: E = 20.996..., but the upper bound uses the whole quotient
    // 20, so 22 fails although it lies within 5% of E.
    c.byteCounts[4] = 22;
    FileStatistics st2 = computeStatistics(c, 5375);
    EXPECT_FALSE(st2.rows[8 + 4].passed);
    EXPECT_TRUE(st2.rows[8 + 3].passed);
}

TEST(ComputeStatistics, ListedSizeRulesWhenTheFileShrank) {
    // 1000 bytes were listed but only 10 zero bytes arrived: every formula
    // keeps dividing by the listed size.
    FileStatistics st = computeStatistics(countFile(std::vector<uint8_t>(10, 0)), 1000);
    EXPECT_EQ(st.rows[7].value, "1 000");
    EXPECT_EQ(st.bitsOn, 0);
    EXPECT_EQ(st.bitsOff, 8000);
    EXPECT_EQ(st.rows[3].value, "0.049000000");  // 8 * 5 / 1000 + 0.009
}

}  // namespace
}  // namespace vuzad
