#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/shared_random.h"
#include "engine/analysis/erase_passes.h"
#include "features/erase/secure_erase.h"
#include "platform/files.h"

// The secure erase without its panel: ten passes over the file, each flushed,
// the random date, the deletion and the flush of the folder, exactly as the
// program runs them after the confirmation.
//
// VUZAD_ERASE_FILE names the file to erase; it is gone afterwards, so
// scripts/bench_erase_vs_shred.sh hands in a fresh copy for every run and
// times `shred -n 10 -u` on another copy beside it. Without it a 32 MiB file
// is made in /tmp (outside the timing) and erased.
//
// BM_OverwriteSchedule measures the schedule alone (random buffers and
// rotations for all ten passes, no writes), the program's own share of the time.

namespace vuzad {
namespace {

namespace fs = std::filesystem;

fs::path makeScratchFile(uint64_t size) {
    fs::path path = fs::temp_directory_path() / "vuzad-erase-bench.bin";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    std::mt19937 gen(9);
    for (uint64_t done = 0; done < size; done += block.size()) {
        for (auto& byte : block) byte = static_cast<char>(gen());
        out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), size - done)));
    }
    return path;
}

void BM_EraseFile(benchmark::State& state) {
    const fs::path start = fs::current_path();
    uint64_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const char* given = std::getenv("VUZAD_ERASE_FILE");
        const fs::path path = given ? fs::absolute(given) : makeScratchFile(uint64_t{32} << 20);
        // The erase deletes the name from the current folder, as the program does.
        fs::current_path(path.parent_path());
        OpenStatus status = OpenStatus::Missing;
        DataFile file = DataFile::openExclusive(path.filename().string(), LinkPolicy::Refuse, status);
        if (status != OpenStatus::Opened) {
            state.SkipWithError("cannot open the file to erase");
            break;
        }
        size = file.size();
        SharedRandom random;
        random.seed(43210.5L);
        state.ResumeTiming();

        const EraseResult outcome = eraseOpenFile(file, path.filename().string(), random);
        if (outcome != EraseOutcome::Erased) state.SkipWithError(eraseResultText(outcome).c_str());
    }
    fs::current_path(start);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * OverwritePasses));
}
BENCHMARK(BM_EraseFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OverwriteSchedule(benchmark::State& state) {
    const uint64_t size = uint64_t{256} << 20;
    SharedRandom random;
    random.seed(1.5L);
    for (auto _ : state) {
        OverwriteSchedule schedule(random, size);
        uint64_t sum = 0;
        for (int pass = 0; pass < OverwritePasses; ++pass) {
            schedule.runPass(pass, [&](const RegionWrite& w) {
                sum += w.rotation + w.buffer[0];
                return true;
            });
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * OverwritePasses));
}
BENCHMARK(BM_OverwriteSchedule)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuzad
