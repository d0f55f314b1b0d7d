#pragma once
#include <array>
#include <cstddef>

#include "platform/window_port.h"

namespace vuzad {

// The tool bar's eleven icons, left to right.
enum class Icon { Lines, Back, Lock, Grid, Statistics, Random, Sheet, Minimize, Help, Trash, Exit };

// A run of pixel columns, both ends included.
struct Columns {
    int first;
    int last;
    constexpr bool contains(int x) const { return x >= first && x <= last; }
    constexpr int middle() const { return (first + last) / 2; }
};

// Where one icon answers the pointer. A press in `click` starts the icon's
// function; the hover mark is drawn for a pointer in `hover` and runs along
// `underline`. The three differ by a pixel or two at some icons, and
// neighbouring ranges overlap there; they are kept as they have always been.
struct IconPlace {
    Icon icon;
    Columns click;
    Columns hover;
    Columns underline;
};

// The one table of the icons' places: drawing, hit tests and tests all read it.
inline constexpr std::array<IconPlace, 11> IconPlaces = {{
    {Icon::Lines, {30, 68}, {29, 68}, {29, 68}},
    {Icon::Back, {69, 110}, {69, 110}, {69, 110}},
    {Icon::Lock, {111, 151}, {111, 151}, {111, 151}},
    {Icon::Grid, {152, 199}, {152, 199}, {152, 199}},
    {Icon::Statistics, {200, 242}, {200, 242}, {200, 243}},
    {Icon::Random, {243, 288}, {243, 288}, {243, 288}},
    {Icon::Sheet, {289, 334}, {289, 334}, {289, 332}},
    {Icon::Minimize, {335, 376}, {335, 376}, {335, 377}},
    {Icon::Help, {377, 419}, {377, 419}, {377, 419}},
    {Icon::Trash, {418, 458}, {420, 458}, {418, 456}},
    {Icon::Exit, {459, 494}, {457, 497}, {457, 497}},
}};

constexpr const IconPlace& placeOf(Icon icon) { return IconPlaces[static_cast<size_t>(icon)]; }

// The height in which a press counts as a press on the bar.
inline constexpr int BarBandHeight = 66;
constexpr bool inBarBand(int y) { return y >= 0 && y < BarBandHeight; }
// The hover mark is only looked for up to this y.
inline constexpr int HoverBandLastY = 62;
// Presses left of the first icon clean the window down.
inline constexpr int BarLeftMargin = placeOf(Icon::Lines).click.first;
// The underline of the hover mark, and the part of that row it may cover.
inline constexpr int UnderlineY = 52;
inline constexpr int UnderlineRowEnd = 500;

// The bar's right end, beyond the exit icon, drags the window.
inline constexpr DragArea WindowDragArea{placeOf(Icon::Exit).click.last + 1, 60};

}  // namespace vuzad
