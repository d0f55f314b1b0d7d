#include "engine/analysis/erase_passes.h"

#include "engine/crypto/keystream.h"

namespace vuzad {

namespace {

void skipDraws(SharedRandom& random, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) random.next();
}

}  // namespace

ChunkPlan planChunks(uint64_t fileSize) {
    ChunkPlan plan;
    plan.fileSize = fileSize;
    if (fileSize == 0) return plan;
    plan.chunkSize = chunkSizeFor(fileSize);
    plan.wholeChunks = (fileSize - 1) / plan.chunkSize;
    plan.lastPartStart = plan.wholeChunks * plan.chunkSize;
    plan.lastPartSize = static_cast<uint32_t>(fileSize - plan.lastPartStart);
    return plan;
}

uint8_t drawRandomByte(SharedRandom& random) {
    // 256 r is (state >> 1) / 2^23 exactly, so rounding it to the nearest
    // integer (ties to even) needs only the integer and the 23 fraction bits.
    // This is the same as random.roundDraw(256, 0), a good deal faster for the
    // hundreds of thousands of bytes a buffer takes.
    random.next();
    const uint32_t scaled = random.state >> 1;
    uint32_t whole = scaled >> 23;
    const uint32_t fraction = scaled & 0x7FFFFF;
    constexpr uint32_t Half = 0x400000;
    if (fraction > Half || (fraction == Half && (whole & 1) != 0)) ++whole;
    return static_cast<uint8_t>(whole);
}

void fillRandomBytes(SharedRandom& random, uint8_t* buffer, size_t n) {
    for (size_t i = 0; i < n; ++i) buffer[i] = drawRandomByte(random);
}

uint32_t drawRotation(SharedRandom& random, uint32_t length) {
    return static_cast<uint32_t>(random.roundDraw(static_cast<long double>(length), 0));
}

ErasedDate drawErasedDate(SharedRandom& random) {
    ErasedDate date{};
    date.year = static_cast<int>(random.roundDraw(16, 2000));
    date.month = static_cast<int>(random.roundDraw(11, 1));
    date.day = static_cast<int>(random.roundDraw(27, 1));
    return date;
}

std::array<RegionWrite::Piece, 2> RegionWrite::pieces() const {
    const uint32_t headLength = length - rotation;
    return {Piece{position, buffer + headLength, rotation}, Piece{position + rotation, buffer, headLength}};
}

OverwriteSchedule::OverwriteSchedule(const SharedRandom& start, uint64_t fileSize)
    : start_(start), afterWholeChunks_(start), after_(start), plan_(planChunks(fileSize)) {
    if (plan_.fileSize == 0) return;
    // The buffer for the whole chunks is drawn even when there are none, as
    // the region-by-region order does; the draws after it depend on that.
    skipDraws(afterWholeChunks_, plan_.chunkSize + uint64_t{OverwritePasses} * plan_.wholeChunks);
    after_ = afterWholeChunks_;
    skipDraws(after_, plan_.lastPartSize + uint64_t{OverwritePasses});
    buffer_.resize(plan_.chunkSize);
}

bool OverwriteSchedule::runPass(int pass, const std::function<bool(const RegionWrite&)>& write) {
    if (plan_.fileSize == 0 || pass < 0 || pass >= OverwritePasses) return true;

    // Ten draws belong to each region; the rotation that region's write in
    // this pass uses is the running total (modulo the length) after pass + 1
    // of them, counted from the start of the buffer.
    auto regionWrite = [&](SharedRandom& random, uint64_t region, uint64_t position, uint32_t length,
                           uint32_t& offset) {
        uint32_t rotation = 0;
        for (int j = 0; j < OverwritePasses; ++j) {
            offset = (offset + drawRotation(random, length)) % length;
            if (j == pass) rotation = offset;
        }
        return RegionWrite{region, position, length, rotation, buffer_.data()};
    };

    if (plan_.wholeChunks > 0) {
        SharedRandom random = start_;
        fillRandomBytes(random, buffer_.data(), plan_.chunkSize);
        uint32_t offset = 0;
        for (uint64_t m = 0; m < plan_.wholeChunks; ++m) {
            if (!write(regionWrite(random, m, m * plan_.chunkSize, plan_.chunkSize, offset))) return false;
        }
    }
    SharedRandom random = afterWholeChunks_;
    fillRandomBytes(random, buffer_.data(), plan_.lastPartSize);
    uint32_t offset = 0;
    return write(regionWrite(random, plan_.wholeChunks, plan_.lastPartStart, plan_.lastPartSize, offset));
}

}  // namespace vuzad
