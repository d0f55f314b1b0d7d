#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "analysis/statistics.h"

// The counting pass of the statistics tool. BM_CountPairs works on a buffer in
// memory; BM_CountFile and BM_ReadFile read the file named by the environment
// variable VUZAD_BENCH_FILE in the tool's 262150-byte chunks, with and without
// counting, so that scripts/bench_statistics_vs_ent.sh can set the counting
// against a plain read and against `ent` on the same file.

namespace vuzad {
namespace {

constexpr size_t ChunkLimit = 262150;
constexpr size_t BufferSize = size_t{64} << 20;

std::vector<uint8_t> makeBuffer(bool random) {
    std::vector<uint8_t> bytes(BufferSize, 0);
    if (random) {
        std::mt19937_64 gen(1);
        for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    }
    return bytes;
}

void BM_CountPairs(benchmark::State& state) {
    static const std::vector<uint8_t> randomBytes = makeBuffer(true);
    static const std::vector<uint8_t> zeroBytes = makeBuffer(false);
    const std::vector<uint8_t>& bytes = state.range(0) ? randomBytes : zeroBytes;
    for (auto _ : state) {
        StatisticsCounts counts;
        for (size_t at = 0; at < bytes.size(); at += ChunkLimit)
            countPairs(counts, bytes.data() + at, std::min(ChunkLimit, bytes.size() - at));
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(state.range(0) ? "random bytes" : "zero bytes");
}
BENCHMARK(BM_CountPairs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ComputeStatistics(benchmark::State& state) {
    StatisticsCounts counts;
    for (int v = 0; v < 256; ++v) counts.byteCounts[static_cast<size_t>(v)] = 1000 + v;
    counts.serialDenominator = 1;
    for (auto _ : state) benchmark::DoNotOptimize(computeStatistics(counts, 256 * 1000 + 255 * 128));
}
BENCHMARK(BM_ComputeStatistics)->Unit(benchmark::kMicrosecond);

// Reads the whole benchmark file in chunks; counts the pairs when asked.
void readFile(benchmark::State& state, bool count) {
    const char* path = std::getenv("VUZAD_BENCH_FILE");
    if (!path) {
        state.SkipWithError("set VUZAD_BENCH_FILE to the file to read");
        return;
    }
    std::vector<uint8_t> chunk(ChunkLimit);
    int64_t total = 0;
    for (auto _ : state) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
        if (!file) {
            state.SkipWithError("cannot open VUZAD_BENCH_FILE");
            return;
        }
        std::setvbuf(file.get(), nullptr, _IONBF, 0);  // straight into our chunk, as the tool reads
        StatisticsCounts counts;
        size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
            if (count) {
                countPairs(counts, chunk.data(), n);
                if (n % 2 == 1) countSingleByte(counts, chunk[n - 1]);
            } else {
                benchmark::DoNotOptimize(chunk.data());
            }
            total += static_cast<int64_t>(n);
        }
        benchmark::DoNotOptimize(counts);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(total);
}

void BM_CountFile(benchmark::State& state) { readFile(state, true); }
void BM_ReadFile(benchmark::State& state) { readFile(state, false); }
BENCHMARK(BM_CountFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuzad
