#pragma once
#include <cstdint>
#include <functional>

namespace vuzad {

// Rows [top, bottom) of a frame; empty when top >= bottom.
struct RowSpan {
    int top = 1 << 30;
    int bottom = 0;
    bool empty() const { return top >= bottom; }
};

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
    virtual void copyPixels(uint32_t* destination, int pitchPixels) = 0;
    // Copies only the rows changed since the last copy, and says which.
    virtual RowSpan copyChangedRows(uint32_t* destination, int pitchPixels) = 0;
};

}  // namespace vuzad
