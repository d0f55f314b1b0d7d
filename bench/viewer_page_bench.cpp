// What the contents viewer does before its first page can be drawn: the
// exclusive open and the read of that one page, whatever the file's size.
// scripts/bench_viewer_first_page.sh measures the same in the real window.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "engine/crypto/keystream.h"
#include "features/viewer/file_page.h"
#include "features/viewer/viewer_layout.h"
#include "platform/files.h"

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

void BM_ViewerFirstPage(benchmark::State& state) {
    // VUZAD_LOAD_FILE names the file to show.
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
        FilePage page;
        page.start(size);
        if (size > LoadLimit || page.read(data, 0, ViewerPageBytes) != ReadEnd::Complete) {
            state.SkipWithError("the file is over the limit or its first page could not be read");
            break;
        }
        benchmark::DoNotOptimize(page.byteAt(0));
    }
    state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
    state.counters["peak_rss_MiB"] = peakResidentBytes() / (1 << 20);
}
BENCHMARK(BM_ViewerFirstPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vuzad
