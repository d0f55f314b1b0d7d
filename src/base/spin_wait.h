#pragma once
#include <chrono>

namespace vuzad {

// Two threads that hand work to each other many times a second (a chunk to
// transform, a slice to count) usually find the other's answer within
// microseconds, far sooner than a sleeping thread is woken: a wake-up costs
// tens of microseconds, more in a virtual machine. So a waiting thread first
// spins this long, then sleeps until woken.
inline constexpr auto HandOffSpinLimit = std::chrono::microseconds(200);

inline void relaxCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the spin limit has passed; whether it holds.
template <class Predicate>
bool spinUntil(Predicate done) {
    const auto giveUp = std::chrono::steady_clock::now() + HandOffSpinLimit;
    for (unsigned k = 1;; ++k) {
        if (done()) return true;
        relaxCpu();
        if (k % 64 == 0 && std::chrono::steady_clock::now() > giveUp) return done();
    }
}

}  // namespace vuzad
