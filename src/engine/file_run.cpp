#include "engine/file_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/spin_wait.h"
#include "platform/files.h"
#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// Bytes that are wiped before they are released, on every path out.
class WipedBuffer {
public:
    explicit WipedBuffer(size_t size) : bytes_(new uint8_t[size]()), size_(size) {}
    ~WipedBuffer() { secureWipe(bytes_.get(), size_); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    uint8_t* data() { return bytes_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// Where the chunks and zones of a file lie.
struct ChunkLayout {
    ChunkLayout(uint64_t fileSize, uint64_t chunksPerZone)
        : size(fileSize), chunk(chunkSizeFor(fileSize)), lastChunk((fileSize - 1) / chunk),
          zoneChunks(std::max<uint64_t>(chunksPerZone, 1)) {}
    uint64_t offset(uint64_t m) const { return m * chunk; }
    size_t length(uint64_t m) const { return static_cast<size_t>(std::min<uint64_t>(chunk, size - offset(m))); }
    uint64_t end(uint64_t m) const { return offset(m) + length(m); }
    // The last chunk of the zone that starts with chunk first.
    uint64_t zoneLast(uint64_t first) const { return std::min(first + zoneChunks - 1, lastChunk); }

    uint64_t size;
    uint32_t chunk;
    uint64_t lastChunk;
    uint64_t zoneChunks;
};

// Transforms the chunks of one file in order, on a helper thread when the
// file has more than one chunk. Chunk m lives in buffer m mod 2: the caller
// reads it in, submits it, and writes it back once waitFor(m) returns; by
// then the helper may already work on chunk m + 1 in the other buffer. The
// keystream state belongs to the helper from the first submit until the
// object is destroyed (or finish() returns), which joins it.
class ChunkTransformer {
public:
    ChunkTransformer(KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk)
        : state_(state), layout_(layout), first_(layout.chunk), submitted_(firstChunk), transformed_(firstChunk) {
        if (firstChunk >= layout.lastChunk) return;
        second_ = std::make_unique<WipedBuffer>(layout.chunk);
        try {
            helper_ = std::thread([this, firstChunk] { work(firstChunk); });
        } catch (const std::system_error&) {
            // No thread to be had: every chunk is transformed as it is submitted.
        }
    }
    ~ChunkTransformer() { finish(); }
    ChunkTransformer(const ChunkTransformer&) = delete;
    ChunkTransformer& operator=(const ChunkTransformer&) = delete;

    uint8_t* buffer(uint64_t m) { return (m % 2 == 0 || !second_ ? first_ : *second_).data(); }

    void submit(uint64_t m) {
        if (!helper_.joinable()) {
            transformChunk(state_, buffer(m), layout_.length(m), static_cast<uint32_t>(m));
            return;
        }
        publish(submitted_, m + 1);
    }

    void waitFor(uint64_t m) {
        if (!helper_.joinable()) return;
        awaitAbove(transformed_, m);
    }

    // Stops the helper after the chunk it works on and joins it.
    void finish() {
        if (!helper_.joinable()) return;
        publish(stopping_, true);
        helper_.join();
    }

private:
    // The counters change under the lock, so that a thread that found no
    // change before it went to sleep is woken; a thread that is about to
    // find one spins a moment instead of sleeping (see spinUntil).
    template <class T>
    void publish(std::atomic<T>& word, T value) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            word.store(value, std::memory_order_release);
        }
        changed_.notify_all();
    }

    // Waits until counter is above m, or the helper is told to stop; false then.
    bool awaitAbove(const std::atomic<uint64_t>& counter, uint64_t m) {
        auto ready = [&] { return counter.load(std::memory_order_acquire) > m || stopping_.load(std::memory_order_acquire); };
        if (!spinUntil(ready)) {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, ready);
        }
        return counter.load(std::memory_order_acquire) > m;
    }

    void work(uint64_t first) {
        for (uint64_t m = first; m <= layout_.lastChunk; ++m) {
            if (!awaitAbove(submitted_, m)) return;
            transformChunk(state_, buffer(m), layout_.length(m), static_cast<uint32_t>(m));
            publish(transformed_, m + 1);
        }
    }

    KeystreamState& state_;
    const ChunkLayout& layout_;
    WipedBuffer first_;
    std::unique_ptr<WipedBuffer> second_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<uint64_t> submitted_;     // chunks read in and handed over
    std::atomic<uint64_t> transformed_;   // chunks the helper has finished
    std::atomic<bool> stopping_{false};
    std::thread helper_;     // joined by finish() before any other member goes
};

// The checksums of a zone's pieces before any of it is written (and, for
// the first zone, of the probe).
struct ZoneSums {
    bool read = false;
    std::vector<uint64_t> sums;
    uint64_t probeSum = 0;
};

// Reads the zone from chunk first to chunk last once, before any of it is
// written, for its checksums. The second read, for the transform, then finds
// it in the cache.
ZoneSums readZoneSums(RandomAccessFile& file, const ChunkLayout& layout, uint64_t first, uint64_t last) {
    ZoneSums zone;
    WipedBuffer bytes(layout.chunk);
    for (uint64_t m = first; m <= last; ++m) {
        const size_t n = layout.length(m);
        if (file.readAt(layout.offset(m), bytes.data(), n) != static_cast<int64_t>(n)) return zone;
        for (const Piece& piece : piecesOf(layout.offset(m), layout.end(m), layout.chunk))
            zone.sums.push_back(pieceSum({bytes.data() + (piece.offset - layout.offset(m)), piece.length}));
        if (m == 0) zone.probeSum = pieceSum({bytes.data(), static_cast<size_t>(probeLength(layout.size))});
    }
    zone.read = true;
    return zone;
}

// Runs work on a thread of its own, or at once where no thread can be had;
// the future holds its result either way.
template <class Work>
auto inBackground(Work work) -> std::future<decltype(work())> {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        std::promise<decltype(work())> now;
        now.set_value(work());
        return now.get_future();
    }
}

// The checksums of the zone from chunk first, read beside the transform of
// the zone before (it is untouched until its record is stored, which waits
// for them).
std::future<ZoneSums> readZoneSumsAhead(RandomAccessFile& file, const ChunkLayout& layout, uint64_t first) {
    return inBackground([&file, &layout, first] { return readZoneSums(file, layout, first, layout.zoneLast(first)); });
}

// Flushes the file beside the run: every write that returned before the call
// is on the disk once the result is there.
std::future<IoResult> flushInBackground(RandomAccessFile& file) {
    return inBackground([&file] { return file.syncData(); });
}

// The run from chunk firstChunk to the end, tail included. written tells
// whether bytes of the file may already have changed (a run being
// finished), so that a failure is reported as partly done.
FileRunOutcome runFrom(RandomAccessFile& file, KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk,
                      uint64_t probeSum, bool written, const ChunkObserver& beforeChunk,
                      const ProgressJournal& journal) {
    auto readFailed = [&] { return written ? FileRunResult::ReadFailedPartly : FileRunResult::ReadFailedUnchanged; };
    auto writeFailed = [](const IoResult& io) { return FileRunOutcome{FileRunResult::WriteFailed, io.error}; };
    auto store = [&](const RunProgress& progress) { return !journal || journal(progress); };
    if (firstChunk <= layout.lastChunk) {
        ChunkTransformer chunks(state, layout, firstChunk);
        // Writes chunk m back once it is transformed.
        auto writeBack = [&](uint64_t m) {
            chunks.waitFor(m);
            return file.writeAt(layout.offset(m), chunks.buffer(m), layout.length(m));
        };
        std::future<ZoneSums> nextSums;
        if (journal) nextSums = readZoneSumsAhead(file, layout, firstChunk);
        // The journal's hot region is the zone being written and the one
        // before it, which is written but perhaps not yet on the disk: its
        // flush runs while this zone is transformed, and only the zones
        // before it must be on the disk when the journal moves on. Once a
        // zone is written, the flush before it is waited for, the next zone
        // is recorded, and only then is the zone sent to the disk and its
        // flush started: so the record's own flush does not queue behind the
        // zone's data, and the run seldom waits for the disk.
        std::vector<uint64_t> heldSums;   // the checksums of the zone before, when it is this run's
        uint64_t heldFrom = 0;            // where that zone starts
        std::future<IoResult> flushing;   // the flush of every zone up to the one before
        // Records the zone from chunk first as the hot one; a failure to end
        // the run with, if it must end.
        auto recordZone = [&](uint64_t first) -> std::optional<FileRunOutcome> {
            const uint64_t last = layout.zoneLast(first);
            ZoneSums zone = nextSums.get();
            if (!zone.read) return readFailed();
            if (first == 0) probeSum = zone.probeSum;
            if (last < layout.lastChunk) nextSums = readZoneSumsAhead(file, layout, last + 1);
            // A run being finished wrote its zones before this call: they
            // must be on the disk before the journal moves past them.
            if (written && heldSums.empty()) {
                if (IoResult io = file.syncData(); !io) return writeFailed(io);
            }
            const uint64_t hotFrom = heldSums.empty() ? layout.offset(first) : heldFrom;
            std::vector<uint64_t> hotSums = std::move(heldSums);
            hotSums.insert(hotSums.end(), zone.sums.begin(), zone.sums.end());
            if (!store(RunProgress{RunPhase::Chunks, hotFrom, layout.end(last), std::move(hotSums), probeSum}))
                return written ? FileRunResult::RecordFailed : FileRunResult::RecordFailedUnchanged;
            heldSums = std::move(zone.sums);
            heldFrom = layout.offset(first);
            return std::nullopt;
        };
        if (journal) {
            if (auto failed = recordZone(firstChunk)) return *failed;
        }
        for (uint64_t first = firstChunk; first <= layout.lastChunk; first += layout.zoneChunks) {
            const uint64_t last = layout.zoneLast(first);
            for (uint64_t m = first; m <= last; ++m) {
                if (beforeChunk) beforeChunk(m);
                // Buffer m mod 2 last held chunk m - 2, which is written back
                // already. A short read means the file shrank since it was
                // opened; its old size is what the run works on, so that is a
                // failure too.
                const size_t n = layout.length(m);
                if (file.readAt(layout.offset(m), chunks.buffer(m), n) != static_cast<int64_t>(n)) return readFailed();
                chunks.submit(m);
                // A failed write may have changed some bytes, so from then on
                // the file counts as partly done.
                if (m > first) {
                    written = true;
                    if (IoResult io = writeBack(m - 1); !io) return writeFailed(io);
                }
            }
            written = true;
            if (IoResult io = writeBack(last); !io) return writeFailed(io);
            if (journal) {
                if (flushing.valid()) {
                    if (IoResult io = flushing.get(); !io) return writeFailed(io);
                }
                if (last < layout.lastChunk) {
                    if (auto failed = recordZone(last + 1)) return *failed;
                }
            }
            file.startWriteback(layout.offset(first), layout.end(last) - layout.offset(first));
            if (journal) flushing = flushInBackground(file);
        }
        chunks.finish();   // the keystream is the calling thread's again, for the tail
        // Every chunk must be on the disk before the journal moves on to the
        // tail: the last zone's flush started after its last write.
        if (flushing.valid()) {
            if (IoResult io = flushing.get(); !io) return writeFailed(io);
        }
    } else if (journal) {
        // Finishing a run whose chunks are all written: they must be on the
        // disk before the journal moves on to the tail.
        if (IoResult io = file.syncData(); !io) return writeFailed(io);
    }
    const uint64_t tailAt = layout.size - TailBytes;
    uint8_t tail[TailBytes] = {};
    if (file.readAt(tailAt, tail, TailBytes) != static_cast<int64_t>(TailBytes)) return readFailed();
    RunProgress progress{RunPhase::Tail, tailAt, layout.size, {pieceSum(tail)}, probeSum};
    if (!store(progress)) {
        secureWipe(tail, sizeof tail);
        return FileRunResult::RecordFailed;
    }
    transformTail(state, tail);
    const IoResult tailWritten = file.writeAt(tailAt, tail, TailBytes);
    secureWipe(tail, sizeof tail);
    if (!tailWritten) return writeFailed(tailWritten);
    // The data must be on the disk before the marker says the file is
    // encrypted (or plain again); writing the marker flushes the marker.
    if (IoResult io = file.syncData(); !io) return writeFailed(io);
    if (!store(RunProgress{RunPhase::Marker, layout.size, layout.size, {}, probeSum})) return FileRunResult::RecordFailed;
    return FileRunResult::Done;
}

// Whether a saved progress can describe a run on a file of this layout.
bool fitsLayout(const RunProgress& saved, const ChunkLayout& layout) {
    switch (saved.phase) {
    case RunPhase::Chunks: {
        if (saved.zoneStart % layout.chunk != 0 || saved.zoneStart >= layout.size || saved.zoneEnd > layout.size ||
            saved.zoneEnd <= saved.zoneStart)
            return false;
        const uint64_t last = (saved.zoneEnd - 1) / layout.chunk;
        return layout.end(last) == saved.zoneEnd &&
               piecesOf(saved.zoneStart, saved.zoneEnd, layout.chunk).size() == saved.oldSums.size();
    }
    case RunPhase::Tail:
        return saved.zoneStart == layout.size - TailBytes && saved.zoneEnd == layout.size && saved.oldSums.size() == 1;
    case RunPhase::Marker: return true;
    }
    return false;
}

FileRunOutcome finishRun(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                        const ChunkObserver& beforeChunk, const ProgressJournal& journal, uint64_t zoneChunks,
                        uint64_t runSize) {
    const ChunkLayout layout(runSize, zoneChunks);
    if (!fitsLayout(saved, layout)) return FileRunResult::NotTheRunsKey;
    const uint64_t zoneFirst = saved.phase == RunPhase::Chunks ? saved.zoneStart / layout.chunk : layout.lastChunk + 1;
    const uint64_t zoneLast = saved.phase == RunPhase::Chunks ? (saved.zoneEnd - 1) / layout.chunk : layout.lastChunk;

    // The keystream is run over the chunks before the hot zone without
    // touching the file. Once the file's first bytes are done, they tell
    // whether the key is the run's before anything is written.
    // With only the marker left, the first chunk's keystream is all that
    // is needed, for that check.
    WipedBuffer mask(layout.chunk);
    const bool startIsDone = zoneFirst > 0;
    const uint64_t keystreamChunks = saved.phase == RunPhase::Marker ? 1 : zoneFirst;
    for (uint64_t m = 0; m < keystreamChunks; ++m) {
        if (beforeChunk) beforeChunk(m);
        std::fill_n(mask.data(), layout.length(m), uint8_t{0});
        transformChunk(state, mask.data(), layout.length(m), static_cast<uint32_t>(m));
        if (m == 0 && startIsDone) {
            const size_t n = static_cast<size_t>(probeLength(layout.size));
            WipedBuffer probe(std::max<size_t>(n, 1));
            if (file.readAt(0, probe.data(), n) != static_cast<int64_t>(n)) return FileRunResult::ReadFailedPartly;
            for (size_t i = 0; i < n; ++i) probe.data()[i] ^= mask.data()[i];
            if (pieceSum({probe.data(), n}) != saved.probeSum) return FileRunResult::NotTheRunsKey;
        }
    }
    if (saved.phase == RunPhase::Marker) return FileRunResult::Done;

    if (saved.phase == RunPhase::Tail) {
        uint8_t tail[TailBytes] = {}, tailMask[TailBytes] = {};
        transformTail(state, tailMask);
        const bool fits = file.readAt(saved.zoneStart, tail, TailBytes) == static_cast<int64_t>(TailBytes);
        const PieceState found = fits ? classifyPiece(tail, tailMask, saved.oldSums[0]) : PieceState{PieceState::Unexplained};
        const auto [from, to] = found.stillToTransform(TailBytes);
        for (size_t k = from; k < to; ++k) tail[k] ^= tailMask[k];
        const IoResult rewritten =
            found.kind != PieceState::Unexplained ? file.writeAt(saved.zoneStart, tail, TailBytes) : IoResult::done();
        secureWipe(tail, sizeof tail);
        secureWipe(tailMask, sizeof tailMask);
        if (!fits) return FileRunResult::ReadFailedPartly;
        if (found.kind == PieceState::Unexplained) return FileRunResult::NotTheRunsKey;
        if (!rewritten) return FileRunOutcome{FileRunResult::WriteFailed, rewritten.error};
        if (IoResult io = file.syncData(); !io) return FileRunOutcome{FileRunResult::WriteFailed, io.error};
        if (journal && !journal(RunProgress{RunPhase::Marker, layout.size, layout.size, {}, saved.probeSum}))
            return FileRunResult::RecordFailed;
        return FileRunResult::Done;
    }

    // The hot zone, chunk by chunk, twice over the same keystream: first
    // every piece is found untouched, transformed or torn (so that a piece
    // that fits no state stops the finish before anything is written), then
    // each chunk is brought to its transformed bytes.
    WipedBuffer savedWords(sizeof(int64_t) * KeyWordCount);
    std::memcpy(savedWords.data(), state.words, sizeof(int64_t) * KeyWordCount);
    const KeystreamState savedIndices = state;
    WipedBuffer bytes(layout.chunk);
    std::vector<PieceState> found;
    for (int pass = 0; pass < 2; ++pass) {
        size_t piece = 0;
        for (uint64_t m = zoneFirst; m <= zoneLast; ++m) {
            if (beforeChunk && pass == 1) beforeChunk(m);
            const size_t n = layout.length(m);
            std::fill_n(mask.data(), n, uint8_t{0});
            transformChunk(state, mask.data(), n, static_cast<uint32_t>(m));
            if (file.readAt(layout.offset(m), bytes.data(), n) != static_cast<int64_t>(n))
                return FileRunResult::ReadFailedPartly;
            for (const Piece& p : piecesOf(layout.offset(m), layout.end(m), layout.chunk)) {
                const size_t at = static_cast<size_t>(p.offset - layout.offset(m));
                const size_t length = static_cast<size_t>(p.length);
                if (pass == 0) {
                    found.push_back(classifyPiece({bytes.data() + at, length}, {mask.data() + at, length}, saved.oldSums[piece]));
                    if (found.back().kind == PieceState::Unexplained) return FileRunResult::NotTheRunsKey;
                } else {
                    const auto [from, to] = found[piece].stillToTransform(length);
                    for (size_t k = from; k < to; ++k) bytes.data()[at + k] ^= mask.data()[at + k];
                }
                ++piece;
            }
            if (pass == 1) {
                if (IoResult io = file.writeAt(layout.offset(m), bytes.data(), n); !io)
                    return FileRunOutcome{FileRunResult::WriteFailed, io.error};
            }
        }
        if (pass == 0) {
            std::memcpy(state.words, savedWords.data(), sizeof(int64_t) * KeyWordCount);
            state.a = savedIndices.a;
            state.b = savedIndices.b;
            state.c = savedIndices.c;
        }
    }
    return runFrom(file, state, layout, zoneLast + 1, saved.probeSum, true, beforeChunk, journal);
}

}  // namespace

FileRunOutcome transformOpenFile(RandomAccessFile& file, KeystreamState& state, const ChunkObserver& beforeChunk,
                                const ProgressJournal& journal, uint64_t zoneChunks, uint64_t runSize) {
    if (runSize == 0) runSize = file.size();
    if (runSize < TailBytes || runSize > file.size()) return FileRunResult::ReadFailedUnchanged;
    return runFrom(file, state, ChunkLayout(runSize, zoneChunks), 0, 0, false, beforeChunk, journal);
}

FileRunOutcome finishOpenFile(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                             const ChunkObserver& beforeChunk, const ProgressJournal& journal, uint64_t zoneChunks,
                             uint64_t runSize) {
    if (runSize == 0) runSize = file.size();
    if (runSize < TailBytes || runSize > file.size()) return FileRunResult::NotTheRunsKey;
    return finishRun(file, state, saved, beforeChunk, journal, zoneChunks, runSize);
}

}  // namespace vuzad
