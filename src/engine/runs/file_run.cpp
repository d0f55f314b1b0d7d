#include "engine/runs/file_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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
        : size(fileSize),
          chunk(chunkSizeFor(fileSize)),
          lastChunk((fileSize - 1) / chunk),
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
    // change before it went to sleep is woken.
    template <class T>
    void publish(std::atomic<T>& word, T value) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            word.store(value, std::memory_order_release);
        }
        changed_.notify_all();
    }

    // Waits until counter is above m, or the helper is told to stop; false
    // then. The waiting thread sleeps at once, without spinning first: with
    // two buffers, a wake-up (tens of microseconds) hides behind the other
    // thread's next step (a chunk read and written, or transformed, some
    // hundreds), while a spinning thread takes the processor from the zone's
    // checksums, the key check and the flushes beside the run; on two busy
    // cores spinning made a run twice as slow.
    bool awaitAbove(const std::atomic<uint64_t>& counter, uint64_t m) {
        auto ready = [&] {
            return counter.load(std::memory_order_acquire) > m || stopping_.load(std::memory_order_acquire);
        };
        if (!ready()) {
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
    std::atomic<uint64_t> submitted_;    // chunks read in and handed over
    std::atomic<uint64_t> transformed_;  // chunks the helper has finished
    std::atomic<bool> stopping_{false};
    std::thread helper_;  // joined by finish() before any other member goes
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
//
// kept lists the pieces an earlier finish kept as found: every store carries
// them, and the outcome names them.
FileRunOutcome runFrom(RandomAccessFile& file, KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk,
                       uint64_t probeSum, bool written, const ChunkObserver& beforeChunk,
                       const ProgressJournal& journal, std::vector<Piece> kept = {}) {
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
        std::vector<uint64_t> heldSums;  // the checksums of the zone before, when it is this run's
        uint64_t heldFrom = 0;           // where that zone starts
        std::future<IoResult> flushing;  // the flush of every zone up to the one before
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
            if (!store(
                    RunProgress{RunPhase::Chunks, hotFrom, layout.end(last), std::move(hotSums), probeSum, {}, kept}))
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
            // With a journal, the flush beside the run sends the zone to the
            // disk itself; asking for it here as well would make the run wait
            // whenever the disk's queue is full.
            if (journal) flushing = flushInBackground(file);
            else file.startWriteback(layout.offset(first), layout.end(last) - layout.offset(first));
        }
        chunks.finish();  // the keystream is the calling thread's again, for the tail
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
    // The tail is cut at page edges as the zones are, so that each of its
    // pieces lies in one page.
    const uint64_t tailAt = layout.size - TailBytes;
    uint8_t tail[TailBytes] = {};
    if (file.readAt(tailAt, tail, TailBytes) != static_cast<int64_t>(TailBytes)) return readFailed();
    std::vector<uint64_t> tailSums;
    for (const Piece& piece : piecesOf(tailAt, layout.size, layout.chunk))
        tailSums.push_back(pieceSum({tail + (piece.offset - tailAt), static_cast<size_t>(piece.length)}));
    if (!store(RunProgress{RunPhase::Tail, tailAt, layout.size, std::move(tailSums), probeSum, {}, kept})) {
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
    if (!store(RunProgress{RunPhase::Marker, layout.size, layout.size, {}, probeSum, {}, kept}))
        return FileRunResult::RecordFailed;
    FileRunOutcome done(FileRunResult::Done);
    done.keptAsFound = std::move(kept);
    return done;
}

// The pieces of the hot zone a saved progress describes: its zones, or the
// tail, cut at page and chunk edges alike.
std::vector<Piece> hotPieces(const RunProgress& saved, const ChunkLayout& layout) {
    if (saved.phase == RunPhase::Marker) return {};
    return piecesOf(saved.zoneStart, saved.zoneEnd, layout.chunk);
}

// Whether a saved progress can describe a run on a file of this layout.
bool fitsLayout(const RunProgress& saved, const ChunkLayout& layout) {
    for (const Piece& piece : saved.keptAsFound)
        if (piece.offset > layout.size || piece.length > layout.size - piece.offset) return false;
    switch (saved.phase) {
    case RunPhase::Chunks: {
        if (saved.zoneStart % layout.chunk != 0 || saved.zoneStart >= layout.size || saved.zoneEnd > layout.size ||
            saved.zoneEnd <= saved.zoneStart)
            return false;
        if (layout.end((saved.zoneEnd - 1) / layout.chunk) != saved.zoneEnd) return false;
        break;
    }
    case RunPhase::Tail:
        if (saved.zoneStart != layout.size - TailBytes || saved.zoneEnd != layout.size) return false;
        break;
    case RunPhase::Marker: return true;
    }
    const std::vector<Piece> pieces = hotPieces(saved, layout);
    if (pieces.size() != saved.oldSums.size()) return false;
    if (saved.toTransform.empty()) return true;
    if (saved.toTransform.size() != pieces.size()) return false;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (saved.toTransform[i].from > saved.toTransform[i].to || saved.toTransform[i].to > pieces[i].length)
            return false;
    return true;
}

// Adds a piece to those kept as found, once.
void keepAsFound(std::vector<Piece>& kept, const Piece& piece) {
    for (const Piece& k : kept)
        if (k.offset == piece.offset) return;
    kept.push_back(piece);
}

// What a finish found in a piece of the hot zone.
struct FoundPiece {
    uint64_t sumNow = 0;
    PieceRange still{0, 0};  // the part that still needs the keystream
    bool unexplained = false;
};

// This many bytes that the keystream turns back into the recorded ones show
// that the key is the run's: another keystream fits them by chance about
// once in 2^64 (once in 2^51 with every split point tried).
constexpr uint64_t ProofBytes = 8;
// Fruitless searches for a split point before any proof of the key, beyond
// which the key counts as another one: with another key every piece the run
// wrote fits nothing, and each search tries every split point.
constexpr size_t UnexplainedBeforeProof = 4;
// Pieces searched for a split point in one finish. Pages torn by one cut are
// few; beyond this many pieces that fit neither state at once, the rest are
// kept as found without a search, so that a zone overwritten by something
// else costs a moment, not minutes.
constexpr size_t SearchedPieces = 64;
// The longest piece: pieces are cut at every page edge.
constexpr size_t LongestPiece = PageBytes;

FileRunOutcome finishRun(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                         const ChunkObserver& beforeChunk, const ProgressJournal& journal, uint64_t zoneChunks,
                         uint64_t runSize, KeyVerdict keyCheck) {
    const ChunkLayout layout(runSize, zoneChunks);
    if (!fitsLayout(saved, layout)) return FileRunResult::NotTheRunsKey;
    const bool atTail = saved.phase == RunPhase::Tail;
    const uint64_t zoneFirst = saved.phase == RunPhase::Chunks ? saved.zoneStart / layout.chunk : layout.lastChunk + 1;
    const uint64_t zoneLast = saved.phase == RunPhase::Chunks ? (saved.zoneEnd - 1) / layout.chunk : layout.lastChunk;
    const size_t probeBytes = static_cast<size_t>(probeLength(layout.size));
    // The probe's checksum as the run's key would find it in these bytes.
    auto probeOf = [probeBytes](const uint8_t* bytes, const uint8_t* mask) {
        WipedBuffer plain(std::max<size_t>(probeBytes, 1));
        for (size_t i = 0; i < probeBytes; ++i) plain.data()[i] = bytes[i] ^ mask[i];
        return pieceSum({plain.data(), probeBytes});
    };
    std::vector<Piece> kept = saved.keptAsFound;
    uint64_t probeSum = saved.probeSum;
    // Whether the record must describe the zone again before a byte of it is
    // written: a torn piece, a piece kept as found, or a new probe.
    bool describeAgain = false;
    // Whether the key is shown to be the run's (see finishOpenFile).
    bool keyShown = keyCheck == KeyVerdict::Matches;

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
            WipedBuffer probe(std::max<size_t>(probeBytes, 1));
            if (file.readAt(0, probe.data(), probeBytes) != static_cast<int64_t>(probeBytes))
                return FileRunResult::ReadFailedPartly;
            const uint64_t found = probeOf(probe.data(), mask.data());
            if (found != probeSum) {
                if (!keyShown) return FileRunResult::NotTheRunsKey;
                // The key check vouches for the key: the first bytes were
                // changed since the run did them. From now on the probe is
                // what the key finds in them as they are.
                keepAsFound(kept, Piece{0, probeBytes});
                probeSum = found;
                describeAgain = true;
            }
            keyShown = true;
        }
    }
    if (saved.phase == RunPhase::Marker) {
        FileRunOutcome done(FileRunResult::Done);
        done.keptAsFound = std::move(kept);
        return done;
    }

    // The hot zone is read in segments, each with its keystream: its chunks,
    // or the tail.
    struct Segment {
        uint64_t offset;
        size_t length;
        uint64_t chunk;
    };
    std::vector<Segment> segments;
    if (atTail) segments.push_back({layout.size - TailBytes, TailBytes, layout.lastChunk + 1});
    else
        for (uint64_t m = zoneFirst; m <= zoneLast; ++m) segments.push_back({layout.offset(m), layout.length(m), m});
    auto maskOf = [&](const Segment& segment) {
        std::fill_n(mask.data(), segment.length, uint8_t{0});
        if (atTail) transformTail(state, mask.data());
        else transformChunk(state, mask.data(), segment.length, static_cast<uint32_t>(segment.chunk));
    };
    const std::vector<Piece> pieces = hotPieces(saved, layout);
    auto rangeOf = [&](size_t i) {
        return saved.toTransform.empty() ? PieceRange{0, static_cast<uint16_t>(pieces[i].length)}
                                         : saved.toTransform[i];
    };

    // The hot zone, segment by segment, twice over the same keystream: first
    // every piece is found untouched, transformed, torn or changed by
    // something else (so that a wrong key stops the finish before anything
    // is written), then each segment is brought to its transformed bytes.
    WipedBuffer savedWords(sizeof(int64_t) * KeyWordCount);
    std::memcpy(savedWords.data(), state.words, sizeof(int64_t) * KeyWordCount);
    const KeystreamState savedIndices = state;
    WipedBuffer bytes(layout.chunk);
    std::vector<FoundPiece> found(pieces.size());
    std::optional<uint64_t> probeNow;  // the probe over the file's first bytes as they are
    // What is left of a piece with the keystream over [first, second) of it
    // taken into account; whether that shows the key.
    auto settle = [&](size_t i, const PieceState& held) {
        const PieceRange range = rangeOf(i);
        const auto [first, second] = held.stillToTransform(static_cast<size_t>(pieces[i].length));
        const size_t from = std::max<size_t>(first, range.from), to = std::min<size_t>(second, range.to);
        if (from < to) found[i].still = {static_cast<uint16_t>(from), static_cast<uint16_t>(to)};
        const size_t turnedBack = (range.to - range.from) - (from < to ? to - from : 0);
        if (turnedBack >= ProofBytes) keyShown = true;
        if (held.kind == PieceState::Torn || held.kind == PieceState::TornAfter) describeAgain = true;
    };
    // Pieces that fit neither the recorded bytes nor the transformed ones,
    // held (bytes and keystream) to be searched for a split point once every
    // piece had its quick look, so that any piece of the zone can show the key.
    WipedBuffer held(SearchedPieces * 2 * LongestPiece);
    std::vector<size_t> toSearch;
    WipedBuffer trial(LongestPiece);
    size_t piece = 0;
    for (const Segment& segment : segments) {
        maskOf(segment);
        if (file.readAt(segment.offset, bytes.data(), segment.length) != static_cast<int64_t>(segment.length))
            return FileRunResult::ReadFailedPartly;
        if (segment.offset == 0 && !atTail) probeNow = probeOf(bytes.data(), mask.data());
        for (; piece < pieces.size() && pieces[piece].offset < segment.offset + segment.length; ++piece) {
            const size_t at = static_cast<size_t>(pieces[piece].offset - segment.offset);
            const size_t length = static_cast<size_t>(pieces[piece].length);
            const PieceRange range = rangeOf(piece);
            const uint8_t* now = bytes.data() + at;
            FoundPiece& f = found[piece];
            f.sumNow = pieceSum({now, length});
            if (f.sumNow == saved.oldSums[piece]) {
                settle(piece, PieceState{PieceState::Untouched});
                continue;
            }
            std::copy_n(now, length, trial.data());
            for (size_t k = range.from; k < range.to; ++k) trial.data()[k] ^= mask.data()[at + k];
            if (pieceSum({trial.data(), length}) == saved.oldSums[piece]) {
                settle(piece, PieceState{PieceState::Transformed});
                continue;
            }
            if (toSearch.size() == SearchedPieces) {
                f.unexplained = true;
                continue;
            }
            // The keystream over the part still to do, nothing elsewhere.
            uint8_t* keep = held.data() + toSearch.size() * 2 * LongestPiece;
            std::copy_n(now, length, keep);
            std::fill_n(keep + LongestPiece, length, uint8_t{0});
            std::copy(mask.data() + at + range.from, mask.data() + at + range.to, keep + LongestPiece + range.from);
            toSearch.push_back(piece);
        }
    }
    size_t fruitless = 0;
    for (size_t n = 0; n < toSearch.size(); ++n) {
        const size_t i = toSearch[n];
        const size_t length = static_cast<size_t>(pieces[i].length);
        const uint8_t* keep = held.data() + n * 2 * LongestPiece;
        const PieceState split = classifyPiece({keep, length}, {keep + LongestPiece, length}, saved.oldSums[i]);
        if (split.kind != PieceState::Unexplained) {
            settle(i, split);
            continue;
        }
        found[i].unexplained = true;
        if (!keyShown && ++fruitless > UnexplainedBeforeProof) return FileRunResult::NotTheRunsKey;
    }
    bool anyUnexplained = false;
    for (const FoundPiece& f : found) anyUnexplained = anyUnexplained || f.unexplained;
    if (anyUnexplained && !keyShown) return FileRunResult::NotTheRunsKey;
    if (anyUnexplained) describeAgain = true;

    // Before any byte is written back, the record says what each piece holds
    // now and what is still to do in it: a cut while the pieces are written
    // back leaves each page as found, as finished, or torn once between the
    // two.
    std::vector<uint64_t> sumsNow;
    std::vector<PieceRange> still;
    for (size_t i = 0; i < pieces.size(); ++i) {
        sumsNow.push_back(found[i].sumNow);
        still.push_back(found[i].still);
        if (!found[i].unexplained) continue;
        keepAsFound(kept, pieces[i]);
        if (pieces[i].offset == 0 && probeNow) probeSum = *probeNow;
    }
    if (describeAgain && journal &&
        !journal(RunProgress{saved.phase, saved.zoneStart, saved.zoneEnd, std::move(sumsNow), probeSum,
                             std::move(still), kept}))
        return FileRunResult::RecordFailed;

    std::memcpy(state.words, savedWords.data(), sizeof(int64_t) * KeyWordCount);
    state.a = savedIndices.a;
    state.b = savedIndices.b;
    state.c = savedIndices.c;
    piece = 0;
    for (const Segment& segment : segments) {
        if (beforeChunk && !atTail) beforeChunk(segment.chunk);
        maskOf(segment);
        if (file.readAt(segment.offset, bytes.data(), segment.length) != static_cast<int64_t>(segment.length))
            return FileRunResult::ReadFailedPartly;
        for (; piece < pieces.size() && pieces[piece].offset < segment.offset + segment.length; ++piece) {
            const size_t at = static_cast<size_t>(pieces[piece].offset - segment.offset);
            for (size_t k = found[piece].still.from; k < found[piece].still.to; ++k)
                bytes.data()[at + k] ^= mask.data()[at + k];
        }
        if (IoResult io = file.writeAt(segment.offset, bytes.data(), segment.length); !io)
            return FileRunOutcome{FileRunResult::WriteFailed, io.error};
    }
    if (!atTail)
        return runFrom(file, state, layout, zoneLast + 1, probeSum, true, beforeChunk, journal, std::move(kept));

    if (IoResult io = file.syncData(); !io) return FileRunOutcome{FileRunResult::WriteFailed, io.error};
    if (journal && !journal(RunProgress{RunPhase::Marker, layout.size, layout.size, {}, probeSum, {}, kept}))
        return FileRunResult::RecordFailed;
    FileRunOutcome done(FileRunResult::Done);
    done.keptAsFound = std::move(kept);
    return done;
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
                              uint64_t runSize, KeyVerdict keyCheck) {
    if (runSize == 0) runSize = file.size();
    if (runSize < TailBytes || runSize > file.size()) return FileRunResult::NotTheRunsKey;
    return finishRun(file, state, saved, beforeChunk, journal, zoneChunks, runSize, keyCheck);
}

}  // namespace vuzad
