// The folder scan's hot path: listing a folder of 100,000 non-empty files,
// with a type, size, last-write time and marker-carrier lookup per entry.
// scripts/bench_scan_vs_find.sh runs it beside find on the same folder.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bench_files.h"
#include "platform/files.h"
#include "platform/posix/marker_carrier.h"

namespace vuzad {
namespace {

constexpr int ScanFileCount = 100'000;

std::string folderToScan() { return scanBenchFolder(ScanFileCount); }

void listFolderBenchmark(benchmark::State& state) {
    const std::string path = folderToScan();
    size_t entries = 0;
    for (auto _ : state) {
        FolderListing listing = listFolder(path);
        entries = listing.entries.size();
        benchmark::DoNotOptimize(listing);
    }
    if (entries == 0) state.SkipWithError("the folder lists no entries");
    state.counters["entries"] = static_cast<double>(entries);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
}
void BM_ListFolder(benchmark::State& state) { listFolderBenchmark(state); }
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scan as it runs on kernels before 6.13, which cannot read an
// attribute relative to a folder descriptor and go through /proc instead.
void BM_ScanWithoutGetxattrat(benchmark::State& state) {
    detail::forceNameAttributeRoute(detail::NameAttributeRoute::ProcPath);
    listFolderBenchmark(state);
    detail::forceNameAttributeRoute(std::nullopt);
}
BENCHMARK(BM_ScanWithoutGetxattrat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vuzad
