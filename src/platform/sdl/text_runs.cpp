#include "platform/sdl/text_runs.h"

#include <fribidi.h>

#include <algorithm>

namespace vuzad {

namespace {

bool ownScript(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// Each character's script, those of no script of their own taking the one
// before them (or, at the start, the first one after them).
std::vector<hb_script_t> scriptsOf(std::u32string_view text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t own = hb_unicode_script(unicode, text[i]);
        if (ownScript(own)) last = own;
        scripts[i] = ownScript(own) ? own : last;
    }
    const auto first = std::find_if(scripts.begin(), scripts.end(), ownScript);
    if (first != scripts.end()) std::fill(scripts.begin(), first, *first);
    return scripts;
}

// The embedding level of each character; all zero (left to right) if FriBidi
// cannot tell.
std::vector<FriBidiLevel> levelsOf(std::u32string_view text) {
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size(), 0);
    fribidi_get_bidi_types(characters, length, types.data());
    fribidi_get_bracket_types(characters, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character; left to right without one
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0)
        return std::vector<FriBidiLevel>(text.size(), 0);
    // The line's own rules: white space at its end goes back to the
    // paragraph's level.
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, direction, levels.data(), nullptr,
                             nullptr) == 0)
        return std::vector<FriBidiLevel>(text.size(), 0);
    return levels;
}

}  // namespace

std::vector<TextRun> visualRuns(std::u32string_view text, const std::vector<int>& fonts) {
    if (text.empty()) return {};
    const std::vector<hb_script_t> scripts = scriptsOf(text);
    const std::vector<FriBidiLevel> levels = levelsOf(text);
    std::vector<TextRun> runs;
    std::vector<FriBidiLevel> runLevels;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && fonts[i] == fonts[i - 1] && scripts[i] == scripts[i - 1] && levels[i] == levels[i - 1]) {
            ++runs.back().length;
            continue;
        }
        runs.push_back({i, 1, fonts[i], (levels[i] & 1) != 0, scripts[i]});
        runLevels.push_back(levels[i]);
    }
    // From the highest level down to the lowest odd one, every stretch of
    // runs at that level or above turns around.
    const FriBidiLevel highest = *std::max_element(runLevels.begin(), runLevels.end());
    FriBidiLevel lowestOdd = highest + 1;
    for (FriBidiLevel level : runLevels)
        if (level & 1) lowestOdd = std::min(lowestOdd, level);
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runLevels[i] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runLevels[end] >= level) ++end;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(end));
            std::reverse(runLevels.begin() + static_cast<long>(i), runLevels.begin() + static_cast<long>(end));
            i = end;
        }
    }
    return runs;
}

}  // namespace vuzad
