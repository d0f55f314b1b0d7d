/*
 * Keeps the window's picture as a Width by Height array of 0xRRGGBB pixels and draws boxes, lines,
 * pixels and text into it under one mutex. A drawing call marks a row in unshown_ and sets dirty_
 * only where a pixel really changes. After unlocking, touched() counts the change and calls the
 * listener. The window side copies pixels out with copyPixels or copyChangedRows, and both reset
 * the unshown span. Text is laid out by the FontLibrary and drawn glyph by glyph, each over an
 * opaque background cell.
 */
#include "ui/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "ui/fonts.h"

namespace vuzad {

// A NaN fails v > -1e7 and so becomes -10000000; in range, nearbyint rounds to nearest under the
// default mode, so 2.5 gives 2.
int roundPixel(double v) {
    // Coordinates far outside the surface are clamped before conversion so
    // that nothing overflows; they are clipped anyway.
    if (!(v > -1e7)) return -10000000;
    if (v > 1e7) return 10000000;
    return static_cast<int>(std::nearbyint(v));
}

// With no FontLibrary, text is measured at 6 pixels per character and 13 rows high, and print
// draws nothing.
Surface::Surface(FontLibrary* fonts) : pixels_(static_cast<size_t>(Width) * Height, palette::Grey.rgb), fonts_(fonts) {}

// The listener runs outside the lock, so it may call back into the surface (copyChangedRows, say)
// without blocking on lock_.
void Surface::touched() {
    // Only a change of pixels counts: redrawing what is already there (the
    // hover mark erased on every polling round, say) costs the window nothing.
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> g(lock_);
        // A call that changed no pixel returns here, so the counter stays put and the listener is
        // not woken.
        if (!dirty_) return;
        dirty_ = false;
        changes_.fetch_add(1, std::memory_order_release);
        listener = listener_;
    }
    if (listener) listener();
}

// The listener is swapped under the same lock touched() reads it with; a call that already took
// the old listener still runs it.
void Surface::setChangeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> g(lock_);
    listener_ = std::move(listener);
}

// Fills [x0, x1) on row y, clipped to the surface, with lock_ held by the caller. It looks for the
// first pixel of another colour and fills from there to x1. Example: row already c on 0..19 except
// pixel 12, fill 0..20 fills 12..19 and marks the row; an all-c span marks nothing.
void Surface::fillSpan(int y, int x0, int x1, Colour c) {
    if (y < 0 || y >= Height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Width);
    if (x0 >= x1) return;
    uint32_t* row = pixels_.data() + static_cast<long>(y) * Width;
    for (int x = x0; x < x1; ++x) {
        if (row[x] != c.rgb) {
            std::fill(row + x, row + x1, c.rgb);
            rowChanged(y);
            return;
        }
    }
}

// Widens the half-open span of rows not yet copied out; caller holds lock_.
void Surface::rowChanged(int y) {
    dirty_ = true;
    unshown_.top = std::min(unshown_.top, y);
    unshown_.bottom = std::max(unshown_.bottom, y + 1);
}

// Writes one pixel and ignores any outside the surface; caller holds lock_.
void Surface::plot(int x, int y, Colour c) {
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    uint32_t& p = pixels_[static_cast<size_t>(y) * Width + x];
    if (p != c.rgb) {
        p = c.rgb;
        rowChanged(y);
    }
}

// Marks every row for copying even when the colour was already there, and puts the text position
// back at the top-left.
void Surface::clear(Colour c) {
    {
        std::lock_guard<std::mutex> g(lock_);
        std::fill(pixels_.begin(), pixels_.end(), c.rgb);
        dirty_ = true;
        unshown_ = {0, Height};
        x_ = 0;
        y_ = 0;
    }
    touched();
}

// Corners are rounded to pixels and may come in either order; the box covers the half-open
// rectangle between them. corner is a percentage of the shorter side, used as each rounded
// corner's diameter. Hollow draws the outline only, Solid fills with fill.colour, and any other
// kind fills with the line colour.
void Surface::box(double fx1, double fy1, double fx2, double fy2, int corner, Colour line, Fill fill) {
    int x1 = roundPixel(fx1), y1 = roundPixel(fy1), x2 = roundPixel(fx2), y2 = roundPixel(fy2);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The box covers x1..x2-1 and y1..y2-1.
    int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0) return;
    corner = std::clamp(corner, 0, 100);
    Colour inside = fill.kind == Fill::Kind::Solid ? fill.colour : line;
    bool filled = fill.kind != Fill::Kind::Hollow;

    // Horizontal inset of each row for rounded corners: an ellipse with the
    // given diameters fitted into each corner.
    double dx = corner * std::min(w, h) / 100.0;
    double dy = dx;
    auto inset = [&](int row) -> int {
        // A corner less than two pixels across is drawn square.
        if (corner == 0 || dx < 2) return 0;
        double ry = dy / 2, rx = dx / 2;
        double fromEdge = std::min(row, h - 1 - row) + 0.5;  // distance of the row's centre from the box edge
        if (fromEdge >= ry) return 0;
        // Row 0 of that example: fromEdge 0.5, t=0.9, span 5*(1-sqrt(0.19)) = 2.82, inset 3; row 4
        // already gets 0.
        double t = (ry - fromEdge) / ry;
        double span = rx * (1 - std::sqrt(std::max(0.0, 1 - t * t)));
        return static_cast<int>(std::floor(span + 0.5));
    };
    {
        std::lock_guard<std::mutex> g(lock_);
        // Clip once: only rows on the surface are visited.
        int firstRow = std::max(0, -y1), lastRow = std::min(h - 1, Height - 1 - y1);
        for (int r = firstRow; r <= lastRow; ++r) {
            int y = y1 + r;
            int in = inset(r);
            int left = x1 + in, right = x2 - 1 - in;  // inclusive span of this row
            if (left > right) continue;
            // The fill comes first, so the outline spans drawn after it stay on top.
            if (filled) fillSpan(y, left, right + 1, inside);
            // The outline: the row's ends, and wherever the row above or below is narrower.
            int inAbove = r > 0 ? inset(r - 1) : -1;
            int inBelow = r < h - 1 ? inset(r + 1) : -1;
            // The first and last rows are drawn entirely in the line colour.
            if (inAbove < 0 || inBelow < 0) {
                fillSpan(y, left, right + 1, line);
                continue;
            }
            // Example: a row with inset 1 beside one with inset 3 gets 2 outline pixels at each
            // end, covering the step between them; straight sides get 1.
            int outer = std::max(inAbove, inBelow);  // the narrower neighbour's inset
            int edge = std::max(outer - in, 1);
            fillSpan(y, left, std::min(left + edge, right + 1), line);
            fillSpan(y, std::max(right + 1 - edge, left), right + 1, line);
        }
    }
    touched();
}

void Surface::setPosition(double x, double y) {
    std::lock_guard<std::mutex> g(lock_);
    x_ = x;
    y_ = y;
}

// Draws from the current position to (fx, fy) and moves the position there, so chained calls draw
// a polyline. Neither path draws the end point itself, so the next segment starts on it without
// drawing it twice.
void Surface::lineTo(double fx, double fy, Colour c) {
    {
        std::lock_guard<std::mutex> g(lock_);
        int x0 = roundPixel(x_), y0 = roundPixel(y_), x1 = roundPixel(fx), y1 = roundPixel(fy);
        x_ = fx;
        y_ = fy;
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        // A horizontal line whose row is off the surface falls to the stepping path, where plot
        // ignores every point.
        if (dy == 0 && y0 >= 0 && y0 < Height) {
            // Horizontal lines are the common case: one clipped span.
            if (sx > 0) fillSpan(y0, x0, x1, c);
            else fillSpan(y0, x1 + 1, x0 + 1, c);
        } else {
            // Integer Bresenham with dy negative: e2 decides whether x, y or both step. Example
            // (0,0) to (3,1): dx=3, dy=-1, err=2; it plots (0,0), (1,0), (2,1) and stops on (3,1).
            int err = dx + dy;
            int steps = std::max(dx, -dy);
            // The cap also bounds the loop for endpoints clamped to ten million.
            if (steps > 4 * (Width + Height) + 4)
                steps = 4 * (Width + Height) + 4;  // beyond that nothing lands on the surface
            while (!(x0 == x1 && y0 == y1) && steps-- > 0) {
                plot(x0, y0, c);
                int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x0 += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y0 += sy;
                }
            }
        }
    }
    touched();
}

void Surface::setPixel(double x, double y, Colour c) {
    {
        std::lock_guard<std::mutex> g(lock_);
        plot(roundPixel(x), roundPixel(y), c);
    }
    touched();
}

int Surface::pixelSizeLocked() const { return FontLibrary::pixelSize(fontPoints_); }

// The width comes from the same cached layout print uses, so what is measured and what is drawn
// agree. The height is ascent plus descent, not the taller ink cell that print paints.
TextSize Surface::textSize(std::string_view utf8) {
    std::lock_guard<std::mutex> g(lock_);
    if (!fonts_) return {static_cast<int>(decodeUtf8(utf8).size()) * 6, 13};
    int px = pixelSizeLocked();
    return {fonts_->line(px, utf8).width, fonts_->lineHeight(px)};
}

// The current position is the top of the line, with the baseline ascent rows below it. Afterwards
// x goes back to 0 and y moves down one line height.
void Surface::print(std::string_view utf8) {
    {
        std::lock_guard<std::mutex> g(lock_);
        int x = roundPixel(x_), y = roundPixel(y_);
        if (fonts_) {
            int px = pixelSizeLocked();
            int height = fonts_->lineHeight(px);
            int ascent = fonts_->ascent(px);
            // The cell reaches as far up and down as any glyph's ink, so that
            // nothing an earlier text drew here survives.
            const int cellTop = y + ascent - fonts_->inkTop(px);
            const int cellBottom = y + ascent + fonts_->inkBottom(px);
            Colour fg = foreground_, bg = background_;
            for (const PlacedGlyph& placed : fonts_->line(px, utf8).glyphs) {
                if (x + placed.cellX >= Width) break;  // clipped at the right edge
                const Glyph& glyph = *placed.glyph;
                // The opaque cell behind the character.
                for (int row = cellTop; row < cellBottom; ++row)
                    fillSpan(row, x + placed.cellX, x + placed.cellX + placed.cellWidth, bg);
                int gx = x + placed.x + glyph.left, gy = y + ascent - placed.rise - glyph.top;
                // c0..c1 and r0..r1 clip the bitmap to the surface, and the rows also to the cell.
                int c0 = std::max(0, -gx), c1 = std::min(glyph.width, Width - gx);
                // Ink stays inside the cell: what a glyph drew beyond it would
                // outlive the next text drawn there.
                int r0 = std::max({0, -gy, cellTop - gy}), r1 = std::min({glyph.height, Height - gy, cellBottom - gy});
                for (int row = r0; row < r1; ++row) {
                    for (int col = c0; col < c1; ++col) {
                        const size_t at = static_cast<size_t>(row) * glyph.width + col;
                        // Zero coverage leaves the pixel alone; other values blend the foreground
                        // over what is there.
                        int a = glyph.coverage[at];
                        if (a == 0) continue;
                        uint32_t& p = pixels_[static_cast<size_t>(gy + row) * Width + gx + col];
                        Colour under(p);
                        // Rounded blend: coverage 128 of white over black gives (255*128 +
                        // 127)/255 = 128.
                        auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
                        uint32_t blended = Colour(mix(fg.red(), under.red()), mix(fg.green(), under.green()),
                                                  mix(fg.blue(), under.blue()))
                                               .rgb;
                        // The glyph's colours are already scaled by coverage, so only the pixel
                        // below is scaled: own + under*(255-a)/255.
                        if (!glyph.colour.empty()) {
                            // A colour glyph (an emoji) brings its own colours, premultiplied.
                            const Colour own(glyph.colour[at] & 0xFFFFFF);
                            auto over = [a](int f, int b) { return f + (b * (255 - a) + 127) / 255; };
                            blended = Colour(over(own.red(), under.red()), over(own.green(), under.green()),
                                             over(own.blue(), under.blue()))
                                          .rgb;
                        }
                        if (p != blended) {
                            p = blended;
                            rowChanged(gy + row);
                        }
                    }
                }
            }
            // The next line starts ascent plus descent lower, not a full ink cell lower.
            y_ = y + height;
        } else {
            // Without fonts only the position moves, by a fixed 13 rows.
            y_ = y + 13;
        }
        x_ = 0;
    }
    touched();
}

// Pen state is guarded by lock_ like the pixels, since the drawing calls read it while holding the
// lock.
void Surface::setForeground(Colour c) {
    std::lock_guard<std::mutex> g(lock_);
    foreground_ = c;
}
void Surface::setBackground(Colour c) {
    std::lock_guard<std::mutex> g(lock_);
    background_ = c;
}
Colour Surface::foreground() const {
    std::lock_guard<std::mutex> g(lock_);
    return foreground_;
}
Colour Surface::background() const {
    std::lock_guard<std::mutex> g(lock_);
    return background_;
}
void Surface::setFont(double points) {
    std::lock_guard<std::mutex> g(lock_);
    fontPoints_ = points;
}
double Surface::font() const {
    std::lock_guard<std::mutex> g(lock_);
    return fontPoints_;
}

// A point outside the surface reads as Colour{}, which is black.
Colour Surface::pixel(int x, int y) const {
    std::lock_guard<std::mutex> g(lock_);
    if (x < 0 || x >= Width || y < 0 || y >= Height) return Colour{};
    return Colour(pixels_[static_cast<size_t>(y) * Width + x]);
}

int Surface::positionX() const {
    std::lock_guard<std::mutex> g(lock_);
    return roundPixel(x_);
}
int Surface::positionY() const {
    std::lock_guard<std::mutex> g(lock_);
    return roundPixel(y_);
}

// The destination must hold Height rows of pitchPixels each, at least Width wide.
void Surface::copyPixels(uint32_t* destination, int pitchPixels) {
    std::lock_guard<std::mutex> g(lock_);
    copyRowsLocked(destination, pitchPixels, {0, Height});
}

// Copies only rows changed since the last copy and returns the span it copied, so the caller can
// present just those rows.
RowSpan Surface::copyChangedRows(uint32_t* destination, int pitchPixels) {
    std::lock_guard<std::mutex> g(lock_);
    const RowSpan rows = unshown_;
    copyRowsLocked(destination, pitchPixels, rows);
    return rows;
}

// Caller holds lock_. Resetting unshown_ here hands each changed row out once, whichever copy call
// takes it.
void Surface::copyRowsLocked(uint32_t* destination, int pitchPixels, RowSpan rows) {
    for (int y = rows.top; y < rows.bottom; ++y)
        std::copy_n(pixels_.begin() + static_cast<long>(y) * Width, Width,
                    destination + static_cast<long>(y) * pitchPixels);
    unshown_ = {};
}

}  // namespace vuzad
