#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/analysis/statistics.h"
#include "engine/analysis/statistics_counter.h"
#include "platform/files.h"

// The counting pass of the statistics tool. BM_CountPairs and
// BM_CounterTwoThreads work on a buffer in memory; BM_CountFile reads the file
// named by the environment variable VUZAD_BENCH_FILE and counts it the way a
// statistics run does, and BM_ReadFile reads it in the same 262150-byte chunks
// without counting, so that scripts/bench_statistics_vs_ent.sh can set the
// counting against a plain read and against `ent` on the same file.

namespace vuzad {
namespace {

constexpr size_t ChunkLimit = 262150;
constexpr size_t BufferSize = size_t{64} << 20;

// The kinds of bytes a count meets: random bytes (an encrypted file), one
// value throughout (a run of zeros) and text, whose few frequent values make
// the same counts go up again and again within a few bytes.
enum BufferKind : int64_t { Random = 1, Zeros = 0, Text = 2 };

std::vector<uint8_t> makeBuffer(int64_t kind) {
    std::vector<uint8_t> bytes(BufferSize, 0);
    if (kind == Random) {
        std::mt19937_64 gen(1);
        for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    } else if (kind == Text) {
        static const char* const words[] = {"the ",   "count ", "of ",    "a ",      "file\n",
                                            "shows ", "every ", "byte  ", "value, ", "and "};
        std::mt19937 gen(3);
        for (size_t at = 0; at < bytes.size();)
            for (const char* w = words[gen() % 10]; *w && at < bytes.size(); ++w)
                bytes[at++] = static_cast<uint8_t>(*w);
    }
    return bytes;
}

const std::vector<uint8_t>& buffer(int64_t kind) {
    static const std::vector<uint8_t> buffers[3] = {makeBuffer(Zeros), makeBuffer(Random), makeBuffer(Text)};
    return buffers[kind];
}

const char* kindLabel(int64_t kind) { return kind == Random ? "random bytes" : kind == Zeros ? "zero bytes" : "text"; }

void BM_CountPairs(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = buffer(state.range(0));
    for (auto _ : state) {
        StatisticsCounts counts;
        for (size_t at = 0; at < bytes.size(); at += ChunkLimit)
            countPairs(counts, bytes.data() + at, std::min(ChunkLimit, bytes.size() - at));
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(kindLabel(state.range(0)));
}
BENCHMARK(BM_CountPairs)->Arg(Random)->Arg(Zeros)->Arg(Text)->Unit(benchmark::kMillisecond);

// The same buffer through the two-thread counter, chunk by chunk.
void BM_CounterTwoThreads(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = buffer(state.range(0));
    for (auto _ : state) {
        StatisticsCounter counter(CountingThreads::Two);
        for (size_t at = 0; at < bytes.size(); at += ChunkLimit)
            counter.count(bytes.data() + at, std::min(ChunkLimit, bytes.size() - at));
        benchmark::DoNotOptimize(counter.totals());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(kindLabel(state.range(0)));
}
BENCHMARK(BM_CounterTwoThreads)->Arg(Random)->Arg(Zeros)->Arg(Text)->Unit(benchmark::kMillisecond);

void BM_ComputeStatistics(benchmark::State& state) {
    StatisticsCounts counts;
    for (int v = 0; v < 256; ++v) counts.byteCounts[static_cast<size_t>(v)] = 1000 + v;
    counts.serialDenominator = 1;
    for (auto _ : state) benchmark::DoNotOptimize(computeStatistics(counts, 256 * 1000 + 255 * 128));
}
BENCHMARK(BM_ComputeStatistics)->Unit(benchmark::kMicrosecond);

const char* benchFile(benchmark::State& state) {
    const char* path = std::getenv("VUZAD_BENCH_FILE");
    if (!path) state.SkipWithError("set VUZAD_BENCH_FILE to the file to read");
    return path;
}

// Reads and counts the benchmark file as a statistics run does: through a
// DataFile, in chunks, with one counter (and so one worker thread) per run,
// reading the next chunk while the current one is counted.
void countFile(benchmark::State& state, CountingThreads threads) {
    const char* path = benchFile(state);
    if (!path) return;
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(ChunkLimit), std::vector<uint8_t>(ChunkLimit)};
    int64_t total = 0;
    for (auto _ : state) {
        OpenStatus status;
        DataFile file = DataFile::openExclusive(path, LinkPolicy::Follow, status);
        if (status != OpenStatus::Opened) {
            state.SkipWithError("cannot open VUZAD_BENCH_FILE");
            return;
        }
        const uint64_t size = file.size();
        StatisticsCounter counter(threads);
        uint64_t at = 0;
        int current = 0;
        int64_t got = size > 0 ? file.readAt(0, buffers[0].data(), std::min<uint64_t>(ChunkLimit, size)) : 0;
        while (got > 0) {
            const auto length = static_cast<size_t>(got);
            const bool more = length == ChunkLimit && at + length < size;
            int64_t next = 0;
            counter.count(buffers[current].data(), length, [&] {
                if (more)
                    next = file.readAt(at + length, buffers[1 - current].data(),
                                       std::min<uint64_t>(ChunkLimit, size - at - length));
            });
            if (length % 2 == 1) counter.countSingleByte(buffers[current][length - 1]);
            at += length;
            if (!more) break;
            got = next;
            current = 1 - current;
        }
        StatisticsCounts counts = counter.totals();
        benchmark::DoNotOptimize(counts);
        total += static_cast<int64_t>(at);
    }
    state.SetBytesProcessed(total);
}

// A plain read of the same file in the same chunks, for comparison.
void BM_ReadFile(benchmark::State& state) {
    const char* path = benchFile(state);
    if (!path) return;
    std::vector<uint8_t> chunk(ChunkLimit);
    int64_t total = 0;
    for (auto _ : state) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
        if (!file) {
            state.SkipWithError("cannot open VUZAD_BENCH_FILE");
            return;
        }
        std::setvbuf(file.get(), nullptr, _IONBF, 0);  // straight into our chunk, as the tool reads
        size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
            benchmark::DoNotOptimize(chunk.data());
            total += static_cast<int64_t>(n);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(total);
}

void BM_CountFile(benchmark::State& state) { countFile(state, countingThreadsForThisMachine()); }
void BM_CountFileOneThread(benchmark::State& state) { countFile(state, CountingThreads::One); }
BENCHMARK(BM_CountFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountFileOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuzad
