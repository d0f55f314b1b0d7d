#pragma once
#include <climits>
#include <cstdint>
#include <string>

#include "features/statistics/chart_layout.h"
#include "engine/analysis/statistics.h"
#include "platform/window_port.h"
#include "ui/next.h"

namespace vuzad {

struct App;

// What the statistics panel keeps: the results of the last run, which stay
// until the next one, and the chart's state while the panel is shown.
struct StatisticsPanelState {
    // The name (bytes) of the file counted, to notice when it has gone.
    std::string analysedName;
    // The bytes really counted by the last run, and whether the count ran to
    // the end of the file (Escape or the exit icon stop it early).
    uint64_t countedBytes = 0;
    bool countComplete = false;
    FileStatistics results;

    // The chart while shown: the table index of the first byte row shown
    // (8..256), the one last drawn (-1: none yet), the bar under the pointer
    // (0..7, or BetweenBars / OutsideChart) and the pointer at the last event.
    int firstByteRow = 8;
    int drawnFirstByteRow = -1;
    int hoveredBar = OutsideChart;
    MousePosition lastPointer{INT_MIN, INT_MIN};
};

// The Bar chart icon: counts the selected file, shows the table and the
// chart, and runs the panel's input loop until a tool bar icon, Escape, the
// window's end or the disappearance of the file leaves it.
Next runStatistics(App& app);

}  // namespace vuzad
