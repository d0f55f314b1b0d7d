/*
 * Looks up the glyph a font's 'cmap' table gives one character: it walks the table's encoding
 * records, keeps only Unicode-platform or platform 3 encoding 10 subtables of format 12, and
 * binary-searches their groups. Every read goes through readBig, which refuses to read past the
 * table and clears a flag instead, so a short table gives 0 rather than a read outside the buffer.
 */
#include "base/font_cmap.h"

namespace vuzad {

namespace {

// Reads `bytes` bytes big endian at `at`; comparing with `size - at` only after `at > size` keeps
// the bound check from wrapping. On failure `ok` is set false and never set back, so callers can
// test it once after several reads.
uint32_t readBig(const uint8_t* table, size_t size, size_t at, int bytes, bool& ok) {
    if (at > size || static_cast<size_t>(bytes) > size - at) {
        ok = false;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | table[at + i];
    return value;
}

}  // namespace

uint32_t glyphInFullRangeCmap(const uint8_t* table, size_t size, char32_t c) {
    bool ok = true;
    const uint32_t subtables = readBig(table, size, 2, 2, ok);
    // Encoding records are 8 bytes each from offset 4: platform, encoding, then the subtable's
    // 32-bit offset.
    for (uint32_t i = 0; ok && i < subtables; ++i) {
        const size_t record = 4 + size_t(i) * 8;
        const uint32_t platform = readBig(table, size, record, 2, ok);
        const uint32_t encoding = readBig(table, size, record + 2, 2, ok);
        const size_t at = readBig(table, size, record + 4, 4, ok);
        // A cut-off record list ends the whole search.
        if (!ok) return 0;
        if (!(platform == 0 || (platform == 3 && encoding == 10))) continue;
        // A separate flag per subtable, so a broken subtable is only skipped and the next record
        // is still tried.
        bool here = true;
        if (readBig(table, size, at, 2, here) != 12 || !here) continue;
        // Groups are 12 bytes each from offset 16: first character, last character, glyph of the
        // first character.
        const uint32_t groups = readBig(table, size, at + 12, 4, here);
        // The groups are sorted by their first character: a binary search.
        uint32_t low = 0, high = here ? groups : 0;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const size_t group = at + 16 + size_t(middle) * 12;
            const uint32_t first = readBig(table, size, group, 4, here);
            const uint32_t last = readBig(table, size, group + 4, 4, here);
            const uint32_t glyph = readBig(table, size, group + 8, 4, here);
            if (!here) break;
            // Inside a group glyphs run on in order: a group 0x1F600..0x1F64F starting at glyph
            // 900 gives 0x1F602 glyph 902.
            if (c < first) high = middle;
            else if (c > last) low = middle + 1;
            else return glyph + (c - first);
        }
    }
    return 0;
}

}  // namespace vuzad
