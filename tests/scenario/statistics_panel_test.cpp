/*
 * Scenario tests that drive the statistics panel through a scripted window on a virtual clock and
 * check its figures, its drawn pixels, its navigation and how it reacts when the file changes
 * during or after the count. Each test queues clicks, keys, waits and then-callbacks, runs the app
 * with s.run() or runHooked, and then-callbacks read panel state at their point in the script.
 * HookedWindow wraps the scenario's ScriptedWindow so that a callback runs on every look at the
 * input. With it a test can move the pointer, press a button, or truncate or delete the file in
 * the middle of a count, where no virtual time passes. The pixel helpers scan the rendered surface
 * for colours in half-open rectangles.
 */
#include "features/statistics/statistics_panel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include "features/statistics/chart_layout.h"
#include "platform/files.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::randomBytes;
using testing::Scenario;
using testing::trimmed;
namespace fs = std::filesystem;

// The count reads the file in pieces of this many bytes: the exit test expects exactly one piece
// counted after the second look between pieces, and files of 3 * Chunk + 10 bytes need several
// pieces.
constexpr size_t Chunk = 262150;

// The scripted window with a hook on every look at the input (a pointer poll
// or the next event), for what must happen in the middle of a count, where no
// time passes on the virtual clock. A pointer the hook moves is the one the
// event carries.
class HookedWindow final : public WindowPort {
public:
    // Holds a reference, so the inner window must outlive the wrapper; the tests wrap s.window,
    // which lives in the Scenario declared before it.
    explicit HookedWindow(ScriptedWindow& inner) : inner_(inner) {}
    // May stay empty, in which case the wrapper only forwards and counts looks.
    std::function<void(MousePosition&)> onPoll;
    // Counts both kinds of look, nextEvent and pollMouse, which is what the sleeping test
    // measures.
    int64_t polls = 0;

    InputEvent nextEvent(int timeoutMs) override {
        ++polls;
        // The pointer is read and the hook run before the inner event is taken, so any change the
        // hook makes to the inner window is in place when that event is produced.
        const MousePosition seen = inner_.pollMouse();
        MousePosition p = seen;
        if (onPoll) onPoll(p);
        InputEvent event = inner_.nextEvent(timeoutMs);
        // The event's position is replaced only when the hook moved the pointer; otherwise
        // whatever position the inner window put in the event stands.
        if (p != seen) event.at = p;
        return event;
    }
    Key readKey() override { return inner_.readKey(); }
    // Same counting and hook as nextEvent, for code that polls the pointer without waiting for an
    // event.
    MousePosition pollMouse() override {
        ++polls;
        MousePosition p = inner_.pollMouse();
        if (onPoll) onPoll(p);
        return p;
    }
    int mouseButtons() const override { return inner_.mouseButtons(); }
    // Not an override: a passthrough the tests can call directly to set the inner window's button
    // state.
    void setMouseButtons(int state) { inner_.setMouseButtons(state); }
    bool windowGone() const override { return inner_.windowGone(); }
    void markGone() override { inner_.markGone(); }
    bool keyDownOrPressed(AsyncKey key) override { return inner_.keyDownOrPressed(key); }
    bool takeLeftPressIf(const std::function<bool(MousePosition)>& wanted) override {
        return inner_.takeLeftPressIf(wanted);
    }
    void minimize() override { inner_.minimize(); }
    void setClipboardText(const std::string& utf8) override { inner_.setClipboardText(utf8); }

private:
    ScriptedWindow& inner_;
};

// Builds the App on the wrapper instead of the scenario's own window, so hooked tests call this in
// place of s.run(); the script is still queued on the inner window.
void runHooked(Scenario& s, HookedWindow& window) {
    s.app = std::make_unique<App>(window, s.clock, s.surface);
    runProgram(*s.app);
}

// Dereferences s.app, so it is valid only once the run has built the App, inside then-callbacks or
// after the run.
StatisticsPanel& panel(Scenario& s) { return *s.app->statistics; }

// A click on the Bar chart icon and time for the count and the table.
ScriptedWindow& openPanel(Scenario& s) { return s.script().click(iconPoint(Icon::Statistics)).wait(200); }

// A navigation key as the window delivers it: its down state and its code.
void press(ScriptedWindow& w, AsyncKey key, Key code) { w.holdKey(key, true).key(code).holdKey(key, false).wait(40); }

// Scans the half-open box [x0, x1) by [y0, y1); an empty box finds nothing.
bool anyPixel(const Scenario& s, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (s.pixel(x, y) == c) return true;
    return false;
}

// Anything drawn over the grey background in a span of one text row.
bool inkInRow(const Scenario& s, int tableRow, int x0, int x1) {
    // Thirteen pixel rows from the row's top, and any colour but grey counts, so a highlight
    // counts as ink too.
    const int y = tableRowY(tableRow);
    for (int yy = y; yy < y + 13; ++yy)
        for (int x = x0; x < x1; ++x)
            if (s.pixel(x, yy) != palette::Grey) return true;
    return false;
}

// Silver anywhere between the label's left and the value's right edge is the highlight of that
// row.
bool rowInSilver(const Scenario& s, int tableRow) {
    return anyPixel(s, TableLabelX, tableRowY(tableRow), TableValueRight, tableRowY(tableRow) + 13, palette::Silver);
}

TEST(StatisticsPanel, ShowsTheTableOfFiveHundredTwelveZeroBytes) {
    Scenario s;
    s.folder.makeFile("zeros.bin", 512, 0);
    openPanel(s).close();
    s.run();

    const StatisticsPanel& st = panel(s);
    ASSERT_TRUE(st.countComplete);
    EXPECT_EQ(st.analysedName, "zeros.bin");
    EXPECT_EQ(st.countedBytes, 512u);
    const auto& rows = st.results.rows;
    EXPECT_EQ(rows[0].value, "0.000000");
    EXPECT_EQ(rows[1].value, "130560.00");
    EXPECT_EQ(rows[2].value, "0.0000");
    EXPECT_EQ(rows[3].value, "4.000000000");
    EXPECT_EQ(rows[4].value, "0.500000");
    EXPECT_EQ(rows[5].value, "4 096");
    EXPECT_EQ(rows[6].value, "0");
    // rows[7] carries the byte count, with a space between thousands, as the truncation test's
    // "300 001" also shows; rows[8] is byte value 0x00, counted 512 times.
    EXPECT_EQ(rows[7].value, "512");
    EXPECT_EQ(rows[8].value, "512");

    // Both status lines are blank while the table is shown.
    EXPECT_EQ(trimmed(s.statusLine(0)), "");
    EXPECT_EQ(trimmed(s.statusLine(1)), "");
    // The fifteen rules, the progress line wiped, the icon's underline back to grey.
    for (int k = 1; k < TableRows; ++k) EXPECT_EQ(s.pixel(200, tableRuleY(k)), palette::DimGrey) << k;
    EXPECT_EQ(s.pixel(200, 110), palette::Grey);
    EXPECT_EQ(s.pixel(220, 52), palette::Grey);
    // Sixteen rows of labels and values; values end at x 350, the mark after them.
    for (int r = 0; r < TableRows; ++r) {
        EXPECT_TRUE(inkInRow(s, r, 25, 120)) << "label of row " << r;
        EXPECT_TRUE(inkInRow(s, r, 300, 350)) << "value of row " << r;
        EXPECT_TRUE(inkInRow(s, r, 352, 375)) << "mark of row " << r;
    }
    // Byte value 0x00 is the most frequent: its bar reaches up to y 127;
    // the others have a count of 0 and no bar at all.
    EXPECT_EQ(s.pixel(425, 127), palette::DimGrey);
    EXPECT_EQ(s.pixel(425, 489), palette::DimGrey);
    EXPECT_EQ(s.pixel(425, 126), palette::Grey);
    // j starts at 1 to skip bar 0, the only byte value with a nonzero count.
    for (int j = 1; j < ChartBars; ++j) EXPECT_EQ(s.pixel(barLeft(j) + 25, 489), palette::Grey) << j;
}

TEST(StatisticsPanel, KeysMoveTheWindowWithinItsEnds) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(3000, 4));
    ScriptedWindow& w = openPanel(s);
    std::vector<int> seen;
    // Records the window's first row as drawn at this point of the script.
    auto note = [&] { seen.push_back(panel(s).drawnFirstByteRow); };
    w.then(note);
    press(w, AsyncKey::PageUp, PageUpKey);  // on the first window: nothing changes
    w.then(note);
    press(w, AsyncKey::End, EndKey);
    w.then(note);
    press(w, AsyncKey::PageDown, PageDownKey);  // on the last window: nothing changes
    w.then(note);
    press(w, AsyncKey::Up, UpKey);
    w.then(note);
    press(w, AsyncKey::Left, LeftKey);
    w.then(note);
    press(w, AsyncKey::PageUp, PageUpKey);
    w.then(note);
    press(w, AsyncKey::Right, RightKey);
    w.then(note);
    press(w, AsyncKey::Home, HomeKey);
    w.then(note);
    press(w, AsyncKey::Down, DownKey);
    w.then(note);
    press(w, AsyncKey::PageDown, PageDownKey);
    w.then(note);
    w.close();
    s.run();
    // Traced: byte rows start at 8, and the last window of eight starts at 256 (0xF8 to 0xFF). Up
    // and Left step back one, Right and Down forward one, and PageUp and PageDown move eight. Both
    // ends clamp, so PageUp at 8 and PageDown at 256 change nothing.
    EXPECT_EQ(seen, (std::vector<int>{8, 8, 256, 256, 255, 254, 246, 247, 8, 9, 17}));
}

TEST(StatisticsPanel, HomeAndEndShowTheFirstAndLastByteValues) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(3000, 5));
    ScriptedWindow& w = openPanel(s);
    int checked = 0;
    press(w, AsyncKey::End, EndKey);
    w.then([&] {
        ++checked;
        const StatisticsPanel& st = panel(s);
        // firstByteRow indexes the results' rows directly, so the eight rows from it are the eight
        // byte values on screen.
        EXPECT_EQ(st.results.rows[static_cast<size_t>(st.firstByteRow)].label.substr(0, 4), "0xF8");
        EXPECT_EQ(st.results.rows[static_cast<size_t>(st.firstByteRow + 7)].label.substr(0, 4), "0xFF");
    });
    press(w, AsyncKey::Home, HomeKey);
    w.then([&] {
        ++checked;
        const StatisticsPanel& st = panel(s);
        EXPECT_EQ(st.results.rows[static_cast<size_t>(st.firstByteRow)].label.substr(0, 4), "0x00");
    });
    w.close();
    s.run();
    EXPECT_EQ(checked, 2);
}

TEST(StatisticsPanel, RightButtonPicksTheWindowByHeight) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(3000, 6));
    ScriptedWindow& w = openPanel(s);
    struct Case {
        int y;
        int firstByteRow;
    };
    // Heights above the chart's top or below its bottom clamp to the first or last window; in
    // between the window grows with y, so y 200 gives 65 and y 300 gives 137.
    const Case cases[] = {{300, 137}, {120, 8}, {70, 8}, {465, 256}, {539, 256}, {200, 65}};
    std::vector<int> seen;
    w.moveTo(600, 300).rightPress();
    for (const Case& c : cases) w.moveTo(600, c.y).wait(40).then([&] { seen.push_back(panel(s).drawnFirstByteRow); });
    w.rightRelease();
    // Released, the pointer moves without scrolling.
    w.moveTo(600, 300).wait(40).then([&] { seen.push_back(panel(s).drawnFirstByteRow); });
    w.close();
    s.run();
    ASSERT_EQ(seen.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].firstByteRow) << "y " << cases[i].y;
    EXPECT_EQ(seen.back(), 65);
    // y 300 showed the rows from byte value 0x81 on.
    EXPECT_EQ(panel(s).results.rows[137].label.substr(0, 4), "0x81");
}

TEST(StatisticsPanel, PointingAtABarHighlightsItAndItsRow) {
    // 100 zeros and 50 ones: bar 0 is full height, bar 1 half as high.
    std::vector<uint8_t> bytes(100, 0);
    bytes.insert(bytes.end(), 50, 1);
    Scenario s;
    s.folder.makeFile("data.bin", bytes);
    ScriptedWindow& w = openPanel(s);
    // Twenty-five pixels into bar 1, well inside its width.
    const int bar1 = barLeft(1) + 25;
    int checked = 0;
    w.moveTo(bar1, 400).wait(40).then([&] {
        ++checked;
        // The hovered bar turns dark grey, and its table row 9 (8 + byte value 1) turns silver.
        EXPECT_EQ(s.pixel(bar1, 480), palette::DarkGrey);
        EXPECT_EQ(s.pixel(barLeft(0) + 25, 480), palette::DimGrey);
        EXPECT_TRUE(rowInSilver(s, 9)) << "the row of byte value 0x01";
        EXPECT_FALSE(rowInSilver(s, 8));
        EXPECT_EQ(panel(s).hoveredBar, 1);
    });
    // The grey space above the short bar highlights nothing.
    w.moveTo(bar1, 200).wait(40).then([&] {
        ++checked;
        EXPECT_EQ(s.pixel(bar1, 480), palette::DimGrey);
        EXPECT_FALSE(rowInSilver(s, 9));
        // hoveredBar still names the column, yet above a short bar neither the bar nor the row is
        // highlighted.
        EXPECT_EQ(panel(s).hoveredBar, 1);
    });
    // Between two bars nothing is highlighted either.
    w.moveTo(barLeft(2) - 5, 450).wait(40).then([&] {
        ++checked;
        EXPECT_EQ(panel(s).hoveredBar, BetweenBars);
        // No dark grey anywhere in the chart area means no bar is highlighted.
        EXPECT_FALSE(anyPixel(s, 400, 127, 900, 490, palette::DarkGrey));
    });
    w.close();
    s.run();
    EXPECT_EQ(checked, 3);
    // Bar 0 reaches y 127; bar 1, with half the count, is half as high
    // (490 - 181.5, rounded to even).
    EXPECT_EQ(s.pixel(barLeft(0) + 25, 127), palette::DimGrey);
    EXPECT_EQ(s.pixel(bar1, 308), palette::DimGrey);
    EXPECT_EQ(s.pixel(bar1, 307), palette::Grey);
}

TEST(StatisticsPanel, PressesBelowTheBarAndOnItsOwnIconChangeNothing) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(3000, 7));
    ScriptedWindow& w = openPanel(s);
    press(w, AsyncKey::End, EndKey);
    // Reaches the last window first, so that a restart, which would draw the first window, is
    // visible below.
    w.click(600, 300).wait(60).click(iconPoint(Icon::Statistics)).wait(200);
    bool checked = false;
    w.then([&] {
        checked = true;
        // A restart would have drawn the first window again.
        EXPECT_EQ(panel(s).drawnFirstByteRow, 256);
        EXPECT_EQ(trimmed(s.statusLine(0)), "");
    });
    w.key(EscapeKey).wait(60).close();
    s.run();
    EXPECT_TRUE(checked);
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad") << "Escape cleaned the window";
}

TEST(StatisticsPanel, AnEscapePressedBeforeThePanelDoesNotCloseIt) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(3000, 8));
    ScriptedWindow& w = s.script();
    // Escape in the idle loop: its key state still says "pressed".
    w.holdKey(AsyncKey::Escape, true).key(EscapeKey).holdKey(AsyncKey::Escape, false).wait(60);
    // Two pointer moves give the panel a chance to act on the earlier Escape's key state; it must
    // not.
    openPanel(s).moveTo(700, 300).wait(60).moveTo(710, 300).wait(60);
    std::string statusAfterMoves = "unchecked";
    w.then([&] { statusAfterMoves = trimmed(s.statusLine(0)); });
    w.close();
    s.run();
    EXPECT_TRUE(panel(s).countComplete);
    EXPECT_EQ(statusAfterMoves, "") << "still the panel, not the cleaned window";
}

TEST(StatisticsPanel, EscapeDuringTheCountAbandonsTheRun) {
    Scenario s;
    s.folder.makeFile("big.bin", randomBytes(3 * Chunk + 10, 9));
    // The key arrives with the press, so that the count's first look finds it.
    s.script().moveTo(iconPoint(Icon::Statistics)).leftPress(0).key(EscapeKey).leftRelease().wait(200).close();
    s.run();
    const StatisticsPanel& st = panel(s);
    EXPECT_FALSE(st.countComplete);
    // The count looks at the input before its first piece, so the Escape arrives with nothing
    // counted and no table drawn.
    EXPECT_EQ(st.countedBytes, 0u) << "the look comes before the first chunk is counted";
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad");
    EXPECT_FALSE(s.app->dataFile);
    EXPECT_EQ(s.pixel(200, tableRuleY(1)), palette::Grey) << "no table";
}

TEST(StatisticsPanel, ExitIconDuringTheCountEndsTheProgram) {
    Scenario s;
    s.folder.makeFile("big.bin", randomBytes(3 * Chunk + 10, 10));
    HookedWindow window(s.window);
    int looks = 0;
    window.onPoll = [&](MousePosition& p) {
        // Looks before the count has opened the data file are ignored, so the count starts at the
        // panel's own open.
        if (!s.app->dataFile) return;
        // The second look between chunks finds a press on the exit icon.
        if (++looks == 2) {
            p = {470, 30};
            s.window.setMouseButtons(LeftPressed);
        }
    };
    // The long grace keeps any close by the script's end far past the 10 000 ms bound checked
    // below.
    s.script().click(iconPoint(Icon::Statistics)).wait(200).setGraceMs(60000);
    runHooked(s, window);
    EXPECT_TRUE(s.window.windowGone());
    EXPECT_LT(s.clock.nowMs(), 10000) << "the exit icon ended the program, not the end of the script";
    // The first look comes before any piece and the second after the first, so exactly one piece
    // was counted.
    EXPECT_EQ(panel(s).countedBytes, Chunk);
    EXPECT_FALSE(panel(s).countComplete);
    // Ending the program mid-count leaves the file's bytes as they were.
    EXPECT_EQ(s.folder.read("big.bin"), randomBytes(3 * Chunk + 10, 10));
}

TEST(StatisticsPanel, AFileCutShortDuringTheCountIsDescribedByTheBytesRead) {
    Scenario s;
    const auto bytes = randomBytes(3 * Chunk, 11);
    s.folder.makeFile("big.bin", bytes);
    HookedWindow window(s.window);
    window.onPoll = [&](MousePosition&) {
        // The size test makes the hook truncate only once, on the first look while the file is
        // still whole.
        if (s.app->dataFile && fs::file_size(s.folder.path() + "/big.bin") == bytes.size())
            fs::resize_file(s.folder.path() + "/big.bin", 300001);
    };
    openPanel(s).close();
    runHooked(s, window);
    const StatisticsPanel& st = panel(s);
    ASSERT_TRUE(st.countComplete);
    EXPECT_EQ(st.countedBytes, 300001u);
    EXPECT_EQ(st.results.fileSize, 300001);
    EXPECT_EQ(std::accumulate(st.results.byteCounts.begin(), st.results.byteCounts.end(), int64_t{0}), 300001);
    // 300001 is odd and index 300000 is the last byte kept after truncation; it must be in the
    // counts.
    EXPECT_EQ(st.results.byteCounts[bytes[300000]] > 0, true) << "the odd last byte is counted";
    EXPECT_EQ(st.results.rows[7].value, "300 001");
}

TEST(StatisticsPanel, FiguresDescribeTheSizeAtOpenNotTheListedOne) {
    struct Case {
        size_t listed, atOpen;
    };
    // One file grows between the list's scan and the open and one shrinks; the figures follow the
    // bytes found at open.
    for (Case c : {Case{1000, 2001}, Case{2000, 999}}) {
        Scenario s;
        s.folder.makeFile("data.bin", randomBytes(c.listed, 12));
        // Replaces the file after the list was read but before the panel opens it.
        s.script().then([&] { s.folder.makeFile("data.bin", randomBytes(c.atOpen, 12)); });
        openPanel(s).close();
        s.run();
        EXPECT_EQ(s.app->files.entries.at(0).size, c.listed) << "the list still has the size it read";
        EXPECT_EQ(panel(s).countedBytes, c.atOpen);
        EXPECT_EQ(panel(s).results.fileSize, static_cast<int64_t>(c.atOpen));
    }
}

TEST(StatisticsPanel, OneByteFile) {
    Scenario s;
    s.folder.makeFile("one.bin", std::vector<uint8_t>{200});
    openPanel(s).close();
    s.run();
    const StatisticsPanel& st = panel(s);
    ASSERT_TRUE(st.countComplete);
    EXPECT_EQ(st.results.byteCounts[200], 1);
    EXPECT_EQ(st.results.rows[2].value, "200.0000");
    EXPECT_EQ(st.results.rows[3].value, "0.009000000");
    // Byte value 0 has no count here, so bar 0 draws nothing at its base.
    EXPECT_EQ(s.pixel(barLeft(0) + 25, 489), palette::Grey);
    EXPECT_EQ(s.pixel(200, 110), palette::Grey) << "the progress line is gone";
}

TEST(StatisticsPanel, AFileEmptiedSinceTheScanIsNotDescribed) {
    Scenario s;
    s.folder.makeFile("data.bin", 1000);
    // Empties the file after the scan, so the list still offers it with its old size.
    s.script().then([&] { fs::resize_file(fs::path(s.folder.path()) / "data.bin", 0); });
    openPanel(s).wait(1500).close();
    s.run();
    EXPECT_FALSE(panel(s).countComplete);
    EXPECT_EQ(panel(s).countedBytes, 0u);
    // The empty file makes the list be read again, and the new scan leaves the empty file out.
    EXPECT_EQ(s.app->files.count(), 0) << "a fresh scan leaves the empty file out";
    EXPECT_TRUE(s.folder.exists("data.bin"));
    EXPECT_EQ(s.pixel(200, tableRuleY(1)), palette::Grey) << "no table";
}

TEST(StatisticsPanel, AFileDeletedWhileShownRestartsForTheNextEntry) {
    for (bool twoFiles : {true, false}) {
        SCOPED_TRACE(twoFiles ? "two files" : "one file");
        Scenario s;
        s.folder.makeFile("a.bin", randomBytes(1000, 13));
        if (twoFiles) s.folder.makeFile("b.bin", 512, 0);
        std::string deleted;
        ScriptedWindow& w = openPanel(s);
        // Deletes whichever file the panel shows, after its table is drawn.
        w.then([&] {
            deleted = panel(s).analysedName;
            fs::remove(fs::path(s.folder.path()) / deleted);
        });
        // The pointer move gives the panel a look at the input, where it notices the file is gone.
        w.moveTo(700, 300).wait(300).close();
        s.run();
        ASSERT_FALSE(deleted.empty());
        EXPECT_FALSE(s.folder.exists(deleted)) << "the vanished file is not re-created";
        EXPECT_EQ(s.app->files.count(), twoFiles ? 1 : 0);
        if (twoFiles) {
            EXPECT_NE(panel(s).analysedName, deleted);
            EXPECT_TRUE(panel(s).countComplete) << "the statistics of the other file are shown";
            EXPECT_EQ(s.pixel(200, tableRuleY(1)), palette::DimGrey);
        }
    }
}

TEST(StatisticsPanel, AFileDeletedDuringTheCountIsNotRecreated) {
    Scenario s;
    s.folder.makeFile("big.bin", randomBytes(2 * Chunk, 14));
    HookedWindow window(s.window);
    window.onPoll = [&](MousePosition&) {
        // Deletes the file on the first look after the count opened it; the open handle still
        // reads to the end.
        if (s.app->dataFile && s.folder.exists("big.bin")) fs::remove(fs::path(s.folder.path()) / "big.bin");
    };
    openPanel(s).moveTo(700, 300).wait(300).close();
    runHooked(s, window);
    EXPECT_EQ(panel(s).countedBytes, 2 * Chunk) << "the open file is read to its end";
    EXPECT_FALSE(s.folder.exists("big.bin"));
    // The deleted file is dropped from the list once the count is over.
    EXPECT_EQ(s.app->files.count(), 0);
}

TEST(StatisticsPanel, AFolderChangedBeforeTheRunIsStillNoticedByTheList) {
    Scenario s;
    s.folder.makeFile("a.bin", 1000);
    ScriptedWindow& w = s.script();
    w.then([&] {
        s.folder.makeFile("b.bin", 1000);
        // A distinct stamp, however coarse the file system's clock.
        fs::last_write_time(s.folder.path(), fs::last_write_time(s.folder.path()) + std::chrono::hours(1));
    });
    // Escape, then the Lines icon, brings the list back; it must notice the changed folder stamp
    // and list both files.
    openPanel(s).key(EscapeKey).wait(60).click(iconPoint(Icon::Lines)).wait(200).close();
    s.run();
    EXPECT_EQ(s.app->files.count(), 2);
}

TEST(StatisticsPanel, WaitingSleepsUntilInputComes) {
    Scenario s;
    s.folder.makeFile("data.bin", 1000);
    HookedWindow window(s.window);
    int64_t pollsBefore = 0, pollsQuiet = 0, pollsAfterMove = 0;
    // pollsBefore is taken once the panel is open; pollsQuiet three quiet seconds later.
    openPanel(s).then([&] { pollsBefore = window.polls; }).wait(3000).then([&] { pollsQuiet = window.polls; });
    // The move comes right after the quiet span, so any poll after it belongs to the wake-up.
    s.script().moveTo(300, 300).then([&] { pollsAfterMove = window.polls; });
    s.script().close();
    runHooked(s, window);
    ASSERT_TRUE(panel(s).countComplete);
    // Three quiet seconds cost a look or so a second; a loop that never
    // slept would look thousands of times before the virtual clock moved on.
    EXPECT_GE(pollsQuiet - pollsBefore, 1);
    EXPECT_LE(pollsQuiet - pollsBefore, 4);
    EXPECT_GT(pollsAfterMove, pollsQuiet) << "a move ends the wait at once";
}

}  // namespace
}  // namespace vuzad
