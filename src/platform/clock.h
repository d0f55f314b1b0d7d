#pragma once
#include <cstdint>

namespace vuzad {

// Time of day and sleeping; a test double advances time at once.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with milliseconds.
    virtual double secondsSinceMidnight() = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() override;
    void sleepMs(int milliseconds) override;
};

}  // namespace vuzad
