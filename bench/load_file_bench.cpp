// Loading a whole file for the contents viewer: the exclusive open, the
// buffer obtained at its full size, the read in 262150-byte chunks. Wiping
// and releasing the buffer afterwards is left out of the timing.
// scripts/bench_load_vs_cat.sh runs it beside cat on a 1 GiB file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "browser/file_buffer.h"
#include "crypto/keystream.h"
#include "platform/files.h"

#include "bench_files.h"

namespace vuzad {
namespace {

// The process's peak resident memory in bytes, from /proc/self/status.
double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

void BM_LoadFile(benchmark::State& state) {
    // VUZAD_LOAD_FILE names the file to load.
    BenchFile file("VUZAD_LOAD_FILE", "vuzad-load-bench.bin");
    uint64_t size = 0;
    for (auto _ : state) {
        OpenStatus status = OpenStatus::Missing;
        DataFile data = DataFile::openExclusive(file.path(), LinkPolicy::Follow, status);
        if (status != OpenStatus::Opened) {
            state.SkipWithError("the file could not be opened");
            break;
        }
        size = data.size();
        FileBuffer buffer;
        if (size > LoadLimit || !buffer.allocate(size)) {
            state.SkipWithError("the file is over the limit or memory could not be had");
            break;
        }
        ReadEnd end = readWholeFile(data, buffer, chunkSizeFor(size), [] { return false; });
        benchmark::DoNotOptimize(buffer.data());
        state.PauseTiming();
        if (end != ReadEnd::Complete) state.SkipWithError("the file was not read whole");
        buffer.release();
        data.close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
    state.counters["peak_rss_MiB"] = peakResidentBytes() / (1 << 20);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vuzad
