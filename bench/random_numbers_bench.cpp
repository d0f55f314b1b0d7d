#include <benchmark/benchmark.h>
#include <string>

#include "engine/analysis/random_numbers.h"

// One whole generation of the random-number tool: the warm-up passes, the
// output pass and the 1,000,000-character text. The time of day is fixed at
// a value giving 16 warm-up passes, in the middle of the 11 to 21 range.

namespace vuzad {
namespace {

void BM_GenerateRandomNumbers(benchmark::State& state) {
    RandomNumberTable table;
    std::string text;
    for (auto _ : state) {
        generateRandomNumbers(table, 45296.789L, 45295.25L, text, nullptr);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_GenerateRandomNumbers)->Unit(benchmark::kMillisecond);

void BM_FormatRandomRecord(benchmark::State& state) {
    long double v = 0.123456789012345678L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatRandomRecord(v));
        v = v * 1.0000001L;
        if (v >= 1) v -= 1;
    }
}
BENCHMARK(BM_FormatRandomRecord);

}  // namespace
}  // namespace vuzad
