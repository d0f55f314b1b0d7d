#pragma once
#include <hb.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace vuzad {

// A stretch of a line that one font shapes in one direction and one script.
struct TextRun {
    size_t start = 0;
    size_t length = 0;
    int font = 0;
    bool rightToLeft = false;
    hb_script_t script = HB_SCRIPT_COMMON;
};

// The runs of one line in the order they stand on the screen, left to right,
// by the Unicode bidirectional algorithm (FriBidi): the line reads left to
// right unless its first strong character reads right to left. `fonts` gives
// the font of each character; a run never spans two fonts, two scripts or
// two embedding levels. Characters of no script of their own (digits,
// punctuation, combining marks) belong to the script around them.
std::vector<TextRun> visualRuns(std::u32string_view text, const std::vector<int>& fonts);

}  // namespace vuzad
