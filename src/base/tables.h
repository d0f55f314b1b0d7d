#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vuzad {

// Read-only character tables that several panels share, built once.
// Every text is UTF-8.
struct CharTables {
    // The names of the codes 0..32 and 127 ("NUL Null", "SPC Space", ...);
    // every other code as its character in the current code page.
    std::array<std::string, 256> controlCharNames;
    // Each code as 8 binary digits, most significant first.
    std::array<std::string, 256> binaryDigits;
    // The number of 1 bits of each code.
    std::array<uint8_t, 256> bitCounts;
    // The labels of the eight summary rows of the statistics table.
    std::array<std::string, 8> statisticsLabels;
    // Index 0 marks a failed row (U+2715), index 1 a passed row (U+2713).
    std::array<std::string, 2> verdictMarks;
};

// The tables for the current code page, built on first use; safe to call
// from any thread.
const CharTables& charTables();

}  // namespace vuzad
