#pragma once
#include <atomic>
#include <cstdint>

#include "platform/pixel_view.h"

namespace vuzad {

// When a window's main thread must wake to show the frame. A change after a
// quiet spell wakes it at once. While a frame already waits for its turn (a
// window shows at most one frame per few milliseconds) the main thread wakes
// for it anyway and shows every change made until then, so further changes
// need no wake-up each: each chunk of a long count draws a little more of
// the progress line, and a wake-up per chunk would only take a processor
// from the work. A panel that has finished drawing asks for its frame at
// once rather than at its turn.
class FrameTurns {
public:
    // On the drawing thread, after a change: whether to wake the main thread.
    bool changeNeedsWake() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return !frameWaits_.load(std::memory_order_relaxed);
    }
    // On the main thread, before it waits: whether a frame waits to be shown
    // (the view changed since the frame last presented, and the window is
    // still there). The mark is cleared before the change counter is read,
    // so that a change made after the reading wakes the main thread.
    bool frameWaits(const PixelView& view, uint64_t presented, bool windowThere) {
        frameWaits_.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const bool waits = windowThere && view.changeCount() != presented;
        frameWaits_.store(waits);
        return waits;
    }

    void askForFrameNow() { frameNow_.store(true); }
    // On the main thread: whether a frame was asked for at once since the
    // last look.
    bool frameAskedNow() { return frameNow_.exchange(false); }

private:
    std::atomic<bool> frameWaits_{false};
    std::atomic<bool> frameNow_{false};
};

}  // namespace vuzad
