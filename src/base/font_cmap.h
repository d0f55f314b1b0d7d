#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzad {

// The glyph a TrueType/OpenType character map ('cmap' table, as read from a
// font file or GDI's GetFontData) gives a character beyond the Basic
// Multilingual Plane: looked up in the table's full-range map (format 12,
// Unicode platform or Windows platform with encoding 10). 0 where the font
// has no glyph for it, the table has no such map, or the table is cut short.
uint32_t glyphInFullRangeCmap(const uint8_t* table, size_t size, char32_t c);

}  // namespace vuzad
