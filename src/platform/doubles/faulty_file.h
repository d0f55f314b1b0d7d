#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/files.h"

namespace vuzad {

// A file held in memory that behaves as a disk does across a crash. Writes
// land in a cache that reads see at once; syncData moves them to the disk.
// After a chosen number of operations (writes, flushes, and whatever else
// the test counts through operation()) the "machine stops": that operation
// and every later one fail, and diskAfterCrash tells what a restart finds.
// A run reads ahead and flushes on threads of its own, so every operation
// holds the file's lock.
class FaultyFile final : public RandomAccessFile {
public:
    // What became of the writes that were not flushed when the machine stopped.
    enum class Loss {
        AllLost,         // none reached the disk
        NoneLost,        // all of them did
        EveryOtherPage,  // the system wrote back some pages and not others
        OddPagesOnly,    // the same, the other pages
        TornLastWrite,   // all but the last did, and of the last only a prefix that ends mid-page
        // All but the last did, and of the last only one page's part, from
        // a point inside it to its end (the page's later sectors first).
        TornPageAtEnd,
    };

    explicit FaultyFile(std::vector<uint8_t> disk) : disk_(std::move(disk)), cache_(disk_) {}

    // The operation after the first `operations` ones fails, and all after it.
    void stopAfter(uint64_t operations) { stopAfter_ = operations; }
    // Counts an operation; false once the machine has stopped.
    bool operation();
    bool stopped() const { return stopped_; }
    uint64_t operations() const { return operations_; }

    std::vector<uint8_t> diskAfterCrash(Loss loss) const;
    // Read once the run is over.
    const std::vector<uint8_t>& cache() const { return cache_; }

    uint64_t size() const override { return disk_.size(); }
    int64_t readAt(uint64_t pos, void* buffer, size_t n) override;
    IoResult writeAt(uint64_t pos, const void* buffer, size_t n) override;
    IoResult syncData() override;

private:
    bool countOperation();  // operation(), with the lock held

    struct Write {
        uint64_t pos;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> disk_;
    std::vector<uint8_t> cache_;
    std::vector<Write> unflushed_;
    uint64_t operations_ = 0;
    uint64_t stopAfter_ = UINT64_MAX;
    std::atomic<bool> stopped_{false};
    mutable std::mutex lock_;
};

}  // namespace vuzad
