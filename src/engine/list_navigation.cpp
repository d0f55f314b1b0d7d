/*
 * Position arithmetic for a paged file list. Each function takes the entry count and rows per page
 * and returns a PagePosition. That is a 1-based top entry plus a cursor row, so the cursor's
 * 0-based index is topEntry - 1 + cursorRow. An empty list or a page with no rows yields the
 * default first-entry position. Otherwise the top and row are clamped, and the page slides back so
 * the cursor lands on an existing entry. PageMemory stores positions 0-based per folder depth.
 */
#include "engine/list_navigation.h"

#include <algorithm>

#include "base/screen_layout.h"
#include "engine/file_list.h"

namespace vuzad {

// Page Up and Page Down move the top by a page and the row by one less, so the cursor lands on the
// opposite edge. Example with 17 rows, 100 entries, top 1, row 0: Page Down gives top 18, row 16,
// which is index 33.
PagePosition moveByKey(PagePosition p, KeyCode key, int64_t count, int rowsPerPage) {
    if (count <= 0 || rowsPerPage <= 0) return {};
    const int64_t rows = rowsPerPage;
    int64_t top = p.topEntry;
    int64_t row = p.cursorRow;
    switch (key) {
    case KeyCode::Up:
        if (row == 0) top -= 1;
        break;
    case KeyCode::Down:
        if (row == rows - 1) top += 1;
        break;
    case KeyCode::Home:
        top = 1;
        row = 0;
        break;
    case KeyCode::End:
        top = count;
        row = rows - 1;
        break;
    case KeyCode::PageUp:
        top -= rows;
        row -= rows - 1;
        break;
    case KeyCode::PageDown:
        top += rows;
        row += rows - 1;
        break;
    default: break;
    }
    // The top is clamped before Up and Down shift the row. So at top 1, row 0, Up leaves the
    // cursor on the first entry.
    top = std::max<int64_t>(std::min(top, count), 1);
    if (key == KeyCode::Down) row += 1;
    if (key == KeyCode::Up) row -= 1;
    row = std::max<int64_t>(std::min(row, rows - 1), 0);
    // The cursor's entry must exist: near the end the page slides back.
    if (row + top > count) top = count - row;
    return {top, row};
}

PagePosition clampPosition(PagePosition p, int64_t count, int rowsPerPage) {
    if (count <= 0 || rowsPerPage <= 0) return {};
    int64_t row = std::clamp<int64_t>(p.cursorRow, 0, rowsPerPage - 1);
    int64_t top = std::clamp<int64_t>(p.topEntry, 1, count);
    if (row + top > count) top = count - row;
    return {top, row};
}

PagePosition followEntry(int64_t index, int64_t cursorRow, int64_t count, int rowsPerPage) {
    if (count <= 0 || rowsPerPage <= 0) return {};
    index = std::clamp<int64_t>(index, 0, count - 1);
    const int64_t lastTop = std::max<int64_t>(1, count - rowsPerPage + 1);
    const int64_t row = std::clamp<int64_t>(cursorRow, 0, rowsPerPage - 1);
    // Example with 100 entries, 17 rows, cursor row 5: index 50 gives top 46, row 5. Index 98
    // would need top 94, which is past lastTop 84, so the row becomes 14.
    const int64_t top = std::clamp<int64_t>(index - row + 1, 1, lastTop);
    return {top, index - (top - 1)};
}

PagePosition placeFoundEntry(int64_t index, int64_t count, int rowsPerPage) {
    if (count <= 0 || rowsPerPage <= 0) return {};
    index = std::clamp<int64_t>(index, 0, count - 1);
    const int64_t lastTop = std::max<int64_t>(1, count - rowsPerPage + 1);
    // Example with 100 entries, 17 rows: index 90 is past lastTop 84, so the page starts at 84
    // with the cursor on row 7.
    if (index + 1 <= lastTop) return {index + 1, 0};
    // The cursor goes to the found entry's own row on the last page, wherever
    // the cursor stood before.
    return {lastTop, index + 1 - lastTop};
}

PagePosition placeAfterGoingUp(std::optional<int64_t> index, int64_t count, int rowsPerPage) {
    if (count <= 0 || rowsPerPage <= 0 || !index || *index <= 0 || *index >= count) return {};
    const int64_t i = *index;
    const int64_t rows = rowsPerPage;
    if (count <= rows) return {1, i};
    PagePosition p{i - i % rows + 1, i % rows};
    // Example with 17 rows, 40 entries, index 38: the aligned top 35 exceeds 40 - 17, so the page
    // starts at 24 with the cursor on row 15.
    if (count - rows < p.topEntry) p = {count - rows + 1, i - (count - rows)};
    return p;
}

PagePosition fittingRememberedPosition(PagePosition remembered, int64_t count, int rowsPerPage) {
    const bool fits = count > 0 && remembered.topEntry >= 1 && remembered.topEntry <= count &&
                      remembered.cursorRow >= 0 && remembered.cursorRow <= rowsPerPage - 1 &&
                      selectedIndexOf(remembered) < count;
    return fits ? remembered : PagePosition{};
}

std::optional<int64_t> findCyclic(int64_t count, int64_t start, bool includeStart,
                                  const std::function<bool(int64_t)>& matches) {
    if (count <= 0) return std::nullopt;
    if (start < 0 || start >= count) {
        // No valid start: search the whole list from the first entry.
        start = count - 1;
        includeStart = true;
    }
    // Example with 5 entries, start 3: the loop tests 4, 0, 1, 2, then 3 only with includeStart.
    // With one entry the loop is empty.
    for (int64_t step = 1; step < count; ++step) {
        int64_t k = (start + step) % count;
        if (matches(k)) return k;
    }
    if (includeStart && matches(start)) return start;
    return std::nullopt;
}

bool sameInitial(std::string_view name, char typed) {
    if (name.empty()) return false;
    auto fold = [](unsigned char c) -> unsigned char { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
    return fold(static_cast<unsigned char>(name[0])) == fold(static_cast<unsigned char>(typed));
}

std::optional<int64_t> scrollTopEntry(int x, int y, int scrollY, int64_t count, int rowsPerPage) {
    if (rowsPerPage != MaxRowsPerPage || y == scrollY) return std::nullopt;
    if (x < -1 || x > 900 || y < 90 || y >= 481) return std::nullopt;
    // FIX((y - 90) / 391 * count) in whole numbers, so that no rounding of a
    // fraction moves a boundary.
    int64_t top = 1 + (int64_t(y) - 90) * count / 391;
    return std::min(top, count - MaxRowsPerPage + 1);
}

std::optional<int> rowAtPoint(int x, int y, std::span<const int> nameWidths) {
    // Rows are tried from 0 and the first hit is returned, which is how the upper of two
    // overlapping boxes wins.
    for (size_t r = 0; r < nameWidths.size(); ++r) {
        int top = 86 + LineHeight * static_cast<int>(r);
        if (x >= 25 && x <= 34 + nameWidths[r] && y >= top && y <= top + 25) return static_cast<int>(r);
    }
    return std::nullopt;
}

std::optional<int64_t> indexOfName(const FileList& files, std::string_view name) {
    for (int64_t i = 0; i < files.count(); ++i)
        if (files.entries[i].name == name) return i;
    return std::nullopt;
}

void rememberPosition(PageMemory& memory, int depth, PagePosition p) {
    if (depth < 0) return;
    const size_t needed = static_cast<size_t>(depth) + 1;
    // Skipped depths are filled with zeros, which read back as the first entry.
    if (memory.firstEntry.size() < needed) memory.firstEntry.resize(needed, 0);
    if (memory.cursorRow.size() < needed) memory.cursorRow.resize(needed, 0);
    memory.firstEntry[depth] = p.topEntry - 1;
    memory.cursorRow[depth] = p.cursorRow;
}

PagePosition rememberedPosition(const PageMemory& memory, int depth) {
    if (depth < 0) return {};
    const size_t d = static_cast<size_t>(depth);
    if (d >= memory.firstEntry.size() || d >= memory.cursorRow.size()) return {};
    return {memory.firstEntry[d] + 1, memory.cursorRow[d]};
}

}  // namespace vuzad
