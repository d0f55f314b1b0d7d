/*
 * Drives the file list view through scripted key presses, clicks and pointer moves inside a
 * Scenario, then checks what the view shows through the Seen snapshot that look takes. Each test
 * creates files under s.folder, opens the list with showList and queues steps on s.script(). Only
 * the s.run() call plays them, so each then() callback runs at its place in the script and not
 * when it is queued. Assertions read both the program's state (shell and files) and pixels of the
 * drawn surface. Several tests change the folder on disk partway through and wait for the view to
 * catch up. The last test fills the list in memory and calls the navigation functions directly.
 */
#include "features/browse/list_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include "base/file_time.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/list_navigation.h"
#include "features/browse/shell_commands.h"
#include "platform/files.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

namespace fs = std::filesystem;
using testing::iconPoint;
using testing::Scenario;
using testing::trimmed;

// Short names for the navigation keys, so that scripts read as key sequences.
constexpr Key Up = UpKey, Down = DownKey, Home = HomeKey, End = EndKey;
constexpr Key PageUp = PageUpKey, PageDown = PageDownKey, Left = LeftKey, Right = RightKey;

// What the list view shows at one moment of a script.
struct Seen {
    // Entry number of the first row shown. It counts from 1, so the selected index is top - 1 +
    // row: top 2 and row 16 give index 17.
    int64_t top = 0;
    // Cursor row within the page, from 0 to 16 on a full page of 17 rows.
    int64_t row = 0;
    // These -1 defaults survive only in a Seen that look never filled, for example one whose
    // then() step did not run, because look overwrites both fields.
    int64_t selected = -1;
    int64_t selectedSize = -1;
    std::string name;
    std::vector<int> bars;  // rows whose selection bar is drawn
    // Folder depth as the shell counts it; tests compare it with depthOf of the scenario folder.
    int depth = 0;
    std::string folder;
};

// Copies the view's position, selection and folder from the app, then samples one pixel per row at
// x 20, y 97 + 23 * r for the 17 rows. A Silver pixel counts as that row's selection bar; row 2,
// for instance, is sampled at y 143.
Seen look(Scenario& s) {
    Seen seen;
    const App& app = *s.app;
    seen.top = app.shell.topEntry;
    seen.row = app.shell.cursorRow;
    seen.selected = app.files.selectedIndex;
    seen.selectedSize = app.files.selectedSize;
    // name stays empty when selected() returns no entry.
    if (const ListEntry* e = app.files.selected()) seen.name = e->name;
    for (int r = 0; r < 17; ++r)
        if (s.pixel(20, 97 + 23 * r) == palette::Silver) seen.bars.push_back(r);
    seen.depth = app.shell.folderDepth;
    seen.folder = app.shell.currentFolder;
    return seen;
}

// The Lines icon of the tool bar opens the list view.
void showList(Scenario& s) { s.script().click(iconPoint(Icon::Lines)).wait(60); }

// Indices of the program's list whose entries satisfy a condition; the order
// is the system's, never assumed.
template <typename F>
std::vector<int64_t> indicesWhere(const Scenario& s, F matches) {
    std::vector<int64_t> out;
    for (int64_t i = 0; i < s.app->files.count(); ++i)
        if (matches(s.app->files.entries[i])) out.push_back(i);
    return out;
}

// Rewrites the creation time of the named file through an exclusive open. The Grid icon test
// expects each file passed here to be counted as encrypted. The ASSERT_ macros in a void helper
// return only from the helper, so the calling test keeps running after such a failure.
void markEncrypted(const std::string& name) {
    OpenStatus status;
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened) << name;
    ASSERT_TRUE(file.writeCreationTime(fileTimeOfUtcMidnight(1850, 1, 1))) << name;
}

// Left-pads i with zeros to digits places: numbered("f", 7) is "f07" and numbered("f", 12, 4) is
// "f0012". A longer number such as numbered("f", 123) gets no padding, because min clamps the pad
// count to zero.
std::string numbered(const std::string& prefix, int i, int digits = 2) {
    std::string n = std::to_string(i);
    return prefix + std::string(digits - std::min<int>(digits, static_cast<int>(n.size())), '0') + n;
}

// Five entries fit on one page, so top stays at 1 and only the cursor row moves: End to 4, PageUp
// to 0, PageDown to 4, Up to 3, Home to 0.
TEST(ListView, KeysOnAShortListKeepTheCursorOnTheListAndMoveTheBar) {
    Scenario s;
    for (int i = 0; i < 5; ++i) s.folder.makeFile(numbered("file", i), 100 + i);
    std::vector<Seen> seen;
    // Each record step snapshots the view at its point in the script once run() plays it.
    auto record = [&] { seen.push_back(look(s)); };
    showList(s);
    s.script().then(record).key(End).then(record).key(PageUp).then(record).key(PageDown).then(record);
    s.script().key(Up).then(record).key(Home).then(record).key(EscapeKey).wait(60).close();
    s.run();

    const int64_t rows[] = {0, 4, 0, 4, 3, 0};
    ASSERT_EQ(seen.size(), 6u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].top, 1) << i;
        EXPECT_EQ(seen[i].row, rows[i]) << i;
        EXPECT_EQ(seen[i].selected, rows[i]) << "the selection follows the cursor, step " << i;
        // Sizes were set to 100 plus the file's number, and substr(4) drops the "file" prefix, so
        // "file03" must report 103.
        EXPECT_EQ(seen[i].selectedSize, 100 + std::stoi(seen[i].name.substr(4))) << i;
        EXPECT_EQ(seen[i].bars, std::vector<int>{static_cast<int>(rows[i])})
            << "one bar, on the cursor's row, step " << i;
    }
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad") << "Escape cleans the window";
}

// A Blue pixel written straight onto the surface at (850, 300) survives only if the view does not
// repaint the whole page. markKept therefore tells an update of the bars alone apart from a full
// redraw.
TEST(ListView, APageIsRedrawnInFullOnlyWhenItChanges) {
    Scenario s;
    // Forty entries are more than one 17-row page, so the view can scroll.
    for (int i = 0; i < 40; ++i) s.folder.makeFile(numbered("n", i), 10);
    std::vector<Seen> seen;
    std::vector<bool> markKept;
    auto mark = [&] { s.surface.setPixel(850, 300, palette::Blue); };
    auto check = [&] {
        seen.push_back(look(s));
        markKept.push_back(s.pixel(850, 300) == palette::Blue);
    };
    showList(s);
    // The mark is set before the Downs, so markKept[0] covers all three moves.
    s.script().then(mark).key(Down).key(Down).key(Down).then(check);  // within the page
    s.script().click(iconPoint(Icon::Lines)).wait(60).then(check);    // the Lines icon again: dropped
    // Three Downs plus these thirteen leave the cursor on row 16, the last row of the page.
    for (int i = 0; i < 13; ++i) s.script().key(Down, 30);
    s.script().then(check).key(Down).then(check);  // row 16, then the page scrolls
    // The mark is set again before Up, so that markKept[4] judges only the Up step.
    s.script().then(mark).key(Up).then(check).key(End).then(check).close();
    s.run();

    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].row, 3);
    EXPECT_TRUE(markKept[0]) << "moving within the page redraws only the bars";
    EXPECT_TRUE(markKept[1]) << "a click on the Lines icon is dropped while the list is shown";
    EXPECT_EQ(seen[2].top, 1);
    EXPECT_EQ(seen[2].row, 16);
    EXPECT_EQ(seen[3].top, 2) << "Down on the last row scrolls by one entry";
    EXPECT_EQ(seen[3].row, 16);
    EXPECT_EQ(seen[3].selected, 17);
    EXPECT_FALSE(markKept[3]) << "a scrolled page is redrawn";
    EXPECT_EQ(seen[4].row, 15);
    EXPECT_TRUE(markKept[4]);
    EXPECT_EQ(seen[5].top, 24) << "End shows entries 24 to 40";
    EXPECT_EQ(seen[5].row, 16);
    EXPECT_EQ(seen[5].selected, 39);
    EXPECT_FALSE(markKept[5]);
    EXPECT_EQ(seen[5].bars, std::vector<int>{16});
}

TEST(ListView, GoingUpIntoFortyFoldersPutsTheCursorOnTheFolderLeft) {
    // Runs once for each key that goes up a folder, Backspace and Left, each time in a fresh
    // Scenario.
    for (const Key upKey : {BackspaceKey, Left}) {
        Scenario s;
        for (int i = 0; i < 40; ++i) {
            s.folder.makeFolder(numbered("d", i));
            // Each folder holds one file, so Enter has an entry to show inside it.
            s.folder.makeFile(numbered("d", i) + "/x", 1);
        }
        Seen before, inside, after;
        showList(s);
        for (int i = 0; i < 20; ++i) s.script().key(Down, 30);
        // Twenty Downs from index 0 put the cursor on index 20, folder d20, before Enter opens it.
        s.script().then([&] { before = look(s); }).key(EnterKey).then([&] { inside = look(s); });
        s.script().key(upKey).then([&] { after = look(s); }).close();
        s.run();

        EXPECT_EQ(before.selected, 20);
        EXPECT_EQ(inside.depth, before.depth + 1);
        EXPECT_EQ(inside.folder, s.folder.path() + "/" + before.name);
        EXPECT_EQ(after.folder, s.folder.path());
        EXPECT_EQ(after.depth, before.depth);
        // On return, the folder that was left (index 20) appears on row 3 of a page that starts at
        // entry 18: 18 - 1 + 3 = 20.
        EXPECT_EQ(after.top, 18);
        EXPECT_EQ(after.row, 3);
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(trimmed(s.statusLine(1)), "40 folders");
    }
}

// Alpha and beta hold 30 files each, so End gives top 14 (30 - 17 + 1) and two Ups leave row 14.
// Gamma holds only five files.
TEST(ListView, OpeningASiblingRestoresThePositionHeldAtThatDepthWhenItFits) {
    Scenario s;
    for (const char* folder : {"alpha", "beta"}) {
        s.folder.makeFolder(folder);
        for (int i = 0; i < 30; ++i) s.folder.makeFile(std::string(folder) + "/" + numbered("f", i), 5);
    }
    s.folder.makeFolder("gamma");
    for (int i = 0; i < 5; ++i) s.folder.makeFile("gamma/" + numbered("g", i), 5);
    Seen inAlpha, inBeta, inGamma;
    showList(s);
    // Typing an initial selects the matching folder, and Enter then opens it.
    s.script().keys("a").key(EnterKey).key(End).key(Up).key(Up).then([&] { inAlpha = look(s); });
    s.script().key(BackspaceKey).keys("b").key(EnterKey).then([&] { inBeta = look(s); });
    s.script().key(BackspaceKey).keys("g").key(EnterKey).then([&] { inGamma = look(s); }).close();
    s.run();

    EXPECT_EQ(lastNameOf(inAlpha.folder), "alpha");
    EXPECT_EQ(inAlpha.top, 14);
    EXPECT_EQ(inAlpha.row, 14);
    EXPECT_EQ(lastNameOf(inBeta.folder), "beta");
    EXPECT_EQ(inBeta.top, 14) << "the sibling opens where the first folder was left";
    EXPECT_EQ(inBeta.row, 14);
    EXPECT_EQ(lastNameOf(inGamma.folder), "gamma");
    EXPECT_EQ(inGamma.top, 1) << "a position that does not fit five entries is not used";
    EXPECT_EQ(inGamma.row, 0);
}

TEST(ListView, TypingAnInitialFindsTheNextEntryInEitherCase) {
    Scenario s;
    for (const char* name : {"apple", "banana", "Berry", "blue", "cherry", "plum", "pear"}) s.folder.makeFile(name, 3);
    std::vector<std::string> names;
    auto record = [&] { names.push_back(look(s).name); };
    showList(s);
    // Four presses over three b entries: the first three visit each entry once and the fourth
    // wraps to the first.
    s.script().keys("b").then(record).keys("B").then(record).keys("b").then(record).keys("B").then(record);
    s.script().keys("z").then(record);
    // A capital typed after a navigation key is a letter like any other,
    // even the one that names the key (Down is "P").
    s.script().key(Down).then(record).keys("P").then(record).close();
    s.run();

    ASSERT_EQ(names.size(), 7u);
    // The names are compared as a set, because the listing order of the b entries is the system's.
    std::set<std::string> bs(names.begin(), names.begin() + 3);
    EXPECT_EQ(bs, (std::set<std::string>{"banana", "Berry", "blue"})) << "each b in turn, whatever the case typed";
    EXPECT_EQ(names[3], names[0]) << "and round again";
    EXPECT_EQ(names[4], names[3]) << "no entry starts with z: nothing moves";
    EXPECT_NE(names[6], names[5]);
    EXPECT_EQ(names[6][0], 'p');
}

TEST(ListView, TypeAheadOnALongListStepsThroughTheMatchesInListOrder) {
    Scenario s;
    for (int i = 0; i < 35; ++i) s.folder.makeFile(numbered("x", i), 2);
    for (int i = 0; i < 5; ++i) s.folder.makeFile(numbered("k", i), 2);
    std::vector<Seen> seen;
    std::vector<int64_t> ks;
    showList(s);
    // The k entries are found in the program's own list after it is shown, because their positions
    // follow the listing order.
    s.script().then([&] { ks = indicesWhere(s, [](const ListEntry& e) { return e.name[0] == 'k'; }); });
    for (int i = 0; i < 6; ++i) s.script().keys("k").then([&] { seen.push_back(look(s)); });
    s.script().close();
    s.run();

    ASSERT_EQ(ks.size(), 5u);
    ASSERT_EQ(seen.size(), 6u);
    // The first k after the first entry, then the others in list order, wrapping.
    size_t start = ks[0] == 0 ? 1 : 0;
    // start skips the first k when it sits at index 0, since the cursor already rests there and
    // the first press moves on to the next match. Six presses over five matches wrap once.
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].selected, ks[(start + i) % ks.size()]) << "press " << i;
        // Forty entries give a last full page that starts at 24 (40 - 17 + 1); a larger top would
        // show a part page.
        EXPECT_LE(seen[i].top, 24) << "a full page is shown";
        EXPECT_EQ(seen[i].selected, seen[i].top - 1 + seen[i].row);
    }
}

// There are two scenarios: two folders among three files, and files alone.
TEST(ListView, LessThanStepsToTheNextFolderAndNothingMovesWithoutOne) {
    {
        Scenario s;
        for (const char* name : {"a", "b", "c"}) s.folder.makeFile(name, 1);
        for (const char* name : {"dir1", "dir2"}) {
            s.folder.makeFolder(name);
            s.folder.makeFile(std::string(name) + "/x", 1);
        }
        std::vector<std::string> names;
        showList(s);
        // Three presses over two folders give two distinct folders, then the first one again.
        for (int i = 0; i < 3; ++i) s.script().keys("<").then([&] { names.push_back(look(s).name); });
        s.script().close();
        s.run();
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"dir1", "dir2"}));
        EXPECT_EQ(names[2], names[0]);
        EXPECT_EQ(s.app->shell.folderDepth, depthOf(s.folder.path())) << "< selects, it does not open";
    }
    {
        Scenario s;
        for (const char* name : {"a", "b", "c"}) s.folder.makeFile(name, 1);
        Seen before, after;
        showList(s);
        // With no folder in the list, < leaves the selection on the entry that Down chose, index
        // 1.
        s.script().key(Down).then([&] { before = look(s); }).keys("<").then([&] { after = look(s); }).close();
        s.run();
        EXPECT_EQ(after.selected, before.selected);
        EXPECT_EQ(after.selected, 1);
    }
}

// Twelve of the forty files are marked (f00, f03, up to f33), and one folder is added. The list
// therefore holds 41 entries, and its last full page starts at 25.
TEST(ListView, TheGridIconStepsThroughTheEncryptedEntries) {
    Scenario s;
    for (int i = 0; i < 40; ++i) s.folder.makeFile(numbered("f", i), 64);
    for (int i = 0; i < 36; i += 3) markEncrypted(numbered("f", i));
    s.folder.makeFolder("sub");
    s.folder.makeFile("sub/x", 1);

    std::vector<int64_t> marked;
    std::vector<Seen> seen;
    bool nineSquares = false, linesMatchKinds = false;
    showList(s);
    // This step runs once the list is shown. It reads the marked indices from the program's list
    // and samples both tool-bar icons before any Grid click.
    s.script().then([&] {
        marked = indicesWhere(s, [](const ListEntry& e) { return e.encrypted; });
        nineSquares = true;
        // Samples a 3 by 3 grid of points, 12 pixels apart, on the Grid icon and expects every one
        // to be Grey.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) nineSquares &= s.pixel(164 + 12 * c, 40 - 12 * r) == palette::Grey;
        linesMatchKinds = true;
        // Expects one icon line per page row at x 32, y 12 + 2 * r: Cream for an encrypted entry,
        // Blue for a folder, DimGrey otherwise. The first 17 entries are checked because they are
        // the page on screen.
        for (int r = 0; r < 17; ++r) {
            const ListEntry& e = s.app->files.entries[r];
            Colour expected = e.encrypted ? palette::Cream : e.isFolder ? palette::Blue : palette::DimGrey;
            linesMatchKinds &= s.pixel(32, 12 + 2 * r) == expected;
        }
    });
    // Thirteen clicks over twelve marks, so the last click wraps round to the first mark visited.
    for (int i = 0; i < 13; ++i)
        s.script().click(iconPoint(Icon::Grid)).wait(40).then([&] { seen.push_back(look(s)); });
    s.script().close();
    s.run();

    EXPECT_EQ(s.app->shell.encryptedCount, 12);
    EXPECT_EQ(trimmed(s.statusLine(1)), "1 folder 40 files 12 encrypted");
    EXPECT_TRUE(nineSquares) << "twelve marked entries fill all nine squares";
    EXPECT_TRUE(linesMatchKinds) << "the Lines icon shows each row's kind";
    ASSERT_EQ(marked.size(), 12u);
    ASSERT_EQ(seen.size(), 13u);
    size_t start = marked[0] == 0 ? 1 : 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].selected, marked[(start + i) % marked.size()]) << "step " << i;
        EXPECT_TRUE(s.app->files.entries[seen[i].selected].encrypted);
        EXPECT_LE(seen[i].top, 25) << "the last page is a full page";
        EXPECT_EQ(seen[i].bars, std::vector<int>{static_cast<int>(seen[i].row)});
    }
}

TEST(ListView, AMarkCountThatDisagreesWithTheMarksEndsTheSearch) {
    Scenario s;
    for (int i = 0; i < 20; ++i) s.folder.makeFile(numbered("f", i), 8);
    Seen before, after, moved;
    showList(s);
    s.script().key(Down).then([&] {
        // The count is forced to 3 while no entry carries the mark, so the Grid search has nothing
        // to find.
        s.app->shell.encryptedCount = 3;  // no entry carries the mark
        before = look(s);
    });
    s.script().click(iconPoint(Icon::Grid)).wait(60).then([&] { after = look(s); });
    s.script().moveTo(600, 300).key(Down).then([&] { moved = look(s); }).close();
    s.run();
    // Without its cycle limit the search would have no end here, and the later Down would not be
    // answered.
    EXPECT_EQ(after.selected, before.selected) << "the search ends after one cycle and the list stays";
    EXPECT_EQ(moved.selected, before.selected + 1) << "and the list still answers keys";
}

// The names are measured with font size 8 on a separate Surface. The clicks below are then placed
// at 25 + w plus an offset, relative to where the name ends.
TEST(ListView, ClicksHitNamesOnlyUpToNinePixelsBeyondThem) {
    Surface measure(&testing::sharedFonts());
    measure.setFont(8);
    const int w = measure.textSize("aaaa1").width;
    ASSERT_EQ(w, measure.textSize("aaaa2").width) << "both names have the same width";

    Scenario s;
    s.folder.makeFile("aaaa1", 10);
    s.folder.makeFile("aaaa2", 20);
    Seen first, missed, hit;
    showList(s);
    s.script().then([&] { first = look(s); });
    // y 118 lies on the second row. A click 10 pixels past the end of the name is expected to
    // miss, and one at 9 pixels to hit.
    s.script().click(25 + w + 10, 118).wait(40).then([&] { missed = look(s); });
    s.script().click(25 + w + 9, 118).wait(40).then([&] { hit = look(s); }).close();
    s.run();
    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(missed.row, 0) << "a click more than 9 pixels right of the name does nothing";
    EXPECT_EQ(hit.row, 1);
    EXPECT_EQ(hit.selected, 1);
    EXPECT_EQ(hit.selectedSize, s.app->files.entries[1].size);
    EXPECT_EQ(hit.bars, std::vector<int>{1});
}

// The folder is the only entry and sits on the first row, so a click at (30, 95) lands on its
// name.
TEST(ListView, AClickOnAFolderNameOpensIt) {
    Scenario s;
    s.folder.makeFolder("sub");
    s.folder.makeFile("sub/inside", 7);
    Seen opened;
    showList(s);
    s.script().click(30, 95).wait(60).then([&] { opened = look(s); }).close();
    s.run();
    EXPECT_EQ(opened.folder, s.folder.path() + "/sub");
    EXPECT_EQ(opened.depth, depthOf(s.folder.path()) + 1);
    EXPECT_EQ(opened.name, "inside");
    EXPECT_EQ(opened.selectedSize, 7);
    EXPECT_EQ(trimmed(s.statusLine(1)), "1 file");
}

// Four-digit names run from f0000 to f0999. After two Downs put the cursor on row 2, the right
// button is held while the pointer moves. The expected tops go from 1 at y 90 to 984 (1000 - 17 +
// 1) at y 480. A move to y 481 keeps the 282 set at y 200.
TEST(ListView, RightButtonHeightScrollsThroughAThousandEntries) {
    Scenario s;
    for (int i = 0; i < 1000; ++i) s.folder.makeFile(numbered("f", i, 4), 1);
    std::vector<Seen> seen;
    auto record = [&] { seen.push_back(look(s)); };
    showList(s);
    s.script().key(Down).key(Down).moveTo(400, 90).rightPress().then(record);
    s.script().moveTo(400, 285).then(record).moveTo(400, 480).then(record);
    s.script().moveTo(400, 200).then(record).moveTo(400, 481).then(record).rightRelease().close();
    s.run();
    ASSERT_EQ(seen.size(), 5u);
    const int64_t tops[] = {1, 499, 984, 282, 282};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].top, tops[i]) << i;
        EXPECT_EQ(seen[i].row, 2) << "the cursor keeps its row, so the selection moves with the page";
        EXPECT_EQ(seen[i].selected, tops[i] + 1) << i;
    }
}

// The folder's only file has size 0. Enter on the folder must leave the view in the current folder
// with hollow still selected.
TEST(ListView, AnEmptyFolderIsNotEnteredAndSaysSo) {
    Scenario s;
    s.folder.makeFolder("hollow");
    s.folder.makeFile("hollow/zero", 0);
    s.folder.makeFile("data", 4);
    Seen after;
    showList(s);
    s.script().keys("h").key(EnterKey).wait(1200).then([&] { after = look(s); }).close();
    s.run();
    EXPECT_EQ(after.folder, s.folder.path());
    EXPECT_EQ(after.depth, depthOf(s.folder.path()));
    EXPECT_EQ(after.name, "hollow");
    EXPECT_EQ(trimmed(s.statusLine(1)), "1 folder 1 file") << "the count line comes back";
}

TEST(ListView, AFileRemovedFromOutsideLeavesTheList) {
    Scenario s;
    for (const char* name : {"one", "two", "three"}) s.folder.makeFile(name, 9);
    int64_t count = -1;
    std::string line;
    showList(s);
    // three is removed from disk after End, with no key pressed. The 100 ms wait that follows lets
    // the view notice the change on its own.
    s.script().key(End).then([&] { fs::remove(fs::path(s.folder.path()) / "three"); });
    s.script().wait(100).then([&] {
        count = s.app->files.count();
        line = trimmed(s.statusLine(1));
    });
    s.script().close();
    s.run();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(line, "2 files");
    // Whichever entry End chose, the selection must point at one of the two entries left.
    EXPECT_TRUE(s.app->files.valid(s.app->files.selectedIndex)) << "the cursor is on an existing entry";
}

// Entries that appear or vanish before the selected one must not move the
// selection onto a neighbour that the next action would then work on.
TEST(ListView, TheSelectionStaysOnItsFileWhenEntriesBeforeItChange) {
    Scenario s;
    // Eight files; End then selects the last one listed, and the callback removes every entry
    // before it.
    for (int i = 0; i < 8; ++i) s.folder.makeFile(numbered("f", i), 9);
    std::string chosen, afterRemoval, afterAddition;
    showList(s);
    s.script().key(End).then([&] {
        chosen = s.app->files.selected()->name;
        // Remove every entry listed before the chosen one.
        for (int64_t i = 0; i + 1 < s.app->files.count(); ++i)
            fs::remove(fs::path(s.folder.path()) / s.app->files.entries[i].name);
    });
    // After the removal only the chosen file remains. Thirty new files are then added, giving the
    // 31 entries checked at the end.
    s.script().wait(100).then([&] {
        afterRemoval = s.app->files.selected()->name;
        for (int i = 0; i < 30; ++i) s.folder.makeFile(numbered("new", i), 9);
    });
    s.script().wait(100).then([&] { afterAddition = s.app->files.selected()->name; });
    s.script().close();
    s.run();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(afterRemoval, chosen);
    EXPECT_EQ(afterAddition, chosen);
    EXPECT_EQ(s.app->files.count(), 31);
    EXPECT_EQ(look(s).bars.size(), 1u) << "one selection bar, on the chosen file's row";
}

// a/b is entered with two Enters. Removing a deletes both folders, so the view must fall back to
// the scenario folder, whose only entry is keep.
TEST(ListView, AFolderRemovedWhileShownGivesWayToTheNearestParent) {
    Scenario s;
    s.folder.makeFolder("a/b");
    s.folder.makeFile("a/b/x", 3);
    s.folder.makeFile("keep", 5);
    Seen deep, after, moved;
    showList(s);
    s.script().keys("a").key(EnterKey).key(EnterKey).then([&] { deep = look(s); });
    s.script().then([&] { fs::remove_all(fs::path(s.folder.path()) / "a"); });
    // The 1500 ms wait gives the view time to find the folder gone. keep is the only entry, so
    // Down leaves it selected.
    s.script().wait(1500).then([&] { after = look(s); }).key(Down).then([&] { moved = look(s); }).close();
    s.run();
    EXPECT_EQ(deep.folder, s.folder.path() + "/a/b");
    EXPECT_EQ(after.folder, s.folder.path());
    EXPECT_EQ(after.depth, depthOf(s.folder.path()));
    EXPECT_EQ(after.name, "keep");
    EXPECT_EQ(trimmed(s.statusLine(1)), "1 file");
    EXPECT_EQ(moved.name, "keep");
}

// The target folder lies outside the scenario folder and is reached only through the link.
// Removing the target after the link is selected makes the Enter fail.
TEST(ListView, AFolderThatCannotBeEnteredLeavesTheViewOnTheListRescanned) {
    std::string target = (fs::temp_directory_path() / "vuzad-target-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why target's own buffer is passed
    // and then holds the real name.
    ASSERT_NE(mkdtemp(target.data()), nullptr);
    { std::ofstream(target + "/inside") << "data"; }
    Scenario s;
    s.folder.makeFile("data", 4);
    fs::create_directory_symlink(target, fs::path(s.folder.path()) / "link");
    int64_t countBefore = -1;
    Seen after;
    showList(s);
    s.script().keys("l").then([&] {
        countBefore = s.app->files.count();
        fs::remove_all(target);  // the link now leads nowhere
    });
    s.script().key(EnterKey).then([&] { after = look(s); }).close();
    s.run();
    fs::remove_all(target);
    EXPECT_EQ(countBefore, 2);
    EXPECT_EQ(after.folder, s.folder.path());
    EXPECT_EQ(after.depth, depthOf(s.folder.path()));
    // The rescan after the failed Enter drops the dangling link: 2 entries before it, 1 after.
    EXPECT_EQ(s.app->files.count(), 1);
    EXPECT_EQ(after.name, "data");
}

// A folder entered through a link is left the way it was entered, as a
// shell's "cd -L" does: back to the folder that holds the link, with the
// cursor on the link, and the path shown is the one the user walked.
TEST(ListView, GoingUpFromAFolderEnteredThroughALinkReturnsToTheLink) {
    // The link inside holder points at ../real/target, a relative target resolved from holder.
    Scenario s;
    s.folder.makeFolder("real/target");
    s.folder.makeFile("real/target/inside", 5);
    s.folder.makeFile("real/other", 6);
    s.folder.makeFolder("holder");
    s.folder.makeFile("holder/first", 7);
    fs::create_directory_symlink("../real/target", fs::path(s.folder.path()) / "holder" / "link");
    const std::string holder = s.folder.path() + "/holder";
    Seen inside, back, top;
    std::string insideLine, backLine;
    showList(s);
    // h selects holder and Enter opens it; l then selects the link, and Enter goes through it.
    s.script().keys("h").key(EnterKey).keys("l").key(EnterKey).then([&] {
        inside = look(s);
        insideLine = trimmed(s.statusLine(0));
    });
    s.script().key(BackspaceKey).then([&] {
        back = look(s);
        backLine = trimmed(s.statusLine(0));
    });
    // A second Backspace goes up from holder and lands on holder's entry.
    s.script().key(BackspaceKey).then([&] { top = look(s); }).close();
    s.run();

    EXPECT_EQ(inside.folder, holder + "/link");
    EXPECT_EQ(inside.name, "inside");
    EXPECT_EQ(inside.depth, depthOf(s.folder.path()) + 2);
    EXPECT_EQ(insideLine, displayName(holder + "/link"));
    EXPECT_EQ(back.folder, holder);
    EXPECT_EQ(back.name, "link") << "the cursor is on the link that was entered";
    EXPECT_EQ(back.depth, depthOf(s.folder.path()) + 1);
    EXPECT_EQ(backLine, displayName(holder));
    EXPECT_EQ(top.folder, s.folder.path());
    EXPECT_EQ(top.name, "holder");
}

// Three awkward names: a folder with a newline, a file whose name is the bytes of invalid, and a
// name of 255 characters.
TEST(ListView, OddNamesAreShownReadablyAndOpenedByTheirBytes) {
    Scenario s;
    const std::string folder = "new\nline";
    const std::string invalid = "\xff\xfe bin";
    const std::string longName(255, 'q');
    s.folder.makeFolder(folder);
    s.folder.makeFile(folder + "/" + invalid, 11);
    s.folder.makeFile(folder + "/" + longName, 12);
    Seen inside, onLong;
    std::string header;
    bool rowsInked = false;
    showList(s);
    // Enter opens the first entry, which is the only one in the scenario folder.
    s.script().key(EnterKey).then([&] {
        inside = look(s);
        header = s.statusLine(0);
        rowsInked = true;
        for (int r = 0; r < 2; ++r) {
            bool ink = false;
            // Any non-Grey pixel at x 25 to 59 within a row's 14-pixel band counts as that row's
            // name having been drawn.
            for (int y = 90 + 23 * r; y < 104 + 23 * r; ++y)
                for (int x = 25; x < 60; ++x) ink |= s.pixel(x, y) != palette::Grey;
            rowsInked &= ink;
        }
    });
    // q selects the long name, the only entry that starts with q.
    s.script().keys("q").then([&] { onLong = look(s); });
    s.script().close();
    s.run();
    EXPECT_EQ(inside.folder, s.folder.path() + "/" + folder);
    EXPECT_EQ(header.find('\n'), std::string::npos) << "no raw control character on the status line";
    EXPECT_NE(header.find(displayName(folder)), std::string::npos);
    EXPECT_TRUE(rowsInked) << "both names are drawn";
    EXPECT_EQ(onLong.name, longName);
    EXPECT_EQ(onLong.selectedSize, 12);
    EXPECT_EQ(s.app->files.count(), 2);
}

// Builds l00/l01/…/l34 as one path of 35 levels with x at the bottom. Each level shows a single
// entry, so 35 Enters reach x and 35 Backspaces return with the cursor on l00.
TEST(ListView, DeepFoldersAreEnteredAndLeftBeyondAnyFixedTable) {
    Scenario s;
    std::string path;
    for (int i = 0; i < 35; ++i) path += (i ? "/" : "") + numbered("l", i);
    s.folder.makeFolder(path);
    s.folder.makeFile(path + "/x", 1);
    Seen deepest, back;
    showList(s);
    for (int i = 0; i < 35; ++i) s.script().key(EnterKey, 30);
    s.script().then([&] { deepest = look(s); });
    for (int i = 0; i < 35; ++i) s.script().key(BackspaceKey, 30);
    s.script().then([&] { back = look(s); }).close();
    s.run();
    const int depth = depthOf(s.folder.path());
    EXPECT_EQ(deepest.depth, depth + 35);
    EXPECT_EQ(deepest.folder, s.folder.path() + "/" + path);
    EXPECT_EQ(deepest.name, "x");
    EXPECT_EQ(back.depth, depth);
    EXPECT_EQ(back.folder, s.folder.path());
    EXPECT_EQ(back.name, "l00");
}

// A real folder of 70,000 files takes seconds to build; the list itself is
// what matters, so it is filled in memory here.
TEST(ListView, EveryEntryOfAListBeyondSixteenBitsCanBeSelected) {
    // The script closes at once, so run() only sets the app up. The list is then replaced in
    // memory and the navigation functions are called directly.
    Scenario s;
    s.script().close();
    s.run();
    App& app = *s.app;
    app.files.entries.clear();
    // Each entry's size is its index plus one, so index 69999 has size 70000.
    for (int i = 0; i < 70000; ++i) app.files.entries.push_back(ListEntry{numbered("f", i, 5), uint64_t(i) + 1});
    // The one mark is at index 69990, beyond 65535, as are the page positions checked below.
    app.files.entries[69990].encrypted = true;
    app.shell.encryptedCount = 1;
    // Fixed at 17 rows, the page height the other tests see on screen.
    app.shell.rowsPerPage = 17;

    // A top of 69984 and row 16 give index 69984 - 1 + 16 = 69999.
    app.shell.topEntry = 69984;
    app.shell.cursorRow = 16;
    selectCursorEntry(app);
    EXPECT_EQ(app.files.selectedIndex, 69999u);
    EXPECT_EQ(app.files.selectedSize, 70000);

    // Puts the cursor on index 100, well before the only mark.
    app.shell.topEntry = 101;
    app.shell.cursorRow = 0;
    selectCursorEntry(app);
    // Two presses with a single mark: the second finds the same entry again. Index 69990 sits on
    // row 7 of the last full page, since 69984 - 1 + 7 = 69990.
    for (int press = 0; press < 2; ++press) {
        EXPECT_EQ(findNextEncrypted(app), Next::ShowFileList);
        selectCursorEntry(app);
        EXPECT_EQ(app.files.selectedIndex, 69990u) << "press " << press;
        EXPECT_EQ(app.shell.topEntry, 69984) << "the last full page";
        EXPECT_EQ(app.shell.cursorRow, 7);
    }
}

}  // namespace
}  // namespace vuzad
