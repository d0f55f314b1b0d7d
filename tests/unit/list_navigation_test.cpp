/*
 * Table-driven checks of how the list-navigation functions turn keys, returning from a folder,
 * finding an entry, restoring a remembered page, pointer drags and clicks into a PagePosition. A
 * PagePosition pairs a 1-based topEntry with a 0-based cursorRow, so the selected entry is
 * topEntry - 1 + cursorRow. Most tests check that this index stays below the entry count. Page
 * height comes from rowsFor, and the cases are written for full pages of 17 rows, so the last full
 * page of 40 entries starts at 40 - 17 + 1 = 24.
 */
#include "engine/list_navigation.h"

#include <gtest/gtest.h>
#include <vector>

#include "engine/file_list.h"

namespace vuzad {
namespace {

// Shorter lists get one row per entry and longer lists are capped at MaxRowsPerPage rows, so 5
// entries give 5 rows.
int rowsFor(int64_t count) { return static_cast<int>(std::min<int64_t>(count, MaxRowsPerPage)); }

// Used only to make failure messages readable.
std::string text(PagePosition p) {
    return "{top " + std::to_string(p.topEntry) + ", row " + std::to_string(p.cursorRow) + "}";
}

// PageDown adds a whole page to topEntry and puts the cursor on the last row, clamped to the last
// full page. From {1,0} in 40 entries it gives top 1 + 17 = 18, and from {18,16} it stops at 24.
// PageUp mirrors this: from {24,16} it gives 24 - 17 = 7 with row 0, then stops at 1.
TEST(ListNavigation, KeysMoveTheCursorAndScrollAtThePageEdges) {
    struct Case {
        int64_t count;
        PagePosition from;
        KeyCode key;
        PagePosition to;
    } cases[] = {
        // Five entries: the whole list is one page.
        {5, {1, 0}, KeyCode::End, {1, 4}},
        {5, {1, 0}, KeyCode::PageDown, {1, 4}},
        {5, {1, 4}, KeyCode::PageUp, {1, 0}},
        {5, {1, 3}, KeyCode::Home, {1, 0}},
        {5, {1, 4}, KeyCode::Down, {1, 4}},
        {5, {1, 0}, KeyCode::Up, {1, 0}},
        // Forty entries: Down on the last row scrolls by one entry.
        {40, {1, 3}, KeyCode::Down, {1, 4}},
        {40, {1, 16}, KeyCode::Down, {2, 16}},
        {40, {5, 0}, KeyCode::Up, {4, 0}},
        {40, {1, 0}, KeyCode::Up, {1, 0}},
        {40, {1, 0}, KeyCode::End, {24, 16}},
        {40, {24, 16}, KeyCode::Down, {24, 16}},
        {40, {1, 0}, KeyCode::PageDown, {18, 16}},
        {40, {18, 16}, KeyCode::PageDown, {24, 16}},
        {40, {24, 16}, KeyCode::PageUp, {7, 0}},
        {40, {7, 0}, KeyCode::PageUp, {1, 0}},
        {40, {18, 5}, KeyCode::Home, {1, 0}},
        // Keys that do not move only keep the position valid.
        {40, {18, 5}, KeyCode::Right, {18, 5}},
        {40, {30, 16}, KeyCode::Insert, {24, 16}},
        // A folder with more entries than a 16-bit index can count.
        {70000, {1, 0}, KeyCode::End, {69984, 16}},
        {70000, {65530, 16}, KeyCode::PageDown, {65547, 16}},
        // An empty list has one valid position.
        {0, {3, 2}, KeyCode::Down, {1, 0}},
        {0, {1, 0}, KeyCode::End, {1, 0}},
    };
    // Each failure prints the start and result positions, so the bad row of the table can be
    // found.
    for (const auto& c : cases) {
        PagePosition got = moveByKey(c.from, c.key, c.count, rowsFor(c.count));
        EXPECT_EQ(got, c.to) << c.count << " entries, key " << int(c.key) << " from " << text(c.from) << " gave "
                             << text(got);
    }
    // End on 70000 entries gives top 69984 and row 16, which is index 69983 + 16 = 69999, the last
    // entry.
    EXPECT_EQ(selectedIndexOf(moveByKey({1, 0}, KeyCode::End, 70000, 17)), 69999);
}

// A sweep rather than chosen cases: for each size and each moving key, every valid start must give
// a row inside the page and an entry that exists.
TEST(ListNavigation, EveryKeyLeavesTheCursorOnAnExistingEntry) {
    for (int64_t count : {1, 2, 16, 17, 18, 40, 1000}) {
        int rows = rowsFor(count);
        for (KeyCode key :
             {KeyCode::Up, KeyCode::Down, KeyCode::Home, KeyCode::End, KeyCode::PageUp, KeyCode::PageDown}) {
            // Large lists step topEntry by count / 50 to keep the sweep short, while lists under
            // 100 entries try every top.
            for (int64_t top = 1; top <= count; top += std::max<int64_t>(1, count / 50)) {
                for (int64_t row = 0; row < rows; ++row) {
                    // Starts whose cursor points past the last entry are not valid inputs, so they
                    // are skipped.
                    if (top - 1 + row >= count) continue;
                    PagePosition p = moveByKey({top, row}, key, count, rows);
                    ASSERT_GE(p.topEntry, 1);
                    ASSERT_GE(p.cursorRow, 0);
                    ASSERT_LT(p.cursorRow, rows);
                    ASSERT_LT(selectedIndexOf(p), count) << count << " " << int(key) << " " << top << " " << row;
                }
            }
        }
    }
}

// The folder just left is placed on a page cut every 17 entries from the start. Index 20 gives top
// 20 / 17 * 17 + 1 = 18 and row 3. When that page would run past the end, the last full page is
// used, so index 36 gives top 24 and row 36 - 23 = 13. An absent or out-of-range index falls back
// to {1,0}.
TEST(ListNavigation, GoingUpPutsTheCursorOnTheFolderJustLeft) {
    struct Case {
        std::optional<int64_t> index;
        int64_t count;
        PagePosition expected;
    } cases[] = {
        {20, 40, {18, 3}},
        {0, 40, {1, 0}},
        {16, 40, {1, 16}},
        {17, 40, {18, 0}},
        {30, 40, {18, 13}},
        {36, 40, {24, 13}},  // past the last full page: the last page instead
        {39, 40, {24, 16}},
        {16, 17, {1, 16}},
        {5, 17, {1, 5}},
        {3, 5, {1, 3}},
        {69990, 70000, {69984, 7}},
        // No entry of that name: the first entry, never a row beyond the page.
        {std::nullopt, 40, {1, 0}},
        {std::nullopt, 5, {1, 0}},
        {std::nullopt, 0, {1, 0}},
        {40, 40, {1, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placeAfterGoingUp(c.index, c.count, rowsFor(c.count)), c.expected)
            << "index " << (c.index ? *c.index : -1) << " of " << c.count;
    }
    // For every index of lists up to 60 entries, the folder must be selected and no page may start
    // after the last full page.
    for (int64_t count = 1; count <= 60; ++count)
        for (int64_t i = 0; i < count; ++i) {
            PagePosition p = placeAfterGoingUp(i, count, rowsFor(count));
            ASSERT_EQ(selectedIndexOf(p), i) << i << " of " << count;
            ASSERT_LE(p.topEntry, std::max<int64_t>(1, count - rowsFor(count) + 1)) << "a full page is shown";
        }
}

// A found entry becomes the top row, so index 5 gives {6,0}. Once index + 1 passes the last full
// page's top, the page stays there and the row takes up the rest: for index 30 of 40 that is top
// 24 and row 30 - 23 = 7.
TEST(ListNavigation, AFoundEntryGoesToRowZeroOrToItsRowOnTheLastPage) {
    struct Case {
        int64_t index;
        int64_t count;
        PagePosition expected;
    } cases[] = {
        {5, 40, {6, 0}}, {23, 40, {24, 0}}, {24, 40, {24, 1}}, {30, 40, {24, 7}}, {39, 40, {24, 16}},
        {0, 40, {1, 0}}, {3, 5, {1, 3}},    {0, 5, {1, 0}},    {16, 17, {1, 16}}, {69999, 70000, {69984, 16}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeFoundEntry(c.index, c.count, rowsFor(c.count)), c.expected) << c.index << " of " << c.count;
}

// A remembered position is kept only when its cursor entry, topEntry - 1 + cursorRow, exists and
// its row is below the page height; otherwise it resets to {1,0}. {24,6} in 30 entries is kept
// even though the last full page would start at 14.
TEST(ListNavigation, ARememberedPositionIsUsedOnlyWhenItFitsTheList) {
    struct Case {
        PagePosition remembered;
        int64_t count;
        PagePosition expected;
    } cases[] = {
        {{18, 3}, 40, {18, 3}},
        {{24, 16}, 40, {24, 16}},
        {{18, 3}, 10, {1, 0}},  // first entry beyond the list
        {{1, 5}, 5, {1, 0}},    // row beyond the short page
        {{1, 4}, 5, {1, 4}},
        {{24, 16}, 30, {1, 0}},  // the page starts in the list but the cursor's entry does not
                                 // exist
        {{24, 6}, 30, {24, 6}},
        {{1, 0}, 0, {1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittingRememberedPosition(c.remembered, c.count, rowsFor(c.count)), c.expected)
            << text(c.remembered) << " in " << c.count;
}

// findCyclic tests entries starting just after start and wrapping to 0, and returns the first
// index the predicate accepts. With marks at 1 and 4, a search starting at 4 wraps round to 1.
TEST(ListNavigation, CyclicSearchWrapsAndTestsEachEntryOnce) {
    std::vector<bool> marks = {false, true, false, false, true, false};
    auto search = [&](int64_t start, bool includeStart, int* calls = nullptr) {
        return findCyclic(static_cast<int64_t>(marks.size()), start, includeStart, [&](int64_t k) {
            if (calls) ++*calls;
            return bool(marks[k]);
        });
    };
    EXPECT_EQ(search(0, false), 1);
    EXPECT_EQ(search(1, false), 4);
    EXPECT_EQ(search(4, false), 1) << "wraps past the end";
    EXPECT_EQ(search(-1, false), 1) << "no valid start: from the first entry";
    EXPECT_EQ(search(99, false), 1);

    marks = {false, false, true, false};
    EXPECT_EQ(search(2, false), std::nullopt) << "the start entry alone does not count as the next";
    EXPECT_EQ(search(2, true), 2) << "unless asked: the only marked entry is found again";

    marks.assign(5, false);
    int calls = 0;
    // With nothing marked and includeStart set, the predicate runs once per entry, five calls
    // here, and then the search stops instead of looping.
    EXPECT_EQ(search(2, true, &calls), std::nullopt);
    EXPECT_EQ(calls, 5) << "one full cycle, then the search ends";
    // An empty list finds nothing, even with a predicate that accepts everything.
    EXPECT_EQ(findCyclic(0, 0, true, [](int64_t) { return true; }), std::nullopt);
}

// Only ASCII letters are folded. '[' and '{' differ in the same bit as 'A' and 'a', yet they do
// not match. A name whose first byte is above 127 matches only that same byte, and an empty name
// matches nothing.
TEST(ListNavigation, InitialsCompareLettersInEitherCaseAndOtherBytesAsTheyAre) {
    struct Case {
        const char* name;
        char typed;
        bool same;
    } cases[] = {
        {"beta", 'b', true},
        {"Beta", 'b', true},
        {"beta", 'B', true},
        {"alpha", 'b', false},
        {"", 'b', false},
        {"_x", '_', true},
        {"[a", '{', false},
        {"1st", '1', true},
        {"\xc3\xa9t\xc3\xa9", 'e', false},
        {"\xc3\xa9t\xc3\xa9", 'C', false},
        {"\xe9t\xe9", '\xe9', true},
    };
    for (const auto& c : cases) EXPECT_EQ(sameInitial(c.name, c.typed), c.same) << c.name << " / " << c.typed;
}

// scrollTopEntry maps the pointer height on the track to a page start. y 90 gives entry 1, and y
// 480 gives the last page start, 1000 - 17 + 1 = 984. Nothing is returned for y outside 90..480 or
// x outside -1..900, when y equals scrollY, or for the 16-entry list shown on 16 rows.
TEST(ListNavigation, RightButtonHeightPicksThePage) {
    struct Case {
        int x, y, scrollY;
        int64_t count;
        int rows;
        std::optional<int64_t> top;
    } cases[] = {
        {400, 90, -1, 1000, 17, 1},
        {400, 285, -1, 1000, 17, 499},
        {400, 480, -1, 1000, 17, 984},  // the last page
        {400, 481, -1, 1000, 17, std::nullopt},
        {400, 89, -1, 1000, 17, std::nullopt},
        {-1, 200, -1, 1000, 17, 282},
        {-2, 200, -1, 1000, 17, std::nullopt},
        {900, 200, -1, 1000, 17, 282},
        {901, 200, -1, 1000, 17, std::nullopt},
        {400, 200, 200, 1000, 17, std::nullopt},  // the pointer has not moved
        {400, 200, -1, 16, 16, std::nullopt},     // a short page does not scroll
        {400, 480, -1, 17, 17, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrollTopEntry(c.x, c.y, c.scrollY, c.count, c.rows), c.top) << c.x << "," << c.y;
    // Across the whole track the page start must never move backwards as y grows, and it must
    // never pass the last page start, 100000 - 16.
    int64_t previous = 1;
    for (int y = 90; y <= 480; ++y) {
        int64_t top = *scrollTopEntry(400, y, -1, 100000, 17);
        ASSERT_GE(top, previous);
        ASSERT_LE(top, 100000 - 16);
        previous = top;
    }
}

// The cases put row 0 at y 86 to 111 and each next row 23 pixels lower with the same height, so
// neighbouring rows overlap by three pixels and the upper row keeps them. Row 2 therefore ends at
// 132 + 25 = 157. A row is hit for x from 25 to 25 + width + 9, so x 84 hits the 50-wide name and
// x 85 misses it.
TEST(ListNavigation, ClicksHitANameBoxAndTheUpperRowWinsTheOverlap) {
    const std::vector<int> widths = {50, 30, 100};
    struct Case {
        int x, y;
        std::optional<int> row;
    } cases[] = {
        {25, 86, 0},
        {84, 100, 0},
        {85, 100, std::nullopt},  // up to 9 pixels right of the name
        {24, 100, std::nullopt},
        {30, 85, std::nullopt},
        {30, 109, 0},
        {30, 111, 0},
        {30, 112, 1},  // rows overlap by three pixels
        {64, 120, 1},
        {65, 120, std::nullopt},
        {30, 157, 2},
        {30, 158, std::nullopt},  // below the last row shown
    };
    for (const auto& c : cases) EXPECT_EQ(rowAtPoint(c.x, c.y, widths), c.row) << c.x << "," << c.y;
}

// PageMemory keeps one firstEntry and one cursorRow per folder depth in two parallel vectors.
// Remembering depth 5000 grows both vectors to 5001 elements, depths in between read back as
// {1,0}, and a negative depth is neither stored nor found.
TEST(ListNavigation, EveryDepthIsRememberedWithoutLimit) {
    PageMemory memory;
    EXPECT_EQ(rememberedPosition(memory, 3), (PagePosition{1, 0})) << "never left: the first entry";
    rememberPosition(memory, 3, {18, 3});
    rememberPosition(memory, 5000, {7, 16});
    rememberPosition(memory, -1, {9, 9});
    EXPECT_EQ(rememberedPosition(memory, 3), (PagePosition{18, 3}));
    EXPECT_EQ(rememberedPosition(memory, 5000), (PagePosition{7, 16}));
    EXPECT_EQ(rememberedPosition(memory, 4999), (PagePosition{1, 0}));
    EXPECT_EQ(rememberedPosition(memory, 5001), (PagePosition{1, 0}));
    EXPECT_EQ(rememberedPosition(memory, -1), (PagePosition{1, 0}));
    EXPECT_EQ(memory.firstEntry.size(), 5001u);
    EXPECT_EQ(memory.cursorRow.size(), 5001u);
}

// indexOfName compares whole names byte for byte, so case matters and newlines or bytes above 127
// need no special handling.
TEST(ListNavigation, NamesAreFoundByTheirExactBytes) {
    FileList files;
    for (const char* name : {"Sub", "sub", "a\nb", "\xff"}) files.entries.push_back(ListEntry{name});
    EXPECT_EQ(indexOfName(files, "sub"), 1);
    EXPECT_EQ(indexOfName(files, "a\nb"), 2);
    EXPECT_EQ(indexOfName(files, "\xff"), 3);
    EXPECT_EQ(indexOfName(files, "SUB"), std::nullopt);
}

}  // namespace
}  // namespace vuzad

namespace vuzad {
namespace {

// followEntry tries to keep the entry on its row by starting the page at index - row + 1, then
// clamps that start between 1 and the last full page. Index 2 on row 5 would start at -2, so the
// page starts at 1 and the row becomes 2. Index 38 on row 3 would start at 36, so the page starts
// at 24 with row 15.
TEST(ListNavigation, FollowingAnEntryKeepsItsRowWhereTheListAllows) {
    struct Case {
        int64_t index, row, count;
        int rows;
        PagePosition expected;
    } cases[] = {
        {20, 3, 40, 17, {18, 3}},   // room on both sides: same row
        {2, 5, 40, 17, {1, 2}},     // near the start: the first page
        {38, 3, 40, 17, {24, 15}},  // near the end: the last full page
        {4, 4, 5, 5, {1, 4}},       // a list shorter than a page
        {0, 0, 1, 1, {1, 0}},
    };
    for (const auto& c : cases) {
        PagePosition p = followEntry(c.index, c.row, c.count, c.rows);
        EXPECT_EQ(p, c.expected) << c.index << " on row " << c.row << " of " << c.count;
        EXPECT_EQ(selectedIndexOf(p), c.index);
    }
}

}  // namespace
}  // namespace vuzad
