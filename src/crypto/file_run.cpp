#include "crypto/file_run.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "crypto/secure_wipe.h"
#include "platform/files.h"

namespace vuzad {

namespace {

constexpr uint64_t TailBytes = 7;
// Chunks per zone: about 16 MiB, so that a 1 GiB file stores its progress
// some 64 times, each time with 4096 checksums.
constexpr uint64_t ZoneChunks = 64;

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

// Where the chunks of a file lie.
struct ChunkLayout {
    explicit ChunkLayout(uint64_t fileSize)
        : size(fileSize), chunk(chunkSizeFor(fileSize)), lastChunk((fileSize - 1) / chunk) {}
    uint64_t offset(uint64_t m) const { return m * chunk; }
    size_t length(uint64_t m) const { return static_cast<size_t>(std::min<uint64_t>(chunk, size - offset(m))); }
    uint64_t end(uint64_t m) const { return offset(m) + length(m); }

    uint64_t size;
    uint32_t chunk;
    uint64_t lastChunk;
};

// Sums each piece of chunk m's bytes, as the journal keeps them.
void sumPieces(const ChunkLayout& layout, uint64_t m, const uint8_t* bytes, std::vector<uint64_t>& sums) {
    sums.clear();
    for (const Piece& piece : piecesOf(layout.offset(m), layout.end(m), layout.chunk))
        sums.push_back(pieceSum({bytes + (piece.offset - layout.offset(m)), piece.length}));
}

// Transforms the chunks of one zone after the other, on a helper thread
// when the file has more than one chunk, after taking the checksums of
// their pieces as read. Chunk m lives in slot m mod ZoneChunks of one
// buffer, so a zone's chunks lie side by side and go back in one write. The
// caller reads chunk m in, submits it, and may write it back once waitFor(m)
// returns. The keystream state belongs to the helper from the first submit
// until the object is destroyed (or finish() returns), which joins it.
class ChunkTransformer {
public:
    ChunkTransformer(KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk)
        : state_(state), layout_(layout), slots_(std::min(ZoneChunks, layout.lastChunk + 1 - firstChunk)),
          zone_(slots_ * layout.chunk), sums_(slots_), submitted_(firstChunk), transformed_(firstChunk) {
        if (firstChunk == layout.lastChunk) return;
        try {
            helper_ = std::thread([this, firstChunk] { work(firstChunk); });
        } catch (const std::system_error&) {
            // No thread to be had: every chunk is transformed as it is submitted.
        }
    }
    ~ChunkTransformer() { finish(); }
    ChunkTransformer(const ChunkTransformer&) = delete;
    ChunkTransformer& operator=(const ChunkTransformer&) = delete;

    uint8_t* buffer(uint64_t m) { return zone_.data() + (m % ZoneChunks) * layout_.chunk; }
    const std::vector<uint64_t>& sums(uint64_t m) const { return sums_[m % ZoneChunks]; }
    uint64_t probeSum() const { return probeSum_; }

    void submit(uint64_t m) {
        if (!helper_.joinable()) {
            prepare(m);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            submitted_ = m + 1;
        }
        changed_.notify_all();
    }

    void waitFor(uint64_t m) {
        if (!helper_.joinable()) return;
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return transformed_ > m; });
    }

    // Stops the helper after the chunk it works on and joins it.
    void finish() {
        if (!helper_.joinable()) return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        helper_.join();
    }

private:
    void prepare(uint64_t m) {
        uint8_t* bytes = buffer(m);
        const size_t n = layout_.length(m);
        sumPieces(layout_, m, bytes, sums_[m % ZoneChunks]);
        if (m == 0) probeSum_ = pieceSum({bytes, static_cast<size_t>(probeLength(layout_.size))});
        transformChunk(state_, bytes, n, static_cast<uint32_t>(m));
    }

    void work(uint64_t first) {
        for (uint64_t m = first; m <= layout_.lastChunk; ++m) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return submitted_ > m || stopping_; });
                if (submitted_ <= m) return;
            }
            prepare(m);
            {
                std::lock_guard<std::mutex> hold(lock_);
                transformed_ = m + 1;
            }
            changed_.notify_all();
        }
    }

    KeystreamState& state_;
    const ChunkLayout& layout_;
    const uint64_t slots_;
    WipedBuffer zone_;
    std::vector<std::vector<uint64_t>> sums_;
    uint64_t probeSum_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t submitted_;     // chunks read in and handed over
    uint64_t transformed_;   // chunks the helper has finished
    bool stopping_ = false;
    std::thread helper_;     // joined by finish() before any other member goes
};

// The run from chunk firstChunk to the end, tail included. written tells
// whether bytes of the file may already have changed (a run being
// finished), so that a failure is reported as partly done.
FileRunResult runFrom(RandomAccessFile& file, KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk,
                      uint64_t probeSum, bool written, const ChunkObserver& beforeChunk,
                      const ProgressJournal& journal) {
    auto readFailed = [&] { return written ? FileRunResult::ReadFailedPartly : FileRunResult::ReadFailedUnchanged; };
    auto store = [&](const RunProgress& progress) { return !journal || journal(progress); };
    if (firstChunk <= layout.lastChunk) {
        ChunkTransformer chunks(state, layout, firstChunk);
        for (uint64_t first = firstChunk; first <= layout.lastChunk; first += ZoneChunks) {
            const uint64_t last = std::min(first + ZoneChunks - 1, layout.lastChunk);
            // A short read means the file shrank since it was opened; its old
            // size is what the run works on, so that is a failure too.
            for (uint64_t m = first; m <= last; ++m) {
                if (beforeChunk) beforeChunk(m);
                const size_t n = layout.length(m);
                if (file.readAt(layout.offset(m), chunks.buffer(m), n) != static_cast<int64_t>(n)) return readFailed();
                chunks.submit(m);
            }
            chunks.waitFor(last);
            // The zone before must be on the disk before the journal moves past it.
            if (written && !file.syncData()) return FileRunResult::WriteFailed;
            RunProgress progress{RunPhase::Chunks, layout.offset(first), layout.end(last), {}, probeSum};
            for (uint64_t m = first; m <= last; ++m)
                progress.oldSums.insert(progress.oldSums.end(), chunks.sums(m).begin(), chunks.sums(m).end());
            if (first == 0) progress.probeSum = probeSum = chunks.probeSum();
            if (!store(progress)) return written ? FileRunResult::RecordFailed : FileRunResult::RecordFailedUnchanged;
            written = true;
            const uint64_t zoneBytes = layout.end(last) - layout.offset(first);
            if (!file.writeAt(layout.offset(first), chunks.buffer(first), zoneBytes)) return FileRunResult::WriteFailed;
            file.startWriteback(layout.offset(first), zoneBytes);
        }
        chunks.finish();   // the keystream is the calling thread's again, for the tail
    }

    if (!file.syncData()) return FileRunResult::WriteFailed;
    const uint64_t tailAt = layout.size - TailBytes;
    uint8_t tail[TailBytes] = {};
    if (file.readAt(tailAt, tail, TailBytes) != static_cast<int64_t>(TailBytes)) return readFailed();
    RunProgress progress{RunPhase::Tail, tailAt, layout.size, {pieceSum(tail)}, probeSum};
    if (!store(progress)) {
        secureWipe(tail, sizeof tail);
        return FileRunResult::RecordFailed;
    }
    transformTail(state, tail);
    const bool tailWritten = file.writeAt(tailAt, tail, TailBytes);
    secureWipe(tail, sizeof tail);
    // The data must be on the disk before the marker says the file is
    // encrypted (or plain again); writing the marker flushes the marker.
    if (!tailWritten || !file.syncData()) return FileRunResult::WriteFailed;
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

// Brings every piece of [start, start + n) to its transformed bytes, given
// the keystream mask over it; false (nothing changed in bytes' meaning)
// when a piece does not fit.
bool completePieces(const RunProgress& saved, uint32_t chunk, uint8_t* bytes, const uint8_t* mask) {
    const std::vector<Piece> pieces = piecesOf(saved.zoneStart, saved.zoneEnd, saved.phase == RunPhase::Tail ? 0 : chunk);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t at = static_cast<size_t>(pieces[i].offset - saved.zoneStart);
        const size_t n = static_cast<size_t>(pieces[i].length);
        const PieceState found = classifyPiece({bytes + at, n}, {mask + at, n}, saved.oldSums[i]);
        size_t from = n;
        switch (found.kind) {
        case PieceState::Unexplained: return false;
        case PieceState::Untouched: from = 0; break;
        case PieceState::Torn: from = found.tornAt; break;
        case PieceState::Transformed: break;
        }
        for (size_t k = from; k < n; ++k) bytes[at + k] ^= mask[at + k];
    }
    return true;
}

FileRunResult finishRun(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                        const ChunkObserver& beforeChunk, const ProgressJournal& journal) {
    const ChunkLayout layout(file.size());
    if (!fitsLayout(saved, layout)) return FileRunResult::NotTheRunsKey;
    const uint64_t zoneFirst = saved.phase == RunPhase::Chunks ? saved.zoneStart / layout.chunk : layout.lastChunk + 1;
    const uint64_t zoneLast = saved.phase == RunPhase::Chunks ? (saved.zoneEnd - 1) / layout.chunk : layout.lastChunk;

    // The keystream is run over the chunks before the hot zone without
    // touching the file. Once the file's first bytes are done, they tell
    // whether the key is the run's before anything is written.
    WipedBuffer mask(layout.chunk);
    const bool startIsDone = zoneFirst > 0;
    for (uint64_t m = 0; m < zoneFirst; ++m) {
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

    const size_t zoneBytes = static_cast<size_t>(saved.zoneEnd - saved.zoneStart);
    WipedBuffer zone(zoneBytes);
    WipedBuffer zoneMask(zoneBytes);
    if (saved.phase == RunPhase::Chunks) {
        for (uint64_t m = zoneFirst; m <= zoneLast; ++m) {
            if (beforeChunk) beforeChunk(m);
            uint8_t* at = zoneMask.data() + (layout.offset(m) - saved.zoneStart);
            transformChunk(state, at, layout.length(m), static_cast<uint32_t>(m));
        }
    } else {
        transformTail(state, zoneMask.data());
    }
    if (file.readAt(saved.zoneStart, zone.data(), zoneBytes) != static_cast<int64_t>(zoneBytes))
        return FileRunResult::ReadFailedPartly;
    if (!completePieces(saved, layout.chunk, zone.data(), zoneMask.data())) return FileRunResult::NotTheRunsKey;
    if (!file.writeAt(saved.zoneStart, zone.data(), zoneBytes)) return FileRunResult::WriteFailed;
    if (saved.phase == RunPhase::Tail) {
        if (!file.syncData()) return FileRunResult::WriteFailed;
        if (journal && !journal(RunProgress{RunPhase::Marker, layout.size, layout.size, {}, saved.probeSum}))
            return FileRunResult::RecordFailed;
        return FileRunResult::Done;
    }
    return runFrom(file, state, layout, zoneLast + 1, saved.probeSum, true, beforeChunk, journal);
}

}  // namespace

FileRunResult transformOpenFile(RandomAccessFile& file, KeystreamState& state, const ChunkObserver& beforeChunk,
                                const ProgressJournal& journal) {
    if (file.size() < TailBytes) return FileRunResult::ReadFailedUnchanged;
    return runFrom(file, state, ChunkLayout(file.size()), 0, 0, false, beforeChunk, journal);
}

FileRunResult finishOpenFile(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                             const ChunkObserver& beforeChunk, const ProgressJournal& journal) {
    if (file.size() < TailBytes) return FileRunResult::NotTheRunsKey;
    return finishRun(file, state, saved, beforeChunk, journal);
}

}  // namespace vuzad
