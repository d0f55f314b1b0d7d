#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace vuzad {

// A clock whose sleeps advance time at once. Time is kept in whole
// milliseconds from the start of the scenario.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double startSecondsSinceMidnight = 36000.0) : start_(startSecondsSinceMidnight) {}
    double secondsSinceMidnight() override { return start_ + static_cast<double>(nowMs_) / 1000.0; }
    void sleepMs(int milliseconds) override {
        nowMs_ += milliseconds > 0 ? milliseconds : 0;
        ++sleeps_;
    }
    int64_t nowMs() const { return nowMs_; }
    void advance(int64_t ms) { nowMs_ += ms; }
    int64_t sleeps() const { return sleeps_; }

private:
    double start_;
    int64_t nowMs_ = 0;
    int64_t sleeps_ = 0;
};

}  // namespace vuzad
