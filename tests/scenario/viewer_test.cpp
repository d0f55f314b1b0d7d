/*
 * Scenario tests that drive the whole program through scripted clicks, key presses and pointer
 * moves, then check the viewer's grid pixels, page offset, hovered byte and status notices;
 * further tests call FilePage and the loading limits directly. Each test builds its script first,
 * with then() closures that capture results into locals by reference. s.run() plays the script,
 * and the expectations read those locals afterwards. The helpers place cells with the same
 * cellOrigin and cellWidthFor the viewer uses, so pixel checks follow the layout rather than fixed
 * coordinates.
 */
#include "features/viewer/viewer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/tables.h"
#include "features/viewer/file_page.h"
#include "features/viewer/viewer_layout.h"
#include "platform/files.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::Scenario;
using testing::trimmed;
namespace fs = std::filesystem;

// The Sheet/Folder icon: with the only entry selected it opens the viewer.
constexpr int SheetX = 310;
constexpr int BarY = 30;

// The cell width at the program's 8-point font, as the viewer measures it.
int cellWidth() {
    // Measures "W" on a fresh surface with the shared fonts at size 8 and converts that width
    // through cellWidthFor, so the tests follow any font change the same way the viewer does.
    Surface s(&testing::sharedFonts());
    s.setFont(8);
    return cellWidthFor(s.textSize("W").width);
}

// True when some pixel of a cell's glyph area has the colour (or, without
// one, differs from the grid's DimGrey).
bool cellHas(const Scenario& s, int64_t index, std::optional<Colour> colour = {}) {
    const int c = cellWidth();
    CellOrigin o = cellOrigin(index, c);
    // Scans a band 13 rows high and one cell wide from the cell's origin. The first matching pixel
    // ends the search; a cell with no match in the band counts as empty.
    for (int y = o.y; y < o.y + 13; ++y)
        for (int x = o.x; x < o.x + c; ++x) {
            Colour p = s.pixel(x, y);
            // With a colour given, only that exact colour counts; without one, any pixel that is
            // not DimGrey counts as ink.
            if (colour ? p == *colour : p != palette::DimGrey) return true;
        }
    return false;
}

// A point inside a cell, for the pointer.
CellOrigin pointAt(int64_t index) {
    CellOrigin o = cellOrigin(index, cellWidth());
    // Moves 3 right and 6 down from the cell origin so the pointer lands inside the cell rather
    // than on its edge.
    return {o.x + 3, o.y + 6};
}

// Holds a navigation key down while its key text arrives, as a real key press does.
void press(testing::Scenario& s, AsyncKey key, Key text) {
    // Holds the key, sends its text, then releases it, so both code that polls held keys and code
    // that handles key text see the same press.
    s.script().holdKey(key, true).key(text, 60).holdKey(key, false, 40);
}

// Records every text that status line 2 and the message slot take while the
// program draws, so that a notice shown for a second and then replaced can
// still be checked.
struct NoticeRecorder {
    std::vector<std::string> seen;
    void attach(Scenario& s) {
        // The listener runs on each surface change and captures both this and s by reference, so
        // the recorder and the scenario must outlive s.run(). While s.app is empty it records
        // nothing.
        s.surface.setChangeListener([this, &s] {
            if (!s.app) return;
            for (const std::string* text : {&s.app->shell.statusLines[1], &s.app->shell.messageText}) {
                std::string t = trimmed(*text);
                // Blank texts are skipped, and a text equal to the last one recorded is not added
                // again. seen therefore lists notices in the order they appeared, and a notice
                // repeats only when another text came between.
                if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
            }
        });
    }
    // Recorded texts are trimmed, so the argument must be given without surrounding spaces to
    // match.
    bool saw(const std::string& text) const { return std::find(seen.begin(), seen.end(), text) != seen.end(); }
};

std::vector<uint8_t> repeated(size_t n, uint8_t byte) { return std::vector<uint8_t>(n, byte); }

// 100 bytes fill 42 + 42 + 16 cells, so cells 0 and 99 are inked and cells 100 and 755 are not.
// Because the file is shorter than one page, End and PageDown both leave the offset at 0.
TEST(Viewer, AHundredByteFileFillsTwoLinesAndSixteenCellsAndDoesNotScroll) {
    Scenario s;
    s.folder.makeFile("small.bin", repeated(100, 'M'));
    bool opened = false, lastCellDrawn = false, restEmpty = false, frameDrawn = false;
    int64_t offsetAfterEnd = -1, offsetAfterPageDown = -1;
    uint32_t length = 0;
    s.script().click(SheetX, BarY).wait(100).then([&] {
        opened = s.app->viewer->page.fileLength() == 100;
        length = static_cast<uint32_t>(s.app->viewer->page.fileLength());
        lastCellDrawn = cellHas(s, 0) && cellHas(s, 99);
        restEmpty = !cellHas(s, 100) && !cellHas(s, 755);
        // One pixel at x 89 must have the frame colour and one at x 95 the grid's DimGrey, both on
        // row 300.
        frameDrawn = s.pixel(89, 300) == palette::DarkGrey && s.pixel(95, 300) == palette::DimGrey;
    });
    press(s, AsyncKey::End, EndKey);
    s.script().wait(60).then([&] { offsetAfterEnd = s.app->viewer->pageOffset; });
    press(s, AsyncKey::PageDown, PageDownKey);
    s.script().wait(60).then([&] { offsetAfterPageDown = s.app->viewer->pageOffset; }).close();
    s.run();
    EXPECT_TRUE(opened) << "length " << length;
    EXPECT_TRUE(lastCellDrawn);
    EXPECT_TRUE(restEmpty) << "the rest of the frame stays DimGrey";
    EXPECT_TRUE(frameDrawn);
    EXPECT_EQ(offsetAfterEnd, 0);
    EXPECT_EQ(offsetAfterPageDown, 0);
}

// With 800 bytes and 756 cells per page, the last page starts at 800 − 756 = 44. Up then moves
// back one 42-cell line, to offset 2.
TEST(Viewer, EndShowsTheLastPageAndUpMovesBackOneLine) {
    // Bytes 0..43 are control codes (empty cells), the rest letters, so the
    // grid shows where the page starts.
    std::vector<uint8_t> bytes = repeated(800, 'X');
    for (int i = 0; i < 44; ++i) bytes[i] = 0x01;
    Scenario s;
    s.folder.makeFile("eight.bin", bytes);
    int64_t afterEnd = -1, afterUp = -1;
    bool firstCellEmptyAtStart = false, firstCellInkedAtEnd = false, gridAfterUp = false;
    // At offset 0, cell 0 shows byte 0, which is a control code, so the cell must be empty.
    s.script().click(SheetX, BarY).wait(100).then([&] { firstCellEmptyAtStart = !cellHas(s, 0); });
    press(s, AsyncKey::End, EndKey);
    s.script().wait(60).then([&] {
        afterEnd = s.app->viewer->pageOffset;
        firstCellInkedAtEnd = cellHas(s, 0) && cellHas(s, 755);
    });
    press(s, AsyncKey::Up, UpKey);
    s.script()
        .wait(60)
        .then([&] {
            afterUp = s.app->viewer->pageOffset;
            // Offset 2: bytes 2..43 fill line 0, byte 44 starts line 1.
            gridAfterUp = !cellHas(s, 41) && cellHas(s, 42);
        })
        .close();
    s.run();
    EXPECT_TRUE(firstCellEmptyAtStart);
    EXPECT_EQ(afterEnd, 44);
    EXPECT_TRUE(firstCellInkedAtEnd) << "the last page shows bytes 44 to 799";
    EXPECT_EQ(afterUp, 2);
    EXPECT_TRUE(gridAfterUp);
}

// The click lands on cell 100, inside the grid below the tool bar. End must then still read the
// last page, at 2000 − 756 = 1244, from the same open file and leave no notice.
TEST(Viewer, APressOnTheGridKeepsTheFileItsPagesAreReadFrom) {
    Scenario s;
    s.folder.makeFile("data.bin", repeated(2'000, 'p'));
    bool open = false, lastPageInked = false;
    std::string notice = "unchecked";
    const CellOrigin onGrid = pointAt(100);
    s.script().click(SheetX, BarY).wait(100).click(onGrid.x, onGrid.y).wait(60).then([&] {
        open = bool(s.app->dataFile);
    });
    press(s, AsyncKey::End, EndKey);
    s.script().wait(60).then([&] {
        lastPageInked = cellHas(s, 0) && cellHas(s, 755);
        notice = trimmed(s.statusLine(1));
    });
    s.script().close();
    s.run();
    EXPECT_TRUE(open) << "a press below the tool bar is the view's own";
    EXPECT_EQ(s.app->viewer->pageOffset, 2'000 - 756);
    EXPECT_TRUE(lastPageInked) << "the next page is read after the press";
    EXPECT_EQ(notice, "");
}

// The details line as the viewer draws it, rendered on a surface of its own.
std::vector<Colour> expectedDetailsRow(const std::string& text, int y) {
    // Renders the text in DarkGrey on Grey at x 92 and DetailsY, with 300 trailing spaces so the
    // reference is blank wherever the viewer's line would overwrite older text. Only columns 92 to
    // 899 of row y are returned.
    Surface ref(&testing::sharedFonts());
    ref.clear(palette::Grey);
    ref.setFont(8);
    ref.setForeground(palette::DarkGrey);
    ref.setBackground(palette::Grey);
    ref.setPosition(92, DetailsY);
    ref.print(text + std::string(300, ' '));
    std::vector<Colour> row;
    for (int x = 92; x < 900; ++x) row.push_back(ref.pixel(x, y));
    return row;
}

std::vector<Colour> detailsRow(const Scenario& s, int y) {
    // Reads the same columns from the program's surface so the row can be compared directly with
    // expectedDetailsRow.
    std::vector<Colour> row;
    for (int x = 92; x < 900; ++x) row.push_back(s.pixel(x, y));
    return row;
}

// The file starts with LF, 'A' and DEL. The pointer visits 'A', then LF, then DEL; after each move
// the test checks the hovered index, the details line and whether the cell is lit White.
TEST(Viewer, PointerShowsTheDetailsOfTheByteUnderItAndLightsItsCell) {
    std::vector<uint8_t> bytes = repeated(300, 'k');
    bytes[0] = 0x0A;
    bytes[1] = 'A';
    bytes[2] = 127;
    Scenario s;
    s.folder.makeFile("mixed.bin", bytes);
    struct Seen {
        int64_t hovered = -1;
        bool rowsMatch = false;
        bool white = false;
    } onA, onLineFeed, onDelete;
    bool aBackToBlack = false;
    auto look = [&](Seen& seen, int64_t index, uint8_t byte) {
        seen.hovered = s.app->viewer->hoveredIndex;
        seen.rowsMatch = true;
        for (int y = DetailsY; y < DetailsY + 13; ++y)
            seen.rowsMatch &= detailsRow(s, y) == expectedDetailsRow(detailsText(index + 1, byte), y);
        seen.white = cellHas(s, index, palette::White);
    };
    CellOrigin a = pointAt(1), lineFeed = pointAt(0), del = pointAt(2);
    s.script()
        .click(SheetX, BarY)
        .wait(100)
        .moveTo(a.x, a.y, 60)
        .then([&] { look(onA, 1, 'A'); })
        .moveTo(lineFeed.x, lineFeed.y, 60)
        .then([&] {
            look(onLineFeed, 0, 0x0A);
            // Once the pointer leaves 'A', its cell must turn back from White to Black.
            aBackToBlack = !cellHas(s, 1, palette::White) && cellHas(s, 1, palette::Black);
        })
        .moveTo(del.x, del.y, 60)
        .then([&] { look(onDelete, 2, 127); })
        .close();
    s.run();
    EXPECT_EQ(onA.hovered, 1);
    EXPECT_TRUE(onA.rowsMatch) << "the details of 'A': Dec 065, Hex 41, no name";
    EXPECT_TRUE(onA.white);
    EXPECT_EQ(onLineFeed.hovered, 0);
    EXPECT_TRUE(onLineFeed.rowsMatch) << "the details of LF";
    EXPECT_FALSE(onLineFeed.white) << "a control code's cell stays empty";
    EXPECT_TRUE(aBackToBlack);
    EXPECT_EQ(onDelete.hovered, 2);
    EXPECT_TRUE(onDelete.rowsMatch) << "the details of DEL";
    EXPECT_TRUE(onDelete.white) << "DEL's cell shows the byte's own character";
}

// While the right button is held, the pointer's height sets the offset: at y 465 the test expects
// 9198, and at y 108 it expects 0. After the button is released, moving the pointer no longer
// scrolls.
TEST(Viewer, RightButtonScrollsWithThePointersHeight) {
    // 10000 bytes: empty cells up to 9197, letters from 9198, the offset
    // the bottom of the grid maps to.
    std::vector<uint8_t> bytes = repeated(10'000, 0x02);
    // The letters start exactly at the expected bottom offset, so cells 0 and 1 being inked shows
    // that the grid was redrawn at that offset.
    for (size_t i = 9'198; i < bytes.size(); ++i) bytes[i] = 'Q';
    Scenario s;
    s.folder.makeFile("long.bin", bytes);
    int64_t atBottom = -1, atTop = -1, afterRelease = -1;
    bool inkedAtBottom = false, emptyAtTop = false;
    s.script()
        .click(SheetX, BarY)
        .wait(100)
        .moveTo(400, 465)
        .rightPress(60)
        .then([&] {
            atBottom = s.app->viewer->pageOffset;
            inkedAtBottom = cellHas(s, 0) && cellHas(s, 1);
        })
        .moveTo(400, 108, 60)
        .then([&] {
            atTop = s.app->viewer->pageOffset;
            emptyAtTop = !cellHas(s, 0);
        })
        .rightRelease(60)
        .moveTo(400, 400, 60)
        .then([&] { afterRelease = s.app->viewer->pageOffset; })
        .close();
    s.run();
    EXPECT_EQ(atBottom, 9'198);
    EXPECT_TRUE(inkedAtBottom) << "the grid is redrawn while the button is held";
    EXPECT_EQ(atTop, 0);
    EXPECT_TRUE(emptyAtTop);
    EXPECT_EQ(afterRelease, 0) << "moving without the button does not scroll";
}

// After Escape the page must hold no bytes, the status line shows only the title, the grid area is
// Grey again, the data file is closed, and the file's bytes are unchanged.
TEST(Viewer, EscapeReleasesThePageAndLeavesTheFileAsItWas) {
    Scenario s;
    std::vector<uint8_t> bytes = testing::randomBytes(5'000, 7);
    s.folder.makeFile("data.bin", bytes);
    uint32_t heldLength = 0;
    uint64_t capacityAfter = 1;
    s.script()
        .click(SheetX, BarY)
        .wait(100)
        .then([&] { heldLength = static_cast<uint32_t>(s.app->viewer->page.fileLength()); })
        .key(EscapeKey, 100)
        .then([&] { capacityAfter = s.app->viewer->page.bytesHeld(); })
        .close();
    s.run();
    EXPECT_EQ(heldLength, 5'000u);
    EXPECT_EQ(capacityAfter, 0u);
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad") << "the window was cleaned down";
    EXPECT_EQ(s.pixel(95, 300), palette::Grey) << "the grid is gone";
    EXPECT_EQ(s.folder.read("data.bin"), bytes);
    EXPECT_FALSE(s.app->dataFile) << "the data file is closed";
}

// The End pressed before the viewer opens is dropped by the loading, so the only move is Down by
// one 42-cell line, to 42. A second Sheet click changes nothing, and the Lines icon at x 50 leaves
// with both the length and the held bytes at 0.
TEST(Viewer, TheSheetIconIsIgnoredAndAnotherIconLeavesWithoutThePage) {
    Scenario s;
    s.folder.makeFile("data.bin", repeated(2'000, 'w'));
    int64_t offsetAfterSheetClick = -1;
    uint64_t capacityAfterSheetClick = 0, capacityAfterLines = 1;
    press(s, AsyncKey::End, EndKey);  // before the viewer: forgotten by the loading
    s.script().click(SheetX, BarY).wait(100);
    press(s, AsyncKey::Down, DownKey);
    s.script()
        .click(SheetX, BarY)
        .wait(60)
        .then([&] {
            offsetAfterSheetClick = s.app->viewer->pageOffset;
            capacityAfterSheetClick = s.app->viewer->page.fileLength();
        })
        .click(50, BarY)  // the Lines icon: the list view
        .wait(100)
        .then([&] { capacityAfterLines = s.app->viewer->page.fileLength() + s.app->viewer->page.bytesHeld(); })
        .close();
    s.run();
    EXPECT_EQ(offsetAfterSheetClick, 42) << "the view stayed where Down put it; the early End was forgotten";
    EXPECT_EQ(capacityAfterSheetClick, 2'000u);
    EXPECT_EQ(capacityAfterLines, 0u);
}

TEST(Viewer, AFileThatVanishedIsRefusedAndNotCreated) {
    Scenario s;
    s.folder.makeFile("gone.bin", repeated(500, 'g'));
    // The file is removed before the Sheet click. Loading must then report "File not found", must
    // not create the file again, must hold no page, and must draw no DimGrey grid.
    s.script().wait(50).then([&] { fs::remove(s.folder.path() + "/gone.bin"); }).click(SheetX, BarY).wait(200).close();
    s.run();
    EXPECT_EQ(s.app->shell.messageText, "File not found");
    EXPECT_FALSE(s.folder.exists("gone.bin"));
    EXPECT_EQ(s.app->viewer->page.bytesHeld(), 0u);
    EXPECT_NE(s.pixel(95, 300), palette::DimGrey) << "no grid was drawn";
}

// Opens a file of the scratch folder the way the viewer does.
DataFile openData(const std::string& name) {
    // status starts as Missing, so the current test fails unless the exclusive, link-following
    // open sets it to Opened.
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    EXPECT_EQ(status, OpenStatus::Opened);
    return file;
}

// The page is started with the 2000-byte length, and each case reads at its offset. From 1500, a
// 756-byte request holds 500 bytes; from 1999 it holds 1; from 2000, or with a count of 0, it
// holds nothing. Every case reports Complete.
TEST(FilePage, APageIsReadFromTheFileAndCutAtTheLengthAtTheOpen) {
    struct Case {
        uint64_t offset;
        size_t count;
        size_t held;
    } cases[] = {{0, 756, 756}, {1'000, 756, 756}, {1'500, 756, 500}, {1'999, 756, 1}, {2'000, 756, 0}, {0, 0, 0}};
    testing::ScratchFolder folder;
    std::vector<uint8_t> bytes = testing::randomBytes(2'000, 3);
    folder.makeFile("f", bytes);
    DataFile file = openData("f");
    FilePage page;
    page.start(file.size());
    for (const auto& c : cases) {
        EXPECT_EQ(page.read(file, c.offset, c.count), ReadEnd::Complete) << c.offset;
        EXPECT_EQ(page.bytesHeld(), c.held) << c.offset;
        for (uint64_t at = c.offset; at < c.offset + c.held; ++at) ASSERT_EQ(page.byteAt(at), bytes[at]) << at;
        // byteAt must give nothing just outside the held range, so bytes kept from an earlier,
        // longer page cannot show through.
        EXPECT_FALSE(page.byteAt(c.offset + c.held)) << "nothing past the page, " << c.offset;
        if (c.offset > 0) {
            EXPECT_FALSE(page.byteAt(c.offset - 1)) << "nothing before the page, " << c.offset;
        }
    }
    // release drops both the held bytes and the recorded length.
    page.release();
    EXPECT_EQ(page.bytesHeld(), 0u);
    EXPECT_EQ(page.fileLength(), 0u);
}

// The page starts with a length of 10000. After the file is cut to 5000, a read at 4800 holds only
// 200 bytes and reports Shortened. A read at 9244, the last page of the old length, holds none. A
// read at 0 is Complete because 756 bytes still exist there.
TEST(FilePage, AFileThatShrinksGivesOnlyTheBytesThatExist) {
    testing::ScratchFolder folder;
    std::vector<uint8_t> bytes = testing::randomBytes(10'000, 5);
    folder.makeFile("f", bytes);
    DataFile file = openData("f");
    FilePage page;
    page.start(file.size());
    fs::resize_file(folder.path() + "/f", 5'000);
    EXPECT_EQ(page.read(file, 4'800, 756), ReadEnd::Shortened);
    EXPECT_EQ(page.bytesHeld(), 200u);
    EXPECT_EQ(page.byteAt(4'999), bytes[4'999]);
    EXPECT_FALSE(page.byteAt(5'000)) << "no stale byte past the new end";
    EXPECT_EQ(page.read(file, 9'244, 756), ReadEnd::Shortened);
    EXPECT_EQ(page.bytesHeld(), 0u);
    EXPECT_EQ(page.read(file, 0, 756), ReadEnd::Complete);
    // Shrinking the file does not change the length the page was started with.
    EXPECT_EQ(page.fileLength(), 10'000u) << "the view keeps the length at the open";
}

// The file is opened at 1000 bytes and then grows by 5000. A 756-byte read from offset 500 holds
// only 500 bytes, so the expectations require file.size() to report the length at the open, not
// the current one.
TEST(FilePage, AFileThatGrowsIsReadToItsLengthAtTheOpen) {
    testing::ScratchFolder folder;
    folder.makeFile("f", repeated(1'000, 'a'));
    DataFile file = openData("f");
    std::ofstream(folder.path() + "/f", std::ios::app | std::ios::binary) << std::string(5'000, 'b');
    FilePage page;
    page.start(file.size());
    EXPECT_EQ(page.read(file, 500, 756), ReadEnd::Complete);
    EXPECT_EQ(page.bytesHeld(), 500u);
    EXPECT_EQ(page.byteAt(999), 'a');
}

// The file is cut to 1000 bytes right after opening. End then reads the old last page at 5000 −
// 756 = 4244, finds no bytes and shows the notice. Home reads a whole page and clears the notice,
// and Escape closes the file.
TEST(Viewer, AFileThatShrinksWhileShownLeavesEmptyCellsAndSaysSo) {
    Scenario s;
    NoticeRecorder notices;
    notices.attach(s);
    s.folder.makeFile("shrinks.bin", repeated(5'000, 'M'));
    bool lastPageEmpty = false, firstPageInked = false;
    std::string whileShrunk, afterHome;
    s.script().click(SheetX, BarY).wait(100).then([&] { fs::resize_file(s.folder.path() + "/shrinks.bin", 1'000); });
    press(s, AsyncKey::End, EndKey);
    s.script().wait(60).then([&] {
        lastPageEmpty = !cellHas(s, 0) && !cellHas(s, 755);
        whileShrunk = trimmed(s.statusLine(1));
    });
    press(s, AsyncKey::Home, HomeKey);
    s.script().wait(60).then([&] {
        firstPageInked = cellHas(s, 0) && cellHas(s, 755);
        afterHome = trimmed(s.statusLine(1));
    });
    s.script().key(EscapeKey).wait(60).close();
    s.run();
    EXPECT_TRUE(lastPageEmpty) << "bytes the file no longer has are not shown";
    EXPECT_EQ(whileShrunk, "The file has shrunk since it was opened: its end is missing");
    EXPECT_TRUE(firstPageInked);
    EXPECT_EQ(afterHome, "") << "a page read whole clears the notice";
    EXPECT_FALSE(s.app->dataFile) << "the data file is closed";
}

TEST(FileLoading, AFileOverTheLimitIsNotOpened) {
    Scenario s;
    NoticeRecorder notices;
    notices.attach(s);
    // A sparse file: its size is past the limit, its blocks take no room.
    { std::ofstream(s.folder.path() + "/huge.bin"); }
    // The file is sparse, so its size can pass LoadLimit without using disk space. It is readable
    // only by its owner; the last expectation relies on an open adding owner write permission, so
    // a file that is still read-only shows no open took place.
    fs::resize_file(s.folder.path() + "/huge.bin", LoadLimit + 1);
    fs::permissions(s.folder.path() + "/huge.bin", fs::perms::owner_read);
    s.script().click(SheetX, BarY).wait(1'200).close();
    s.run();
    EXPECT_TRUE(notices.saw("File to big"));
    EXPECT_FALSE(notices.saw("Downloading file"));
    EXPECT_EQ(s.app->viewer->page.bytesHeld(), 0u);
    EXPECT_EQ(fs::status(s.folder.path() + "/huge.bin").permissions() & fs::perms::owner_write, fs::perms::none)
        << "the file was never opened (an open makes it writable for its owner)";
}

// The file is 100 bytes when listed and grows past LoadLimit before the click. The limit must
// therefore apply to its size at the click, not to the listed 100 bytes.
TEST(FileLoading, AFileThatGrewPastTheLimitSinceTheListIsNotLoaded) {
    Scenario s;
    NoticeRecorder notices;
    notices.attach(s);
    s.folder.makeFile("grows.bin", repeated(100, 'g'));
    s.script()
        .wait(50)
        .then([&] { fs::resize_file(s.folder.path() + "/grows.bin", LoadLimit + 1); })  // sparse
        .click(SheetX, BarY)
        .wait(1'200)
        .close();
    s.run();
    EXPECT_TRUE(notices.saw("File to big"));
    EXPECT_FALSE(notices.saw("Downloading file"));
    EXPECT_EQ(s.app->viewer->page.bytesHeld(), 0u);
    EXPECT_FALSE(s.app->dataFile);
}

// The process's address space held at its present size plus some room, so
// that a large allocation fails the way it does on a machine short of memory.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(uint64_t roomBytes) {
        // Reads VmSize in kB from /proc/self/status and lowers only the soft address-space limit,
        // to that size plus roomBytes; the hard limit is kept from saved_. If VmSize is not found
        // or setrlimit refuses, applied_ stays false and nothing is changed.
        getrlimit(RLIMIT_AS, &saved_);
        std::ifstream status("/proc/self/status");
        std::string line;
        uint64_t sizeKb = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) sizeKb = std::stoull(line.substr(7));
        rlimit limited = saved_;
        limited.rlim_cur = sizeKb * 1024 + roomBytes;
        applied_ = sizeKb > 0 && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() {
        // Restores the saved limits only if they were changed.
        if (applied_) setrlimit(RLIMIT_AS, &saved_);
    }
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

// With 256 MiB of room (268,435,456 bytes), a 900,000,000-byte file cannot be held whole, so
// passing shows that only one page is kept in memory. The file is sparse past its first 800 'M'
// bytes, so the first page is fully inked.
TEST(FileLoading, AFileNearTheLimitIsShownWithOnlyItsPageInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
    Scenario s;
    NoticeRecorder notices;
    notices.attach(s);
    {
        std::ofstream out(s.folder.path() + "/big.bin", std::ios::binary);
        out << std::string(800, 'M');
    }
    fs::resize_file(s.folder.path() + "/big.bin", 900'000'000);  // sparse past the first bytes
    bool firstPageInked = false;
    size_t held = 0;
    s.script().click(SheetX, BarY).wait(100).then([&] {
        firstPageInked = cellHas(s, 0) && cellHas(s, 755);
        held = s.app->viewer->page.bytesHeld();
    });
    s.script().key(EscapeKey).wait(60).close();
    {
        // The limit covers only s.run() and is restored when limit leaves the block, so setup and
        // the later expectations run without it.
        AddressSpaceLimit limit(256u << 20);
        ASSERT_TRUE(limit.applied());
        s.run();
    }
    EXPECT_TRUE(firstPageInked);
    EXPECT_EQ(held, size_t(ViewerPageBytes));
    EXPECT_TRUE(notices.saw("Downloading file"));
    EXPECT_FALSE(notices.saw("Not enough memory to show this file"));
    // The file keeps its size, so viewing it wrote nothing to it.
    EXPECT_EQ(fs::file_size(s.folder.path() + "/big.bin"), 900'000'000u);
}

}  // namespace
}  // namespace vuzad
