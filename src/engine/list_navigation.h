#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace vuzad {

struct FileList;

// The arithmetic of the list page, kept apart from the loop that polls and
// draws so that it can be checked case by case. Entry counts and indices are
// 64-bit: a folder may hold any number of entries, and every one of them can
// be selected.

inline constexpr int MaxRowsPerPage = 17;

// Where the list page stands: the 1-based entry on row 0 and the cursor's row.
struct PagePosition {
    int64_t topEntry = 1;
    int64_t cursorRow = 0;
    bool operator==(const PagePosition&) const = default;
};

// The 0-based index of the entry under the cursor.
inline int64_t selectedIndexOf(PagePosition p) { return p.topEntry - 1 + p.cursorRow; }

// A navigation key: Up, Down, Home, End, Page Up, Page Down; any other key
// only keeps the position valid.
// Up and Down move the cursor and scroll by one entry at the page's edges;
// Page Up puts the cursor on the first row of the page before, Page Down on
// the last row of the page after; End shows the last page with the cursor on
// the last entry. The cursor always stays on an existing entry.
PagePosition moveByKey(PagePosition p, KeyCode key, int64_t count, int rowsPerPage);

// Brings a position back onto the list after the list changed under it (a
// rescan that found fewer entries): the cursor stays on its row where it can.
PagePosition clampPosition(PagePosition p, int64_t count, int rowsPerPage);

// The page that keeps the cursor on an entry that moved to another index (a
// rescan found entries added or removed before it): on the same row where
// the list allows, otherwise as near as it can.
PagePosition followEntry(int64_t index, int64_t cursorRow, int64_t count, int rowsPerPage);

// The page that shows a found entry: the entry on row 0, or, when that would
// run past the end of the list, the last full page with the cursor on it.
PagePosition placeFoundEntry(int64_t index, int64_t count, int rowsPerPage);

// The page after going up one folder, with the cursor on the entry of the
// folder just left. Pages are aligned to the first entry in steps of one
// page; near the end the last full page is shown. Without such an entry (it
// vanished, or the name was not found) the cursor goes to the first entry.
PagePosition placeAfterGoingUp(std::optional<int64_t> index, int64_t count, int rowsPerPage);

// A position remembered for a folder depth, when it still fits the list of
// the folder now opened at that depth; the first entry otherwise.
PagePosition fittingRememberedPosition(PagePosition remembered, int64_t count, int rowsPerPage);

// Searches the entries cyclically, from the one after `start` to the end and
// then from the first; with includeStart the start entry itself is tested
// last. Every entry is tested at most once, so the search always ends.
std::optional<int64_t> findCyclic(int64_t count, int64_t start, bool includeStart,
                                  const std::function<bool(int64_t)>& matches);

// True when a name starts with the typed character, letters in either case.
// Names are bytes: only ASCII letters are folded; other bytes (those of UTF-8
// sequences included) compare as they are.
bool sameInitial(std::string_view name, char typed);

// Holding the right button and moving the pointer down the list area picks a
// page in proportion to the pointer's height (y 90 to 480 spans the whole
// list). Returns the new first entry, or nothing when the pointer is outside
// the band, has not moved since scrollY, or the list fits on a short page.
std::optional<int64_t> scrollTopEntry(int x, int y, int scrollY, int64_t count, int rowsPerPage);

// The row whose name box holds the pointer: x from 25 to 34 + the name's
// width, y from 86 + 23r to 111 + 23r. Neighbouring boxes overlap by three
// pixels and the upper row wins. nameWidths holds the widths of the rows
// shown, from row 0.
std::optional<int> rowAtPoint(int x, int y, std::span<const int> nameWidths);

// The index of the first entry with exactly this name (bytes), if any.
std::optional<int64_t> indexOfName(const FileList& files, std::string_view name);

// The page position remembered per folder depth. The tables grow with the
// depth, so any depth is remembered and nothing is written outside them.
struct PageMemory {
    std::vector<int64_t> firstEntry;  // 0-based first entry of the page
    std::vector<int64_t> cursorRow;
};
void rememberPosition(PageMemory& memory, int depth, PagePosition p);
PagePosition rememberedPosition(const PageMemory& memory, int depth);

}  // namespace vuzad
