#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "engine/analysis/statistics.h"

namespace vuzad {

enum class CountingThreads { One, Two };

// Two counting threads pay off only where two processors can run them.
CountingThreads countingThreadsForThisMachine();

// Counts a file chunk by chunk, as countPairs and countSingleByte do, with
// the work of every chunk shared between the calling thread and one worker
// thread. The worker is started when the counter is made and joined when it
// is destroyed; where no thread can be had, the calling thread counts alone.
//
// A chunk is shared out in slices of an even number of bytes, so every pair
// lies within one slice, and each thread keeps its own tally: the totals are
// the same integer sums whichever thread counted which slice, and so exactly
// the totals of one thread.
//
// One thread uses a counter; totals() may be read between two counts.
class StatisticsCounter {
public:
    explicit StatisticsCounter(CountingThreads threads = CountingThreads::Two);
    ~StatisticsCounter();
    StatisticsCounter(const StatisticsCounter&) = delete;
    StatisticsCounter& operator=(const StatisticsCounter&) = delete;

    bool hasWorker() const { return worker_.joinable(); }

    // Counts the pairs of one chunk; an odd last byte is left to
    // countSingleByte, as with countPairs. Returns when the chunk is counted:
    // the caller may then reuse its buffer.
    void count(const uint8_t* chunk, size_t length);
    // The same, running meanwhile on the calling thread while the worker
    // starts on the chunk, then helping with what is left of it. The caller
    // reads the next chunk there, so that reading and counting overlap.
    // Should meanwhile throw, the chunk is still counted before the
    // exception leaves.
    void count(const uint8_t* chunk, size_t length, const std::function<void()>& meanwhile);
    void countSingleByte(uint8_t byte);

    StatisticsCounts totals() const;

private:
    struct Shared;

    void countOnBothThreads(const uint8_t* chunk, size_t length, const std::function<void()>& meanwhile);
    void work();

    std::unique_ptr<PairTally> own_;
    StatisticsCounts singleBytes_;
    std::unique_ptr<Shared> shared_;
    uint32_t lastJob_ = 0;
    std::thread worker_;
};

}  // namespace vuzad
