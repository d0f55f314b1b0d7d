#pragma once
#include <cstdint>

namespace vuzad {

// How the window shows its frame on a screen of any density: at a whole
// factor, each frame pixel a square of factor x factor screen pixels
// (nearest neighbour), with pointer positions divided back. Every pixel rule
// of the frame holds at every factor; only the window's own size, place and
// pointer arithmetic know of it.

// The factor a screen's density asks for: dots per inch over 96, rounded to
// the nearest whole number (a half rounds up: 144 dpi gives 2); at least 1.
// A density that is unknown (0, negative, not a number) asks for 1.
int factorForDpi(double dpi);

// The factor a Linux desktop asks for: GDK_SCALE when it is set to a whole
// number of at least 1 (its text, or nullptr when unset); otherwise the
// desktop's font density (Xft.dpi, 0 when unknown) as factorForDpi reads it.
int askedFactor(const char* gdkScale, double xftDpi);

// The largest factor up to `asked` at which a frame of frameWidth x
// frameHeight fits a work area of areaWidth x areaHeight; at least 1, even
// where the frame does not fit at all.
int fittingFactor(int asked, int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// A window pixel (also outside the window, negative included) as the frame
// pixel under it: divided by the factor, rounded down.
int toFramePixel(int windowPixel, int factor);
// A frame pixel's first window pixel.
constexpr int toWindowPixel(int framePixel, int factor) { return framePixel * factor; }

// The first pixel of a window of `length` centred on an area that starts at
// `areaStart` and is `areaLength` long, ties to even.
int centredStart(int areaStart, int areaLength, int length);

// Copies frame rows [top, bottom) of a frame `width` pixels wide (rows
// `sourcePitch` pixels apart) into a window picture (rows `targetPitch`
// pixels apart), each pixel as a factor x factor square: frame row y fills
// window rows y * factor up to (y + 1) * factor.
void scaleRows(const uint32_t* source, int sourcePitch, int width, int top, int bottom, int factor, uint32_t* target,
               int targetPitch);

}  // namespace vuzad
