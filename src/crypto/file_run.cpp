#include "crypto/file_run.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "crypto/secure_wipe.h"
#include "platform/files.h"

namespace vuzad {

namespace {

constexpr uint64_t TailBytes = 7;

// A chunk buffer that is wiped before it is released, on every path out.
class ChunkBuffer {
public:
    explicit ChunkBuffer(size_t size) : bytes_(new uint8_t[size]), size_(size) {}
    ~ChunkBuffer() { secureWipe(bytes_.get(), size_); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    uint8_t* data() { return bytes_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// Transforms the chunks of one file in order, on a helper thread when the
// file has more than one chunk. Chunk m lives in buffer m mod 2: the caller
// reads it in, submits it, and writes it back once waitFor(m) returns; by
// then the helper may already work on chunk m + 1 in the other buffer. The
// keystream state belongs to the helper from the first submit until the
// object is destroyed (or finish() returns), which joins it.
class ChunkTransformer {
public:
    ChunkTransformer(KeystreamState& state, uint64_t size)
        : state_(state), size_(size), chunk_(chunkSizeFor(size)), lastChunk_((size - 1) / chunk_), first_(chunk_) {
        if (lastChunk_ == 0) return;
        second_ = std::make_unique<ChunkBuffer>(chunk_);
        try {
            helper_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: every chunk is transformed as it is submitted.
        }
    }
    ~ChunkTransformer() { finish(); }
    ChunkTransformer(const ChunkTransformer&) = delete;
    ChunkTransformer& operator=(const ChunkTransformer&) = delete;

    uint64_t lastChunk() const { return lastChunk_; }
    uint64_t offset(uint64_t m) const { return m * chunk_; }
    size_t length(uint64_t m) const { return static_cast<size_t>(std::min<uint64_t>(chunk_, size_ - offset(m))); }
    uint8_t* buffer(uint64_t m) { return (m % 2 == 0 ? first_ : *second_).data(); }

    void submit(uint64_t m) {
        if (!helper_.joinable()) {
            transformChunk(state_, buffer(m), length(m), static_cast<uint32_t>(m));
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
    void work() {
        for (uint64_t m = 0; m <= lastChunk_; ++m) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return submitted_ > m || stopping_; });
                if (submitted_ <= m) return;
            }
            transformChunk(state_, buffer(m), length(m), static_cast<uint32_t>(m));
            {
                std::lock_guard<std::mutex> hold(lock_);
                transformed_ = m + 1;
            }
            changed_.notify_all();
        }
    }

    KeystreamState& state_;
    const uint64_t size_;
    const uint32_t chunk_;
    const uint64_t lastChunk_;
    ChunkBuffer first_;
    std::unique_ptr<ChunkBuffer> second_;

    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t submitted_ = 0;     // chunks read in and handed over
    uint64_t transformed_ = 0;   // chunks the helper has finished
    bool stopping_ = false;
    std::thread helper_;         // joined by finish() before any other member goes
};

FileRunOutcome runChunks(DataFile& file, KeystreamState& state, const ChunkObserver& beforeChunk,
                         uint8_t tail[TailBytes]) {
    const uint64_t size = file.size();
    ChunkTransformer chunks(state, size);
    bool written = false;
    // A short read means the file shrank since it was opened; its old size is
    // what the run works on, so that is a failure too, with no error number
    // of its own. A failed write may have changed some bytes, so from then on
    // the file counts as partly done.
    auto readFailed = [&](int error) {
        return FileRunOutcome{written ? FileRunResult::ReadFailedPartly : FileRunResult::ReadFailedUnchanged, error};
    };
    auto writeFailed = [](const IoResult& io) { return FileRunOutcome{FileRunResult::WriteFailed, io.error}; };
    auto writeBack = [&](uint64_t m) {
        chunks.waitFor(m);
        written = true;
        return file.writeAt(chunks.offset(m), chunks.buffer(m), chunks.length(m));
    };
    for (uint64_t m = 0; m <= chunks.lastChunk(); ++m) {
        if (beforeChunk) beforeChunk(m);
        // Buffer m mod 2 last held chunk m - 2, which is written back already.
        const size_t n = chunks.length(m);
        if (file.readAt(chunks.offset(m), chunks.buffer(m), n) != static_cast<int64_t>(n)) return readFailed(0);
        chunks.submit(m);
        if (m > 0) {
            if (IoResult io = writeBack(m - 1); !io) return writeFailed(io);
        }
    }
    if (IoResult io = writeBack(chunks.lastChunk()); !io) return writeFailed(io);
    chunks.finish();   // the keystream is the calling thread's again, for the tail

    const uint64_t tailAt = size - TailBytes;
    if (file.readAt(tailAt, tail, TailBytes) != static_cast<int64_t>(TailBytes)) return readFailed(0);
    transformTail(state, tail);
    if (IoResult io = file.writeAt(tailAt, tail, TailBytes); !io) return writeFailed(io);
    // The data must be on the disk before the marker says the file is
    // encrypted (or plain again); writing the marker flushes the marker.
    if (IoResult io = file.syncData(); !io) return writeFailed(io);
    return {};
}

}  // namespace

FileRunOutcome transformOpenFile(DataFile& file, KeystreamState& state, const ChunkObserver& beforeChunk) {
    if (file.size() < TailBytes) return {FileRunResult::ReadFailedUnchanged};
    uint8_t tail[TailBytes] = {};
    const FileRunOutcome outcome = runChunks(file, state, beforeChunk, tail);
    secureWipe(tail, sizeof tail);
    return outcome;
}

}  // namespace vuzad
