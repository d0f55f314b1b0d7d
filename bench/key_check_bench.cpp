#include <unistd.h>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/crypto/key_bits.h"
#include "engine/crypto/key_check.h"
#include "engine/runs/encryption_record.h"
#include "engine/runs/safeguards.h"
#include "platform/files.h"

// What the key check and the record add to a run. Making a check and testing
// a key each cost one Argon2id derivation, whatever the key: this is also the
// price of every guess for someone who holds an encrypted file. The extras of
// an encryption (the check, the attribute, the fingerprint and the record's
// entry, flushed) are measured on files of 1 MiB and 1 GiB; the files are
// sparse, as only their ends are ever read.

namespace vuzad {
namespace {

void setSpreadBits(KeyBits& key, uint32_t count) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int32_t> pick(0, KeyMaxPosition);
    while (key.bitsOn() < count) {
        const int32_t p = pick(gen);
        if (!key.bit(p)) key.toggle(p);
    }
}

void BM_MakeKeyCheck(benchmark::State& state) {
    KeyBits key;
    setSpreadBits(key, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(makeKeyCheck(key, 1750, 1));
}
BENCHMARK(BM_MakeKeyCheck)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One guess: a wrong key tried against a stored check.
void BM_CheckWrongKey(benchmark::State& state) {
    KeyBits key;
    setSpreadBits(key, 3);
    const std::optional<KeyCheck> check = makeKeyCheck(key, 1750, 1);
    key.toggle(0);
    for (auto _ : state) {
        if (checkKey(*check, key, 1750, 1) != KeyVerdict::Differs) state.SkipWithError("the wrong key passed");
    }
}
BENCHMARK(BM_CheckWrongKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The record goes to a state folder of the benchmark's own, never the user's.
class ScratchState {
public:
    ScratchState() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vuzad-bench-state-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        setenv("XDG_STATE_HOME", path_.c_str(), 1);
    }
    ~ScratchState() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_EncryptionExtras(benchmark::State& state) {
    ScratchState scratch;
    const std::string path = scratch.path() + "/data.bin";
    if (truncate(path.c_str(), 0) != 0) {
        FILE* made = std::fopen(path.c_str(), "wb");
        if (made) std::fclose(made);
    }
    if (truncate(path.c_str(), state.range(0)) != 0) state.SkipWithError("cannot make the file");
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive(path, LinkPolicy::Follow, status);
    if (status != OpenStatus::Opened) state.SkipWithError("cannot open the file");
    KeyBits key;
    setSpreadBits(key, 1000);
    for (auto _ : state) {
        const std::optional<KeyCheck> check = makeKeyCheck(key, 1750, 1);
        placeKeyCheck(file, check);
        if (!file.writeCreationTime(0)) state.SkipWithError("cannot store the marker");
        const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
        EncryptionRecord record = EncryptionRecord::read();
        if (!fingerprint || !record.add({file.size(), *fingerprint, 1750, 1, encodeKeyCheck(*check)}))
            state.SkipWithError("cannot add the record's entry");
    }
}
BENCHMARK(BM_EncryptionExtras)
    ->Arg(int64_t{1} << 20)
    ->Arg(int64_t{1} << 30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace vuzad
