/*
 * Models a file as two equal-sized byte images: cache_, which reads and writes see, and disk_,
 * which only syncData changes, by replaying the writes logged in unflushed_. Writes and flushes
 * each spend one operation through countOperation under lock_, and fail with EIO once the stop
 * point is passed; reads spend none. diskAfterCrash builds a restart image from disk_ plus part of
 * that log.
 */
#include "platform/doubles/faulty_file.h"

#include <algorithm>
#include <cstring>

namespace vuzad {

namespace {

// Unit of page-wise loss: EveryOtherPage keeps a byte at offset 3000 (page 0) and drops one at
// 5000 (page 1).
constexpr uint64_t PageSize = 4096;

void apply(std::vector<uint8_t>& disk, uint64_t pos, const uint8_t* bytes, size_t n) {
    std::memcpy(disk.data() + pos, bytes, n);
}

}  // namespace

bool FaultyFile::operation() {
    std::lock_guard<std::mutex> hold(lock_);
    return countOperation();
}

bool FaultyFile::countOperation() {
    if (stopped_) return false;
    // With stopAfter(3) three operations pass and the fourth stops the machine; stopped_ stays
    // set, so every later call fails at the check above.
    if (operations_ == stopAfter_) {
        stopped_ = true;
        return false;
    }
    ++operations_;
    return true;
}

std::vector<uint8_t> FaultyFile::diskAfterCrash(Loss loss) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint8_t> disk = disk_;
    for (size_t w = 0; w < unflushed_.size(); ++w) {
        const Write& write = unflushed_[w];
        const size_t n = write.bytes.size();
        switch (loss) {
        case Loss::AllLost: break;
        case Loss::NoneLost: apply(disk, write.pos, write.bytes.data(), n); break;
        case Loss::EveryOtherPage:
        case Loss::OddPagesOnly: {
            const uint64_t kept = loss == Loss::EveryOtherPage ? 0 : 1;
            for (size_t i = 0; i < n; ++i)
                if (((write.pos + i) / PageSize) % 2 == kept) disk[write.pos + i] = write.bytes[i];
            break;
        }
        case Loss::TornLastWrite: {
            if (w + 1 < unflushed_.size()) {
                apply(disk, write.pos, write.bytes.data(), n);
                break;
            }
            // A prefix that ends inside a page, away from its edges.
            size_t prefix = n / 2;
            // Over two pages the cut falls 1111 bytes into the middle page: pos 0, n 10000 gives
            // middle 5000, page start 4096 and a prefix of 5207. Smaller writes keep half.
            if (n > 2 * PageSize)
                prefix = static_cast<size_t>(((write.pos + n / 2) / PageSize) * PageSize + 1111 - write.pos);
            apply(disk, write.pos, write.bytes.data(), std::min(prefix, n));
            break;
        }
        case Loss::TornPageAtEnd: {
            if (w + 1 < unflushed_.size()) {
                apply(disk, write.pos, write.bytes.data(), n);
                break;
            }
            // The page in the middle of the write, from another point than
            // TornLastWrite's, so that a page torn by one cut can be torn
            // the other way by the next.
            const uint64_t middle = write.pos + n / 2;
            const uint64_t pageStart = middle / PageSize * PageSize;
            const uint64_t partEnd = std::min<uint64_t>(pageStart + PageSize, write.pos + n);
            // For that same write this keeps bytes 7096 to 8191, so page 4096..8191 is torn from
            // opposite ends by the two losses.
            const uint64_t from = n > 2 * PageSize ? pageStart + 3000 : middle;
            for (uint64_t at = from; at < partEnd; ++at) disk[at] = write.bytes[at - write.pos];
            break;
        }
        }
    }
    return disk;
}

int64_t FaultyFile::readAt(uint64_t pos, void* buffer, size_t n) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return -1;
    if (pos >= cache_.size()) return 0;
    // Reads see cache_, unflushed writes included; at or past the end they return 0.
    const size_t got = static_cast<size_t>(std::min<uint64_t>(n, cache_.size() - pos));
    std::memcpy(buffer, cache_.data() + pos, got);
    return static_cast<int64_t>(got);
}

// A failure here stands for a crash or a dying disk: an input/output error.
IoResult FaultyFile::writeAt(uint64_t pos, const void* buffer, size_t n) {
    std::lock_guard<std::mutex> hold(lock_);
    // The operation is counted before the bounds check, so a refused write past the end still uses
    // one up.
    if (!countOperation() || pos + n > cache_.size()) return IoResult::failed(EIO);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    apply(cache_, pos, bytes, n);
    unflushed_.push_back({pos, std::vector<uint8_t>(bytes, bytes + n)});
    return IoResult::done();
}

IoResult FaultyFile::syncData() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!countOperation()) return IoResult::failed(EIO);
    for (const Write& write : unflushed_) apply(disk_, write.pos, write.bytes.data(), write.bytes.size());
    unflushed_.clear();
    return IoResult::done();
}

}  // namespace vuzad
