#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"

namespace vuzad {
namespace {

void setSpreadBits(KeyBits& key, uint32_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> pick(0, KeyMaxPosition);
    while (key.bitsOn() < count) {
        int32_t p = pick(gen);
        if (!key.bit(p)) key.toggle(p);
    }
}

// Keystream and XOR over 64 MiB in memory, chunk by chunk as a file run does,
// without the reads and writes: the cipher's own cost per byte.
void BM_TransformChunks64MiB(benchmark::State& state) {
    constexpr size_t Size = size_t{64} << 20;
    std::vector<uint8_t> data(Size);
    std::mt19937 gen(1);
    for (auto& byte : data) byte = static_cast<uint8_t>(gen());
    KeyBits key;
    setSpreadBits(key, 1000, 2);
    KeystreamState s{key.words()};
    prepareKeyWords(s, 1750, 1);

    for (auto _ : state) {
        uint32_t m = 0;
        for (size_t offset = 0; offset < Size; offset += ChunkLimit, ++m)
            transformChunk(s, data.data() + offset, std::min<size_t>(ChunkLimit, Size - offset), m);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Size));
}
BENCHMARK(BM_TransformChunks64MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The key preparation walks every key bit and mixes all 65536 words; the
// words are restored from a copy outside the timed part before each round.
void BM_PrepareKeyWords(benchmark::State& state) {
    KeyBits key;
    setSpreadBits(key, static_cast<uint32_t>(state.range(0)), 3);
    std::vector<int64_t> original(key.words(), key.words() + KeyWordCount);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(key.words(), original.data(), sizeof(int64_t) * KeyWordCount);
        state.ResumeTiming();
        KeystreamState s{key.words()};
        prepareKeyWords(s, 1750, 1);
        benchmark::DoNotOptimize(s.a);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrepareKeyWords)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vuzad
