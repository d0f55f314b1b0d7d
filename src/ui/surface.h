#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/pixel_view.h"
#include "ui/colour.h"

namespace vuzad {

class FontLibrary;

// What a box is filled with.
struct Fill {
    enum class Kind { Solid, LineColour, Hollow };
    Kind kind = Kind::Hollow;
    Colour colour;
    static Fill solid(Colour c) { return {Kind::Solid, c}; }
    static Fill lineColour() { return {Kind::LineColour, {}}; }
    static Fill hollow() { return {Kind::Hollow, {}}; }
};

struct TextSize {
    int width = 0;
    int height = 0;
};

// The program's one drawing surface: 900 x 540 pixels with a current
// position, colours and font. Coordinates are rounded to the nearest pixel,
// ties to even. Every primitive clips once and then loops over a safe range.
// Each operation takes the drawing lock, so the window thread can copy the
// pixels out at any time.
class Surface final : public PixelView {
public:
    static constexpr int Width = 900;
    static constexpr int Height = 540;

    explicit Surface(FontLibrary* fonts = nullptr);

    void clear(Colour c);
    // Corners are sorted first; the right and bottom edges are left out.
    // corner 0 is square, 1..100 rounds with an ellipse of that percentage of
    // the smaller side.
    void box(double x1, double y1, double x2, double y2, int corner, Colour line, Fill fill);
    void setPosition(double x, double y);
    // A line from the current position; the end pixel is not drawn.
    void lineTo(double x, double y, Colour c);
    // setPosition at the first point, then lineTo the second.
    void line(double x1, double y1, double x2, double y2, Colour c) {
        setPosition(x1, y1);
        lineTo(x2, y2, c);
    }
    void setPixel(double x, double y, Colour c);
    // Opaque text at the current position, then the position moves to the
    // start of the next text line.
    void print(std::string_view utf8);
    TextSize textSize(std::string_view utf8);

    void setForeground(Colour c);
    void setBackground(Colour c);
    Colour foreground() const;
    Colour background() const;
    // Fonts are point sizes of the one family; this returns the size to pass to setFont.
    double newFont(double points) { return points; }
    void setFont(double points);
    double font() const;

    Colour pixel(int x, int y) const;
    int positionX() const;
    int positionY() const;

    int width() const override { return Width; }
    int height() const override { return Height; }
    // Incremented by every drawing operation.
    uint64_t changeCount() const override { return changes_.load(std::memory_order_acquire); }
    // Called after every drawing operation (outside the lock), so a window can wake up.
    void setChangeListener(std::function<void()> listener) override;
    // Copies the pixels out under the drawing lock.
    void copyPixels(uint32_t* destination, int pitchPixels) override;
    // Copies out only the rows changed since the last copy, and says which:
    // a window that already shows the rest then copies and shows a strip
    // (a progress picture's few rows) instead of the whole frame.
    RowSpan copyChangedRows(uint32_t* destination, int pitchPixels) override;

private:
    void touched();
    void fillSpan(int y, int x0, int x1, Colour c);  // [x0, x1), clipped
    void plot(int x, int y, Colour c);
    void rowChanged(int y);
    void copyRowsLocked(uint32_t* destination, int pitchPixels, RowSpan rows);
    int pixelSizeLocked() const;

    mutable std::mutex lock_;
    std::vector<uint32_t> pixels_;
    FontLibrary* fonts_;
    double x_ = 0, y_ = 0;
    Colour foreground_ = palette::Black;
    Colour background_ = palette::Grey;
    double fontPoints_ = 12;
    bool dirty_ = false;  // pixels changed since the last touched()
    RowSpan unshown_;     // rows changed since the last copy
    std::atomic<uint64_t> changes_{0};
    std::function<void()> listener_;
};

// Rounds a coordinate to the nearest integer, ties to even.
int roundPixel(double v);

}  // namespace vuzad
