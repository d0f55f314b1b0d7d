#pragma once
#include <cstdint>

namespace vuzad {

// The program's one linear congruential generator, shared by the tool bar
// icons, the statistics icon, the cipher's marker year and the erase. Its
// whole state is one 32-bit word, so a seed fully decides what follows.
class SharedRandom {
public:
    uint32_t state = 0;

    // The state becomes the bit pattern of v as a single-precision value
    // (rounded to nearest), which is how the time of day or a file time
    // seeds it.
    void seed(long double v);

    // Advances the state and returns (state >> 1) / 2^31, in [0, 1).
    double next();

    // A whole number from a to b inclusive (a <= b), from one draw.
    int32_t between(int32_t a, int32_t b);

    // round(k * draw + c) in long double, ties to even, from one draw.
    int64_t roundDraw(long double k, long double c);
};

}  // namespace vuzad
