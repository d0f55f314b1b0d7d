#include "engine/analysis/statistics_counter.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "base/spin_wait.h"

namespace vuzad {

namespace {

// A slice is 16 KiB: small enough that the two threads finish a chunk within
// a few microseconds of each other, large enough that claiming it costs
// nothing next to counting it. It is even, so no pair is split.
constexpr size_t SliceBytes = 16384;
static_assert(SliceBytes % 2 == 0);

// A claim word holds the job number (bits 32-63), the job's slice count
// (bits 16-31) and the next slice to hand out (bits 0-15), so that a thread
// claims a slice and learns that the job is still the one it came for in
// one compare-and-swap. A longer piece is shared out as several jobs.
constexpr uint32_t MaxSlicesPerJob = 0xFFFF;
constexpr size_t MaxJobBytes = size_t{MaxSlicesPerJob} * SliceBytes;

constexpr uint64_t claimWord(uint32_t job, uint32_t slices, uint32_t next) {
    return uint64_t{job} << 32 | uint64_t{slices} << 16 | next;
}
constexpr uint32_t jobOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }
constexpr uint32_t slicesOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 16) & 0xFFFF; }
constexpr uint32_t nextOf(uint64_t claim) { return static_cast<uint32_t>(claim) & 0xFFFF; }

// Waits until word no longer holds old and returns its new value. The next
// chunk (for the worker) or the last slice (for the caller) usually arrives
// within microseconds, so the thread spins a moment before it sleeps.
uint32_t waitForChange(const std::atomic<uint32_t>& word, uint32_t old) {
    auto changed = [&] { return word.load(std::memory_order_acquire) != old; };
    if (spinUntil(changed)) return word.load(std::memory_order_acquire);
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAVE_PLATFORM_WAIT)
    // Where libstdc++ has no futex (the mingw-w64 build for Windows), its
    // atomic wait reads the value outside the lock that notify does not
    // take, so a wake-up can be lost and the wait never end (GCC bug
    // 106183). There the thread yields and looks again instead; the counter
    // lives only while one file is counted.
    for (;;) {
        std::this_thread::yield();
        const uint32_t now = word.load(std::memory_order_acquire);
        if (now != old) return now;
    }
#else
    for (;;) {
        word.wait(old, std::memory_order_acquire);
        const uint32_t now = word.load(std::memory_order_acquire);
        if (now != old) return now;
    }
#endif
}

}  // namespace

CountingThreads countingThreadsForThisMachine() {
    // 0 means the number is unknown; a second thread then costs little.
    return std::thread::hardware_concurrency() == 1 ? CountingThreads::One : CountingThreads::Two;
}

// What the two threads share. The job's fields are written by the caller
// before it publishes the job's claim word and read by a thread only after
// it has claimed a slice of that job; the caller changes them only once every
// slice of the job is finished, so no thread can see them half-changed.
struct StatisticsCounter::Shared {
    const uint8_t* chunk = nullptr;
    size_t length = 0;

    alignas(64) std::atomic<uint64_t> claim{0};
    std::atomic<uint32_t> finished{0};               // slices of the current job counted
    alignas(64) std::atomic<uint32_t> latestJob{0};  // what the worker waits on
    std::atomic<bool> stop{false};

    // Written by the worker only, read by the caller between jobs.
    alignas(64) PairTally workerTally;
};

namespace {

// Claims and counts slices of the given job until none is left.
void countSlices(std::atomic<uint64_t>& claim, std::atomic<uint32_t>& finished, const uint8_t*& chunk, size_t& length,
                 uint32_t job, PairTally& tally) {
    uint64_t c = claim.load(std::memory_order_acquire);
    for (;;) {
        if (jobOf(c) != job || nextOf(c) >= slicesOf(c)) return;
        if (!claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        const size_t at = size_t{nextOf(c)} * SliceBytes;
        tally.add(chunk + at, std::min(SliceBytes, length - at));
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == slicesOf(c)) finished.notify_one();
        c = claim.load(std::memory_order_acquire);
    }
}

}  // namespace

StatisticsCounter::StatisticsCounter(CountingThreads threads) : own_(std::make_unique<PairTally>()) {
    if (threads == CountingThreads::One) return;
    shared_ = std::make_unique<Shared>();
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread counts every chunk alone.
        shared_.reset();
    }
}

StatisticsCounter::~StatisticsCounter() {
    if (!worker_.joinable()) return;
    shared_->stop.store(true, std::memory_order_release);
    shared_->latestJob.fetch_add(1, std::memory_order_release);
    shared_->latestJob.notify_one();
    worker_.join();
}

void StatisticsCounter::work() {
    Shared& sh = *shared_;
    uint32_t seen = 0;
    for (;;) {
        seen = waitForChange(sh.latestJob, seen);
        if (sh.stop.load(std::memory_order_acquire)) return;
        countSlices(sh.claim, sh.finished, sh.chunk, sh.length, seen, sh.workerTally);
    }
}

void StatisticsCounter::count(const uint8_t* chunk, size_t length) { count(chunk, length, nullptr); }

void StatisticsCounter::count(const uint8_t* chunk, size_t length, const std::function<void()>& meanwhile) {
    // A piece shorter than two slices is counted sooner than the worker
    // could be brought in.
    if (!hasWorker() || length < 2 * SliceBytes) {
        if (meanwhile) meanwhile();
        own_->add(chunk, length);
        return;
    }
    // MaxJobBytes is even, so the jobs split no pair either.
    static const std::function<void()> nothing;
    for (size_t at = 0; at < length; at += MaxJobBytes)
        countOnBothThreads(chunk + at, std::min(MaxJobBytes, length - at), at == 0 ? meanwhile : nothing);
}

void StatisticsCounter::countOnBothThreads(const uint8_t* chunk, size_t length,
                                           const std::function<void()>& meanwhile) {
    Shared& sh = *shared_;
    const uint32_t job = ++lastJob_;
    const auto slices = static_cast<uint32_t>((length + SliceBytes - 1) / SliceBytes);
    sh.chunk = chunk;
    sh.length = length;
    sh.finished.store(0, std::memory_order_relaxed);
    sh.claim.store(claimWord(job, slices, 0), std::memory_order_release);
    sh.latestJob.store(job, std::memory_order_release);
    sh.latestJob.notify_one();

    // The chunk must be counted to its end before this call returns, also
    // when meanwhile throws: the caller frees or refills the buffer next.
    struct FinishJob {
        Shared& sh;
        PairTally& own;
        uint32_t job;
        uint32_t slices;
        ~FinishJob() {
            countSlices(sh.claim, sh.finished, sh.chunk, sh.length, job, own);
            for (uint32_t done = sh.finished.load(std::memory_order_acquire); done != slices;
                 done = sh.finished.load(std::memory_order_acquire))
                waitForChange(sh.finished, done);
        }
    } finish{sh, *own_, job, slices};
    if (meanwhile) meanwhile();
}

void StatisticsCounter::countSingleByte(uint8_t byte) { vuzad::countSingleByte(singleBytes_, byte); }

StatisticsCounts StatisticsCounter::totals() const {
    StatisticsCounts t = singleBytes_;
    own_->addTo(t);
    if (shared_) shared_->workerTally.addTo(t);
    return t;
}

}  // namespace vuzad
