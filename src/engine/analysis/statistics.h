#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vuzad {

// What the counting pass over a file gathers. A pair is two consecutive
// bytes (a, b) at positions 2k and 2k+1; pairs never overlap.
struct StatisticsCounts {
    std::array<int64_t, 256> byteCounts{};
    int64_t pairInside = 0;         // pairs with a*a + b*b <= 65025
    int64_t serialNumerator = 0;    // sum of 16*(a-128)*(b-128)
    int64_t serialDenominator = 0;  // sum of b*(a-128) + 524288, positive per pair
};

// Counts the pairs of one chunk. An odd last byte belongs to no pair and is
// not counted here; the caller counts it with countSingleByte once it knows
// it is the file's last byte.
void countPairs(StatisticsCounts& counts, const uint8_t* chunk, size_t length);
void countSingleByte(StatisticsCounts& counts, uint8_t byte);

// A running count of pairs for bytes that arrive in many small pieces. The
// byte histogram stays in 16-bit sub-tables between pieces and is folded into
// 64-bit counts only when read or when a sub-count could otherwise overflow
// (every 64 KiB), so a piece of a few kilobytes costs no more per byte than a
// whole chunk.
// Each piece is paired on its own, as countPairs pairs a chunk: every piece
// but a chunk's last must hold an even number of bytes.
class PairTally {
public:
    // Four sub-tables: enough that a run of equal bytes spreads its
    // increments over four counts that do not wait for one another, few
    // enough, and with counts narrow enough, that the counts of random bytes
    // lie in 32 cache lines.
    static constexpr int SubTables = 4;
    using SubCounts = uint16_t[SubTables][256];

    // The integer sums of the pairs since the last fold, from which both
    // serial sums follow.
    struct Sums {
        int64_t pairs = 0;
        int64_t sumA = 0;
        int64_t sumB = 0;
        int64_t sumAB = 0;
        int64_t inside = 0;
    };

    void add(const uint8_t* bytes, size_t length);
    // Adds everything counted so far into counts.
    void addTo(StatisticsCounts& counts) const;

private:
    void fold();

    alignas(64) SubCounts sub_{};
    Sums sums_;
    size_t segmentPairs_ = 0;  // the pairs in sub_ since the last fold
    StatisticsCounts folded_;
};

struct StatsRow {
    std::string label;
    std::string value;
    bool passed = false;
};

// Rows 0..7 of FileStatistics::rows are the summary measures; row 8+v is
// byte value v.
inline constexpr int SummaryRows = 8;
inline constexpr int StatisticsRowCount = SummaryRows + 256;

struct FileStatistics {
    int64_t fileSize = 0;
    long double entropy = 0;
    long double chiSquare = 0;
    long double mean = 0;
    long double monteCarloPi = 0;
    // NaN when the file has no byte pair (a one-byte file): the quotient of
    // the two serial sums is then 0/0 and the row shows "undefined".
    long double serialCorrelation = 0;
    int64_t bitsOff = 0;
    int64_t bitsOn = 0;
    std::array<int64_t, 256> byteCounts{};
    uint64_t maxByteCount = 0;
    bool hasPairs = false;
    std::array<StatsRow, StatisticsRowCount> rows;
};

// Turns the counts of a whole file into the measures, their texts and pass
// marks. fileSize is the size the file list gave, which every formula uses
// even when the file has changed length since.
FileStatistics computeStatistics(const StatisticsCounts& counts, int64_t fileSize);

}  // namespace vuzad
