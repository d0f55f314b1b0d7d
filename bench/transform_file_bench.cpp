#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_store.h"
#include "features/encrypt/cipher.h"
#include "platform/files.h"

// The file run as the program does it (read a chunk, transform it, write it
// back, the tail, one flush at the end) on a file in the page cache, beside a
// plain pass that reads, XORs a constant and writes back the same chunks and
// flushes the same way: the difference is the keystream's own cost. The run
// with its record (stored before each zone, the zone before flushed first)
// beside the run without one tells what the record costs.
//
// VUZAD_BENCH_FILE names the file to work on (the peer script passes a 1 GiB
// file in /tmp); without it a 64 MiB file is made in /tmp and removed again.

#include "bench_files.h"

namespace vuzad {
namespace {

const BenchFile& benchFile() {
    static BenchFile file("VUZAD_BENCH_FILE", "vuzad-transform-bench.bin");
    return file;
}

DataFile openBenchFile(benchmark::State& state) {
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive(benchFile().path(), LinkPolicy::Follow, status);
    if (status != OpenStatus::Opened || !file.writable()) state.SkipWithError("cannot open the bench file for writing");
    return file;
}

void setSpreadBits(KeyBits& key, uint32_t count) {
    std::mt19937 gen(2);
    std::uniform_int_distribution<int32_t> pick(0, KeyMaxPosition);
    while (key.bitsOn() < count) {
        int32_t p = pick(gen);
        if (!key.bit(p)) key.toggle(p);
    }
}

enum class Record { Off, On };

// The run on the bench file, three times, with or without its record.
void transformBenchFile(benchmark::State& state, Record withRecord) {
    if (withRecord == Record::On) {
        // The records go to a folder of the benchmark's own, never the user's.
        static char stateHome[] = "/tmp/vuzad-bench-state-XXXXXX";
        static const bool madeHome = mkdtemp(stateHome) != nullptr && setenv("XDG_STATE_HOME", stateHome, 1) == 0;
        if (!madeHome) state.SkipWithError("no state folder");
    }
    KeyBits key;
    setSpreadBits(key, 1000);
    std::vector<int64_t> words(KeyWordCount);
    benchFile();  // made (when it is made here) before the timing starts
    uint64_t size = 0;
    for (auto _ : state) {
        DataFile file = openBenchFile(state);
        if (!file.isOpen()) break;
        size = file.size();
        std::memcpy(words.data(), key.words(), sizeof(int64_t) * KeyWordCount);
        KeystreamState keystream{words.data()};
        prepareKeyWords(keystream, 1750, 1);
        RunRecord record;
        record.runId = newRunId();
        const FileIdentity id = file.identity();
        record.device = id.device;
        record.inode = id.inode;
        record.birth = id.birth;
        record.size = size;
        record.path = benchFile().path();
        record.year = 1750;
        ProgressJournal journal;
        bool marked = false;
        const PieceSums sums = sumKeyFor(key, 1750, 1, record.runId);
        if (withRecord == Record::On) {
            // As the program runs: the log and the record, then the file's
            // mark, flushed the first time and advanced after.
            journal = [&](const RunProgress& progress) {
                record.progress = progress;
                record.progress.appended.clear();
                if (!storeRunRecord(record, progress.appended)) return false;
                RunMark mark{record.runId, true, 1750, 1, size};
                mark.logStores = record.logStores;
                if (marked) return file.advanceRunMark(encodeRunMark(mark));
                marked = file.writeRunMark(encodeRunMark(mark));
                return marked;
            };
        }
        if (transformOpenFile(file, keystream, sums, {}, journal) != FileRunResult::Done)
            state.SkipWithError("the run failed");
        if (withRecord == Record::On && (!file.removeRunMark() || !dropRunRecord(record.runId)))
            state.SkipWithError("the run's mark or record stayed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_TransformFile(benchmark::State& state) { transformBenchFile(state, Record::Off); }
BENCHMARK(BM_TransformFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TransformFileWithRecord(benchmark::State& state) { transformBenchFile(state, Record::On); }
BENCHMARK(BM_TransformFileWithRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlainXorPass(benchmark::State& state) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[ChunkLimit]);
    benchFile();
    uint64_t size = 0;
    for (auto _ : state) {
        DataFile file = openBenchFile(state);
        if (!file.isOpen()) break;
        size = file.size();
        for (uint64_t offset = 0; offset < size; offset += ChunkLimit) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(ChunkLimit, size - offset));
            if (file.readAt(offset, buffer.get(), n) != static_cast<int64_t>(n)) state.SkipWithError("read failed");
            size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                uint64_t v;
                std::memcpy(&v, buffer.get() + i, 8);
                v ^= 0x5A5A5A5A5A5A5A5Aull;
                std::memcpy(buffer.get() + i, &v, 8);
            }
            for (; i < n; ++i) buffer[i] ^= 0x5A;
            if (!file.writeAt(offset, buffer.get(), n)) state.SkipWithError("write failed");
        }
        if (!file.syncData()) state.SkipWithError("flush failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlainXorPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vuzad
