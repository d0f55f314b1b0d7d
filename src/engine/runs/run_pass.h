#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "engine/runs/run_record.h"
#include "platform/secure_wipe.h"

namespace vuzad {

class RandomAccessFile;

// What the run, its finish and the finish of a run of the earlier layout
// share: buffers wiped on every way out, the layout of chunks and zones, and
// the run's pass from a chunk on to the end.

// Bytes that are wiped before they are released, on every path out.
class WipedBuffer {
public:
    explicit WipedBuffer(size_t size) : bytes_(new uint8_t[std::max<size_t>(size, 1)]()), size_(size) {}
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
    uint64_t tailAt() const { return size - TailBytes; }

    uint64_t size;
    uint32_t chunk;
    uint64_t lastChunk;
    uint64_t zoneChunks;
};

// The keystream where it stands, kept (wiped when released) so that a
// second pass can run over the same keystream as the first.
class KeystreamSnapshot {
public:
    explicit KeystreamSnapshot(const KeystreamState& state)
        : words_(sizeof(int64_t) * KeyWordCount), a_(state.a), b_(state.b), c_(state.c) {
        std::memcpy(words_.data(), state.words, sizeof(int64_t) * KeyWordCount);
    }
    void restore(KeystreamState& state) {
        std::memcpy(state.words, words_.data(), sizeof(int64_t) * KeyWordCount);
        state.a = a_;
        state.b = b_;
        state.c = c_;
    }

private:
    WipedBuffer words_;
    uint16_t a_, b_, c_;
};

// Adds a piece to those kept as found, once; true when it was not there yet.
inline bool keepAsFound(std::vector<Piece>& kept, const Piece& piece) {
    for (const Piece& k : kept)
        if (k.offset == piece.offset) return false;
    kept.push_back(piece);
    return true;
}

// The end of chunk m's first piece (its first page, or less).
inline uint64_t firstPieceEnd(const ChunkLayout& layout, uint64_t m) {
    return std::min(layout.end(m), (layout.offset(m) / PageBytes + 1) * PageBytes);
}

// Where a pass starts, and what it carries from before.
struct PassStart {
    uint64_t firstChunk = 0;
    bool written = false;          // bytes of the file may have changed already (a finish)
    bool firstZoneLogged = false;  // the log holds the first zone's Before entry already
    // The log's first store of this pass also notes that every piece before
    // the first chunk is transformed (a run of the earlier layout, whose
    // record kept no checksums of them).
    bool noteDoneBefore = false;
    std::vector<FoundPiece> found;  // pieces an earlier finish described again
    std::vector<Piece> kept;        // pieces an earlier finish kept as found
};

// The progress a pass stores through the journal: each store replaces the
// phase and the zone and adds the log's new entries; the pieces found and
// kept go along with every store.
struct PassProgress {
    const ProgressJournal& journal;
    RunProgress progress;
    bool store(RunPhase phase, uint64_t from, uint64_t to, std::vector<LogEntry> entries) {
        if (!journal) return true;
        progress.phase = phase;
        progress.zoneStart = from;
        progress.zoneEnd = to;
        progress.appended = std::move(entries);
        const bool stored = journal(progress);
        progress.appended.clear();
        return stored;
    }
};

// The run from a chunk to the end, tail included, logging each zone's
// checksums one zone ahead of its writes (see run_record.h).
FileRunOutcome runFrom(RandomAccessFile& file, KeystreamState& state, const ChunkLayout& layout, const PieceSums& sums,
                       PassStart start, const ChunkObserver& beforeChunk, const ProgressJournal& journal);

// The checksums of the pieces of [start, end) as the file holds them now
// (empty when it cannot be read whole).
std::optional<LogEntry> readBefore(RandomAccessFile& file, const ChunkLayout& layout, const PieceSums& sums,
                                   uint64_t start, uint64_t end);

// The finish of a run of the earlier layout (legacy_finish.cpp).
FileRunOutcome finishLegacyRun(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                               const ChunkObserver& beforeChunk, const ProgressJournal& journal,
                               const ChunkLayout& layout, const PieceSums& sums, KeyVerdict keyCheck);

// The finish of a run of the current layout, by every piece's own bytes
// (run_finish.cpp).
FileRunOutcome finishByPieces(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                              const std::vector<LogEntry>& log, const ChunkObserver& beforeChunk,
                              const ProgressJournal& journal, const ChunkLayout& layout, const PieceSums& sums,
                              KeyVerdict keyCheck);

}  // namespace vuzad
