#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/shared_random.h"

namespace vuzad {

// Every byte of an erased file is overwritten this many times.
inline constexpr int OverwritePasses = 10;

// How a file is cut into regions for the overwrite: whole chunks of
// chunkSize bytes, then a last part of 1 to chunkSize bytes (the whole file
// when it fits in one chunk). An empty file has no regions at all.
struct ChunkPlan {
    uint64_t fileSize = 0;
    uint32_t chunkSize = 0;      // MIN(fileSize, 262150)
    uint64_t wholeChunks = 0;    // (fileSize - 1) \ chunkSize
    uint64_t lastPartStart = 0;  // wholeChunks * chunkSize
    uint32_t lastPartSize = 0;   // fileSize - lastPartStart
};
ChunkPlan planChunks(uint64_t fileSize);

// One random byte of an overwrite buffer: the low 8 bits of round(256 r), so
// that 256 wraps to 0 and every value is equally likely. One draw.
uint8_t drawRandomByte(SharedRandom& random);
void fillRandomBytes(SharedRandom& random, uint8_t* buffer, size_t n);
// The rotation one write adds: round(r * length), 0 to length. One draw.
uint32_t drawRotation(SharedRandom& random, uint32_t length);

// The random creation date an erased file gets before it is deleted. The
// years lie after 1900, so the date is never the encryption marker.
struct ErasedDate {
    int year;   // 2000..2016
    int month;  // 1..12
    int day;    // 1..28
};
ErasedDate drawErasedDate(SharedRandom& random);

// One write of a pass: a region and the bytes it gets. The bytes are the
// region's random buffer rotated right by `rotation`, which is the buffer's
// last `rotation` bytes followed by its first length - rotation bytes; they
// are handed out as those two pieces so that the buffer never has to be
// moved in memory.
struct RegionWrite {
    uint64_t region = 0;    // 0-based; the last part comes after the whole chunks
    uint64_t position = 0;  // where the region starts in the file
    uint32_t length = 0;
    uint32_t rotation = 0;            // 0 .. length - 1
    const uint8_t* buffer = nullptr;  // the region's random bytes before any rotation

    struct Piece {
        uint64_t position;
        const uint8_t* bytes;
        size_t length;  // may be 0 (the second piece of an unrotated write)
    };
    std::array<Piece, 2> pieces() const;
};

// The overwrite of one file, pass by pass.
//
// The random bytes and rotations are those of the region-by-region order:
// one buffer of chunkSize random bytes for all whole chunks, ten writes on
// each region in turn with the buffer rotated by a fresh draw before every
// write (the rotation carrying over from write to write and from chunk to
// chunk), then a new buffer for the last part and its ten writes. Writing it
// region by region would leave only the last pass certain to reach the disk,
// so the writes are handed out by pass instead: pass i gives every region,
// in file order, exactly the bytes of that region's i-th write, and the
// caller flushes after each pass. The draws are replayed for every pass from
// the generator's state at the start, which costs a few milliseconds and keeps
// a single buffer of at most chunkSize bytes in memory.
class OverwriteSchedule {
public:
    // Takes a copy of the generator; `start` itself is not advanced.
    OverwriteSchedule(const SharedRandom& start, uint64_t fileSize);

    const ChunkPlan& plan() const { return plan_; }

    // Calls `write` for every region of pass `pass` (0 .. OverwritePasses - 1)
    // in file order. A false from `write` stops the pass, and runPass then
    // returns false. The RegionWrite is valid only during the call.
    bool runPass(int pass, const std::function<bool(const RegionWrite&)>& write);

    // The generator as the whole overwrite leaves it: advanced by every draw
    // of the buffers and rotations, whichever order the writes took.
    const SharedRandom& after() const { return after_; }

private:
    SharedRandom start_;
    SharedRandom afterWholeChunks_;
    SharedRandom after_;
    ChunkPlan plan_;
    std::vector<uint8_t> buffer_;
};

}  // namespace vuzad
