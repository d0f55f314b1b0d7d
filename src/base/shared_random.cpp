#include "base/shared_random.h"

#include <bit>
#include <cmath>

namespace vuzad {

void SharedRandom::seed(long double v) { state = std::bit_cast<uint32_t>(static_cast<float>(v)); }

double SharedRandom::next() {
    state = state * 134775813u + 1u;  // unsigned arithmetic wraps modulo 2^32
    return static_cast<double>(state >> 1) / 2147483648.0;
}

int32_t SharedRandom::between(int32_t a, int32_t b) {
    // The span is taken in 64 bits so that the full int32 range cannot overflow.
    double span = static_cast<double>(static_cast<int64_t>(b) - a + 1);
    return static_cast<int32_t>(static_cast<int64_t>(std::floor(next() * span)) + a);
}

int64_t SharedRandom::roundDraw(long double k, long double c) {
    long double value = k * static_cast<long double>(next()) + c;
    return static_cast<int64_t>(std::nearbyint(value));  // the default rounding mode is ties to even
}

}  // namespace vuzad
