#pragma once

namespace vuzad {

// The window's fixed layout: the text line height, the two status lines at
// the bottom and the content area between the tool bar and them.
inline constexpr int LineHeight = 23;
inline constexpr int BarOffset = -26;
inline constexpr int StatusLine1Y = 540 - 3 * LineHeight + 21;  // 492
inline constexpr int StatusLine2Y = 540 - 2 * LineHeight + 17;  // 511
inline constexpr int ContentBottom = 540 - 2 * LineHeight;      // 494
inline constexpr int StatusX = 25;

}  // namespace vuzad
