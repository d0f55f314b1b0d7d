#pragma once
#include <cstdint>
#include <functional>

namespace vuzad {

// What a window shows: a frame of 32-bit pixels (0x00RRGGBB) that its owner
// draws into on another thread. The window only reads it: it learns of
// changes through the listener and the counter and copies the frame out.
class PixelView {
public:
    virtual ~PixelView() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Moves on with every change to the pixels.
    virtual uint64_t changeCount() const = 0;
    // Called after a change, on the drawing thread; nullptr removes it.
    virtual void setChangeListener(std::function<void()> listener) = 0;
    // Copies the whole frame, consistent with itself, pitchPixels apart per row.
    virtual void copyPixels(uint32_t* destination, int pitchPixels) const = 0;
};

}  // namespace vuzad
