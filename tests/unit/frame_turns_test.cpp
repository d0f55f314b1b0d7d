#include "platform/frame_turns.h"

#include <gtest/gtest.h>

namespace vuzad {
namespace {

// A view whose change counter the test moves by hand.
class CountedView final : public PixelView {
public:
    uint64_t changes = 0;
    int width() const override { return 1; }
    int height() const override { return 1; }
    uint64_t changeCount() const override { return changes; }
    void setChangeListener(std::function<void()>) override {}
    void copyPixels(uint32_t*, int) override {}
    RowSpan copyChangedRows(uint32_t*, int) override { return {}; }
};

TEST(FrameTurns, AWaitingFrameTakesLaterChangesWithoutWakeUps) {
    FrameTurns turns;
    CountedView view;
    uint64_t presented = 0;

    // At rest, the first change wakes the window.
    EXPECT_FALSE(turns.frameWaits(view, presented, true));
    EXPECT_TRUE(turns.changeNeedsWake());

    // Once the window waits for that frame's turn, further changes ride
    // along with it.
    view.changes = 1;
    EXPECT_TRUE(turns.frameWaits(view, presented, true));
    view.changes = 2;
    EXPECT_FALSE(turns.changeNeedsWake());

    // Shown: the next change wakes the window again.
    presented = 2;
    EXPECT_FALSE(turns.frameWaits(view, presented, true));
    EXPECT_TRUE(turns.changeNeedsWake());

    // A closed window shows nothing, so no frame waits and every change
    // wakes the loop, which then sees that it may end.
    view.changes = 3;
    EXPECT_FALSE(turns.frameWaits(view, presented, false));
    EXPECT_TRUE(turns.changeNeedsWake());
}

}  // namespace
}  // namespace vuzad
