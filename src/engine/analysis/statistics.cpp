#include "engine/analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/digit_mask.h"
#include "base/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vuzad {

namespace {

// Per pair, the numerator is 16*(ab - 128a - 128b + 16384) and the
// denominator ab - 128b + 524288; both follow from the sums of a, b and ab.
using PairSums = PairTally::Sums;

// The byte histogram is kept in a few sub-tables of 16-bit counts, so that a
// run of equal bytes does not make every increment wait for the one before
// it; they are added into the 64-bit counts when the tally is folded.
constexpr int SubTables = PairTally::SubTables;
using SubCounts = PairTally::SubCounts;

// Sixteen bytes into the sub-tables, taken from two 64-bit words by shifts:
// two loads instead of sixteen, so the loads and stores of the counts have
// the memory ports nearly to themselves. Unrolled so that the compiler keeps
// the sixteen increments independent at every optimisation level. Which
// sub-table a byte goes to does not matter as long as the two bytes of a
// pair go to different ones (see SegmentPairs), as neighbouring bytes do in
// either byte order of the words.
inline void countSixteen(SubCounts& t, const uint8_t* p) {
    uint64_t words[2];
    std::memcpy(words, p, sizeof words);
#pragma GCC unroll 2
    for (const uint64_t w : words) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) ++t[k % SubTables][(w >> (8 * k)) & 0xFF];
    }
}

void addSumsScalar(PairSums& sums, const uint8_t* p, size_t pairs) {
    for (size_t k = 0; k < pairs; ++k) {
        int64_t a = p[2 * k];
        int64_t b = p[2 * k + 1];
        sums.sumA += a;
        sums.sumB += b;
        sums.sumAB += a * b;
        sums.inside += (a * a + b * b <= 65025) ? 1 : 0;
    }
    sums.pairs += static_cast<int64_t>(pairs);
}

void addPairsScalar(SubCounts& t, PairSums& sums, const uint8_t* p, size_t pairs) {
    for (size_t k = 0; k < 2 * pairs; ++k) ++t[k % 2][p[k]];
    addSumsScalar(sums, p, pairs);
}

#if defined(__SSE2__)
// Eight pairs per 16-byte step: each 16-bit lane holds one pair, a in its low
// byte and b in its high byte. The vector work runs beside the histogram's
// memory traffic in the same loop, where it costs little. Its 32-bit and
// 16-bit lane sums are emptied into 64-bit totals every block, long before
// they could overflow (a block of 4096 steps adds at most 4096 * 2 * 65025 to
// a 32-bit lane and 4096 to a 16-bit one).
void addPairs(SubCounts& t, PairSums& sums, const uint8_t* p, size_t pairs) {
    constexpr size_t PairsPerStep = 8;
    constexpr size_t StepsPerBlock = 4096;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i radiusSquared = _mm_set1_epi16(static_cast<short>(65025));
    const __m128i zero = _mm_setzero_si128();
    size_t steps = pairs / PairsPerStep;
    while (steps > 0) {
        size_t block = steps < StepsPerBlock ? steps : StepsPerBlock;
        __m128i sumA = zero, sumB = zero, sumAB = zero, inside = zero;
        for (size_t s = 0; s < block; ++s, p += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i a = _mm_and_si128(x, lowBytes);
            __m128i b = _mm_srli_epi16(x, 8);
            sumA = _mm_add_epi64(sumA, _mm_sad_epu8(a, zero));
            sumB = _mm_add_epi64(sumB, _mm_sad_epu8(b, zero));
            sumAB = _mm_add_epi32(sumAB, _mm_madd_epi16(a, b));
            // a*a + b*b <= 65025 as b*b <= 65025 - a*a, all unsigned 16-bit;
            // the saturating difference is zero exactly when the pair is inside.
            __m128i room = _mm_sub_epi16(radiusSquared, _mm_mullo_epi16(a, a));
            __m128i over = _mm_subs_epu16(_mm_mullo_epi16(b, b), room);
            inside = _mm_sub_epi16(inside, _mm_cmpeq_epi16(over, zero));
            countSixteen(t, p);
        }
        alignas(16) uint64_t a64[2], b64[2];
        alignas(16) uint32_t ab32[4];
        alignas(16) uint16_t in16[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(a64), sumA);
        _mm_store_si128(reinterpret_cast<__m128i*>(b64), sumB);
        _mm_store_si128(reinterpret_cast<__m128i*>(ab32), sumAB);
        _mm_store_si128(reinterpret_cast<__m128i*>(in16), inside);
        sums.sumA += static_cast<int64_t>(a64[0] + a64[1]);
        sums.sumB += static_cast<int64_t>(b64[0] + b64[1]);
        for (uint32_t v : ab32) sums.sumAB += v;
        for (uint16_t v : in16) sums.inside += v;
        sums.pairs += static_cast<int64_t>(block * PairsPerStep);
        steps -= block;
    }
    addPairsScalar(t, sums, p, pairs % PairsPerStep);
}
#else
void addPairs(SubCounts& t, PairSums& sums, const uint8_t* p, size_t pairs) {
    size_t steps = pairs / 8;
    for (size_t s = 0; s < steps; ++s) countSixteen(t, p + 16 * s);
    addSumsScalar(sums, p, 8 * steps);
    addPairsScalar(t, sums, p + 16 * steps, pairs % 8);
}
#endif

// The two bytes of a pair always go to two different sub-tables, so a pair
// adds at most one to any one sub-count, and segments of 2^15 pairs keep
// every 16-bit sub-count below 2^16, whatever the bytes.
constexpr size_t SegmentPairs = size_t{1} << 15;
static_assert(SegmentPairs <= UINT16_MAX);

// Adds the histogram and the serial sums of one segment into counts.
void addSegment(StatisticsCounts& counts, const SubCounts& t, const PairSums& s) {
    for (int v = 0; v < 256; ++v) {
        int64_t sum = 0;
        for (int k = 0; k < SubTables; ++k) sum += t[k][v];
        counts.byteCounts[static_cast<size_t>(v)] += sum;
    }
    counts.pairInside += s.inside;
    counts.serialNumerator += 16 * (s.sumAB - 128 * s.sumA - 128 * s.sumB + 16384 * s.pairs);
    counts.serialDenominator += s.sumAB - 128 * s.sumB + 524288 * s.pairs;
}

bool strictlyBetween(long double low, long double value, long double high) { return low < value && value < high; }

// The thresholds are single-precision constants compared with extended
// results, so 7.99 here is 7.98999977..., as the pass marks have always been.
constexpr long double single(float f) { return static_cast<long double>(f); }

}  // namespace

void PairTally::add(const uint8_t* bytes, size_t length) {
    size_t pairs = length / 2;
    while (pairs > 0) {
        const size_t n = std::min(pairs, SegmentPairs - segmentPairs_);
        addPairs(sub_, sums_, bytes, n);
        segmentPairs_ += n;
        if (segmentPairs_ == SegmentPairs) fold();
        bytes += 2 * n;
        pairs -= n;
    }
}

void PairTally::fold() {
    addSegment(folded_, sub_, sums_);
    std::memset(sub_, 0, sizeof sub_);
    sums_ = {};
    segmentPairs_ = 0;
}

void PairTally::addTo(StatisticsCounts& counts) const {
    for (size_t v = 0; v < 256; ++v) counts.byteCounts[v] += folded_.byteCounts[v];
    counts.pairInside += folded_.pairInside;
    counts.serialNumerator += folded_.serialNumerator;
    counts.serialDenominator += folded_.serialDenominator;
    addSegment(counts, sub_, sums_);
}

void countPairs(StatisticsCounts& counts, const uint8_t* chunk, size_t length) {
    PairTally tally;
    tally.add(chunk, length);
    tally.addTo(counts);
}

void countSingleByte(StatisticsCounts& counts, uint8_t byte) { ++counts.byteCounts[byte]; }

FileStatistics computeStatistics(const StatisticsCounts& counts, int64_t fileSize) {
    const CharTables& tables = charTables();
    FileStatistics st;
    st.fileSize = fileSize;
    st.byteCounts = counts.byteCounts;

    // A file list holds no empty files; should a size of 0 arrive anyway,
    // every quotient below is left at 0 instead of dividing by it.
    const bool hasBytes = fileSize > 0;
    const long double size = static_cast<long double>(fileSize);
    const long double expected = size / 256;
    const int64_t totalBits = 8 * fileSize;

    int64_t valueSum = 0;
    long double chiSquare = 0;
    long double entropy = 0;
    for (int v = 0; v < 256; ++v) {
        int64_t f = counts.byteCounts[static_cast<size_t>(v)];
        valueSum += v * f;
        st.bitsOn += tables.bitCounts[static_cast<size_t>(v)] * f;
        if (hasBytes) {
            long double difference = static_cast<long double>(f) - expected;
            chiSquare += difference * difference / expected;
            if (f > 0) {
                long double share = static_cast<long double>(f) / size;
                entropy -= share * std::log2(share);
            }
        }
        if (f > 0 && static_cast<uint64_t>(f) > st.maxByteCount) st.maxByteCount = static_cast<uint64_t>(f);
    }

    st.entropy = entropy;
    st.chiSquare = chiSquare;
    st.bitsOff = totalBits - st.bitsOn;
    st.hasPairs = counts.serialDenominator > 0;
    st.serialCorrelation = st.hasPairs ? static_cast<long double>(counts.serialNumerator) /
                                             static_cast<long double>(counts.serialDenominator)
                                       : std::numeric_limits<long double>::quiet_NaN();
    if (hasBytes) {
        st.mean = static_cast<long double>(valueSum) / size;
        st.monteCarloPi = 8.0L * static_cast<long double>(counts.pairInside) / size + single(0.009f);
        if (4 - st.monteCarloPi < single(0.000001f)) st.monteCarloPi = 4;
    }

    auto& rows = st.rows;
    for (size_t r = 0; r < SummaryRows; ++r) rows[r].label = tables.statisticsLabels[r];
    rows[0].value = formatMask(st.entropy, "0.000000");
    rows[1].value = formatMask(st.chiSquare, "0.00");
    rows[2].value = formatMask(st.mean, "0.0000");
    rows[3].value = formatMask(st.monteCarloPi, "0.000000000");
    // Without a pair the two serial sums are both 0; showing a number there
    // would claim a measurement that was never made.
    rows[4].value = st.hasPairs ? formatMask(st.serialCorrelation, "0.000000;-0.000000") : "undefined";
    rows[5].value = formatCount(static_cast<uint64_t>(st.bitsOff));
    rows[6].value = formatCount(static_cast<uint64_t>(st.bitsOn));
    rows[7].value = formatCount(static_cast<uint64_t>(fileSize));

    long double offShare =
        totalBits > 0 ? static_cast<long double>(st.bitsOff) / static_cast<long double>(totalBits) : 0;
    long double onShare = totalBits > 0 ? static_cast<long double>(st.bitsOn) / static_cast<long double>(totalBits) : 0;
    rows[0].passed = st.entropy > single(7.99f);
    rows[1].passed = strictlyBetween(170, st.chiSquare, 330);
    rows[2].passed = strictlyBetween(124, st.mean, 131);
    rows[3].passed = strictlyBetween(single(3.13f), st.monteCarloPi, single(3.17f));
    rows[4].passed = st.hasPairs && strictlyBetween(-single(0.005f), st.serialCorrelation, single(0.005f));
    rows[5].passed = strictlyBetween(single(0.49f), offShare, single(0.51f));
    rows[6].passed = strictlyBetween(single(0.49f), onShare, single(0.51f));
    rows[7].passed = true;

    // The band of a byte row: above E - 5% of E, below the whole quotient
    // size / 256 plus 5% of E.
    const long double tolerance = single(0.05f) * expected;
    const long double lower = expected - tolerance;
    const long double upper = static_cast<long double>(hasBytes ? fileSize / 256 : 0) + tolerance;
    for (int v = 0; v < 256; ++v) {
        StatsRow& row = rows[static_cast<size_t>(SummaryRows + v)];
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X  ", static_cast<unsigned>(v));
        row.label = hex + tables.controlCharNames[static_cast<size_t>(v)];
        int64_t f = counts.byteCounts[static_cast<size_t>(v)];
        row.value = formatCount(static_cast<uint64_t>(f < 0 ? 0 : f));
        long double count = static_cast<long double>(f);
        row.passed = hasBytes && count > lower && count < upper;
    }
    return st;
}

}  // namespace vuzad
