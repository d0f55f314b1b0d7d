#include "engine/runs/file_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/runs/run_pass.h"
#include "platform/files.h"
#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// Transforms the chunks of one file in order, on a helper thread when the
// file has more than one chunk. Chunk m lives in buffer m mod 2: the caller
// reads it in, submits it, and writes it back once waitFor(m) returns; by
// then the helper may already work on chunk m + 1 in the other buffer. The
// keystream state belongs to the helper from the first submit until the
// object is destroyed (or finish() returns), which joins it.
class ChunkTransformer {
public:
    // With sums, the checksum of each chunk's first piece once transformed
    // is taken beside the transform (afterSum).
    ChunkTransformer(KeystreamState& state, const ChunkLayout& layout, uint64_t firstChunk, const PieceSums* sums)
        : state_(state),
          layout_(layout),
          sums_(sums),
          first_(layout.chunk),
          submitted_(firstChunk),
          transformed_(firstChunk) {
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
            transform(m);
            return;
        }
        publish(submitted_, m + 1);
    }

    void waitFor(uint64_t m) {
        if (!helper_.joinable()) return;
        awaitAbove(transformed_, m);
    }

    // The checksum of chunk m's first piece as transformed, once waitFor(m) returned.
    uint64_t afterSum(uint64_t m) const { return after_[m % 2]; }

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
            transform(m);
            publish(transformed_, m + 1);
        }
    }

    void transform(uint64_t m) {
        transformChunk(state_, buffer(m), layout_.length(m), static_cast<uint32_t>(m));
        if (!sums_) return;
        after_[m % 2] = (*sums_)({buffer(m), static_cast<size_t>(firstPieceEnd(layout_, m) - layout_.offset(m))});
    }

    KeystreamState& state_;
    const ChunkLayout& layout_;
    const PieceSums* sums_;
    uint64_t after_[2] = {0, 0};
    WipedBuffer first_;
    std::unique_ptr<WipedBuffer> second_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<uint64_t> submitted_;    // chunks read in and handed over
    std::atomic<uint64_t> transformed_;  // chunks the helper has finished
    std::atomic<bool> stopping_{false};
    std::thread helper_;  // joined by finish() before any other member goes
};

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

// Flushes the file beside the run: every write that returned before the call
// is on the disk once the result is there.
std::future<IoResult> flushInBackground(RandomAccessFile& file) {
    return inBackground([&file] { return file.syncData(); });
}

}  // namespace

std::optional<LogEntry> readBefore(RandomAccessFile& file, const ChunkLayout& layout, const PieceSums& sums,
                                   uint64_t start, uint64_t end) {
    LogEntry entry{LogEntry::Before, start, end, {}};
    WipedBuffer bytes(layout.chunk);
    for (uint64_t at = start; at < end;) {
        const uint64_t m = at / layout.chunk;
        const uint64_t stop = std::min(end, layout.end(m));
        const size_t n = static_cast<size_t>(stop - at);
        if (file.readAt(at, bytes.data(), n) != static_cast<int64_t>(n)) return std::nullopt;
        for (const Piece& piece : piecesOf(at, stop, layout.chunk))
            entry.sums.push_back(sums({bytes.data() + (piece.offset - at), piece.length}));
        at = stop;
    }
    return entry;
}

FileRunOutcome runFrom(RandomAccessFile& file, KeystreamState& state, const ChunkLayout& layout, const PieceSums& sums,
                       PassStart start, const ChunkObserver& beforeChunk, const ProgressJournal& journal) {
    bool written = start.written;
    auto readFailed = [&] { return written ? FileRunResult::ReadFailedPartly : FileRunResult::ReadFailedUnchanged; };
    auto recordFailed = [&] { return written ? FileRunResult::RecordFailed : FileRunResult::RecordFailedUnchanged; };
    auto writeFailed = [](const IoResult& io) { return FileRunOutcome{FileRunResult::WriteFailed, io.error}; };
    PassProgress pass{journal, {}};
    pass.progress.found = std::move(start.found);
    pass.progress.keptAsFound = std::move(start.kept);
    std::vector<LogEntry> firstEntries;
    if (start.noteDoneBefore && start.firstChunk > 0)
        firstEntries.push_back({LogEntry::Done, 0, std::min(layout.offset(start.firstChunk), layout.size), {}});

    if (start.firstChunk <= layout.lastChunk) {
        ChunkTransformer chunks(state, layout, start.firstChunk, journal ? &sums : nullptr);
        // The checksums of zones ahead of the writes, each read once on a
        // thread of its own while the zones before it are transformed.
        std::map<uint64_t, std::future<std::optional<LogEntry>>> ahead;
        auto nextZone = [&](uint64_t first) { return layout.zoneLast(first) + 1; };
        auto readAhead = [&](uint64_t first) {
            if (!journal || first > layout.lastChunk || ahead.count(first)) return;
            ahead[first] = inBackground([&file, &layout, &sums, first] {
                return readBefore(file, layout, sums, layout.offset(first), layout.end(layout.zoneLast(first)));
            });
        };
        auto takeBefore = [&](uint64_t first) {
            readAhead(first);
            auto result = ahead[first].get();
            ahead.erase(first);
            return result;
        };
        // What must be in the log before zone first is written: the next
        // zone's checksums, or the note that no zone follows.
        auto lookahead = [&](uint64_t first) -> std::optional<LogEntry> {
            const uint64_t next = nextZone(first);
            if (next > layout.lastChunk) return LogEntry{LogEntry::End, layout.size, layout.size, {}};
            return takeBefore(next);
        };
        auto writeBack = [&](uint64_t m, std::vector<LogEntry>& after) {
            chunks.waitFor(m);
            if (journal)
                after.push_back({LogEntry::After, layout.offset(m), firstPieceEnd(layout, m), {chunks.afterSum(m)}});
            return file.writeAt(layout.offset(m), chunks.buffer(m), layout.length(m));
        };
        const uint64_t z0 = start.firstChunk;
        if (journal) {
            readAhead(nextZone(z0));
            if (!start.firstZoneLogged) {
                auto before = takeBefore(z0);
                if (!before) return readFailed();
                firstEntries.push_back(std::move(*before));
            }
            auto next = lookahead(z0);
            if (!next) return readFailed();
            firstEntries.push_back(std::move(*next));
            readAhead(nextZone(nextZone(z0)));
            if (!pass.store(RunPhase::Chunks, layout.offset(z0), layout.end(layout.zoneLast(z0)),
                            std::move(firstEntries)))
                return recordFailed();
            firstEntries.clear();
        }
        // The flush of the zone before, which runs while this zone is
        // transformed: only the zones before it must be on the disk when
        // the journal moves on, so the record's own flush does not queue
        // behind the zone's data, and the run seldom waits for the disk.
        std::future<IoResult> flushing;
        for (uint64_t first = z0; first <= layout.lastChunk; first = nextZone(first)) {
            const uint64_t last = layout.zoneLast(first);
            std::vector<LogEntry> after;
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
                    if (IoResult io = writeBack(m - 1, after); !io) return writeFailed(io);
                }
            }
            written = true;
            if (IoResult io = writeBack(last, after); !io) return writeFailed(io);
            if (journal) {
                if (flushing.valid()) {
                    if (IoResult io = flushing.get(); !io) return writeFailed(io);
                }
                const uint64_t next = nextZone(first);
                if (next <= layout.lastChunk) {
                    std::vector<LogEntry> entries = std::move(after);
                    auto ahead2 = lookahead(next);
                    if (!ahead2) return readFailed();
                    entries.push_back(std::move(*ahead2));
                    readAhead(nextZone(nextZone(next)));
                    if (!pass.store(RunPhase::Chunks, layout.offset(next), layout.end(layout.zoneLast(next)),
                                    std::move(entries)))
                        return recordFailed();
                } else {
                    // Stored with the tail's progress.
                    firstEntries.insert(firstEntries.end(), after.begin(), after.end());
                }
                // With a journal, the flush beside the run sends the zone to
                // the disk itself; asking for it here as well would make the
                // run wait whenever the disk's queue is full.
                flushing = flushInBackground(file);
            } else {
                file.startWriteback(layout.offset(first), layout.end(last) - layout.offset(first));
            }
        }
        chunks.finish();  // the keystream is the calling thread's again, for the tail
        // Every chunk must be on the disk before the journal moves on to the
        // tail: the last zone's flush started after its last write.
        if (flushing.valid()) {
            if (IoResult io = flushing.get(); !io) return writeFailed(io);
        }
    } else if (journal && written) {
        // Finishing a run whose chunks are all written: they must be on the
        // disk before the journal moves on to the tail.
        if (IoResult io = file.syncData(); !io) return writeFailed(io);
    }
    const uint64_t tailAt = layout.tailAt();
    if (!pass.store(RunPhase::Tail, tailAt, layout.size, std::move(firstEntries))) return recordFailed();
    uint8_t tail[TailBytes] = {};
    if (file.readAt(tailAt, tail, TailBytes) != static_cast<int64_t>(TailBytes)) return readFailed();
    transformTail(state, tail);
    const IoResult tailWritten = file.writeAt(tailAt, tail, TailBytes);
    secureWipe(tail, sizeof tail);
    if (!tailWritten) return writeFailed(tailWritten);
    // The data must be on the disk before the marker says the file is
    // encrypted (or plain again); writing the marker flushes the marker.
    if (IoResult io = file.syncData(); !io) return writeFailed(io);
    if (!pass.store(RunPhase::Marker, layout.size, layout.size, {})) return FileRunResult::RecordFailed;
    FileRunOutcome done(FileRunResult::Done);
    done.keptAsFound = std::move(pass.progress.keptAsFound);
    return done;
}

FileRunOutcome transformOpenFile(RandomAccessFile& file, KeystreamState& state, const PieceSums& sums,
                                 const ChunkObserver& beforeChunk, const ProgressJournal& journal, uint64_t zoneChunks,
                                 uint64_t runSize) {
    if (runSize == 0) runSize = file.size();
    if (runSize < TailBytes || runSize > file.size()) return FileRunResult::ReadFailedUnchanged;
    return runFrom(file, state, ChunkLayout(runSize, zoneChunks), sums, PassStart{}, beforeChunk, journal);
}

FileRunOutcome finishOpenFile(RandomAccessFile& file, KeystreamState& state, const PieceSums& sums,
                              const RunToFinish& run, const ChunkObserver& beforeChunk, const ProgressJournal& journal,
                              uint64_t zoneChunks, uint64_t runSize) {
    if (runSize == 0) runSize = file.size();
    if (runSize < TailBytes || runSize > file.size()) return FileRunResult::NotTheRunsKey;
    const ChunkLayout layout(runSize, zoneChunks);
    if (run.keyCheck == KeyVerdict::Differs) return FileRunResult::NotTheRunsKey;
    if (run.legacy) return finishLegacyRun(file, state, run.saved, beforeChunk, journal, layout, sums, run.keyCheck);
    return finishByPieces(file, state, run.saved, run.log, beforeChunk, journal, layout, sums, run.keyCheck);
}

}  // namespace vuzad
