// The folder scan's hot path: listing a folder of 100,000 non-empty files,
// with a type, size, last-write time and marker-carrier lookup per entry.
// scripts/bench_scan_vs_find.sh runs it beside find on the same folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/marker_carrier.h"

namespace vuzad {
namespace {

constexpr int ScanFileCount = 100'000;

// VUZAD_SCAN_DIR names a folder to scan; without it, one is made under /tmp
// on the first run and kept, so later runs skip the slow set-up.
std::string folderToScan() {
    if (const char* given = std::getenv("VUZAD_SCAN_DIR")) return given;
    namespace fs = std::filesystem;
    const std::string path = "/tmp/vuzad-scan-bench-" + std::to_string(ScanFileCount);
    std::error_code error;
    int found = 0;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) ++found;
    if (found != ScanFileCount) {
        fs::remove_all(path, error);
        fs::create_directories(path);
        for (int i = 0; i < ScanFileCount; ++i) std::ofstream(path + "/file-" + std::to_string(i)) << "bytes " << i << '\n';
    }
    return path;
}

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
