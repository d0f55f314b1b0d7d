/*
 * Gives the local time of day in seconds with a millisecond fraction, and a sleep that only yields
 * the thread when given zero or less.
 */
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/clock.h"

namespace vuzad {

double SystemClock::secondsSinceMidnight() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The fraction comes from the same instant as t, so it belongs to the second reported.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0;
}

void SystemClock::sleepMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else std::this_thread::yield();
}

}  // namespace vuzad
