#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/analysis/statistics.h"
#include "features/statistics/chart_layout.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;

// The Bar chart icon: counts the selected file a chunk at a time, with a
// progress line, then shows the table and the chart until a tool bar icon,
// Escape, the window's end or the disappearance of the file leaves it.
// During the count Escape abandons it and the Exit icon ends the program;
// every other press is dropped.
class StatisticsPanel final : public Panel {
public:
    StatisticsPanel();
    ~StatisticsPanel() override;

    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // The count goes on at once after each look at the input; the chart
    // rests until input comes, and looks again and again while the right
    // button holds it.
    int wait(const App& app) const override;
    // Every press is the panel's own: during the count only the Exit icon
    // counts, and on the chart the own icon is dropped and the others go to
    // the tool bar after a short pause.
    PressRoute routePress(MousePosition at) const override;
    // While the file is counted the tool bar shows no hover mark.
    bool marksHover() const override { return !count_; }
    Next leave(App& app, Next next) override;

    // The results of the last run, which stay until the next one. The name
    // (bytes) of the file counted, to notice when it has gone; the bytes
    // really counted, and whether the count ran to the end of the file
    // (Escape or the exit icon stop it early).
    std::string analysedName;
    uint64_t countedBytes = 0;
    bool countComplete = false;
    FileStatistics results;

    // The chart while shown: the table index of the first byte row shown
    // (8..256), the one last drawn (-1: none yet), the bar under the pointer
    // (0..7, or BetweenBars / OutsideChart) and the pointer at the last turn.
    int firstByteRow = 8;
    int drawnFirstByteRow = -1;
    int hoveredBar = OutsideChart;
    MousePosition lastPointer{INT_MIN, INT_MIN};

private:
    struct Count;

    // After the last chunk: the table and the chart, or the notice of a file
    // with nothing to count.
    std::optional<Next> finishCount(App& app);
    void startBrowsing(App& app);
    // One turn of the chart after input: the file check, Escape, the right
    // button, the keys and the bar under the pointer.
    std::optional<Next> turn(App& app, const InputEvent& event);
    void keyStep(App& app, bool keyPending);
    void hoverStep(App& app, bool moved, bool keyPending, bool firstPass);
    void drawByteRows(App& app);
    double barHeightOf(int j) const;

    std::unique_ptr<Count> count_;  // while the file is counted
    bool rightHeld_ = false;
};

}  // namespace vuzad
