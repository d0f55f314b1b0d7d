/*
 * Tests of the key editor panel, driven through a scripted window on a virtual clock. Each test
 * queues keys, clicks and `then` callbacks on the script, calls `run`, and checks afterwards what
 * the callbacks saved or the final state. Most tests start from `EditorScenario`, which has
 * already queued the Lock click, so every later step reaches an open panel for a 1000-byte file.
 * `Step` and `play` let table-driven cases mix typed digits, single keys and button clicks. The
 * pixel helpers compare screen regions with a colour, or with a cell drawn on a separate reference
 * surface.
 */
#include "features/encrypt/key_editor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/crypto/key_bits.h"
#include "platform/files.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::randomBytes;
using testing::Scenario;
using testing::sharedFonts;
using testing::trimmed;

// Short aliases that keep the case tables below on one line each.
constexpr Key Home = HomeKey, Up = UpKey, PageUp = PageUpKey, End = EndKey, Down = DownKey, PageDown = PageDownKey,
              Delete = DeleteKey;

// One step of a script: a key text, or a click on the button of a cell.
struct Step {
    // Sent only when `column` is negative and `digits` is empty, because `play` checks the other
    // two fields first.
    Key key;
    std::string digits;
    // -1 means no button; any value of 0 or more turns the step into a click on the cell at
    // (column, row).
    int column = -1;
    int row = 0;
};
// Leaves `digits` empty and `column` at -1, so `play` sends the key.
Step key(Key k) { return {k}; }
// `NoKey` is never sent, because `play` looks at `column` before anything else.
Step button(int column, int row) { return {NoKey, "", column, row}; }
Step text(const char* digits) { return {NoKey, digits}; }

// Queues one step on the script; nothing happens until the scenario runs.
void play(ScriptedWindow& w, const Step& step) {
    if (step.column >= 0) {
        w.click(editorCellCentreX(step.column), editorCellCentreY(step.row));
    } else if (!step.digits.empty()) {
        w.keys(step.digits);
    } else {
        w.key(step.key);
    }
}

// A scenario with one 1000-byte file whose key editor is open.
struct EditorScenario {
    Scenario s;
    // The file's bytes come from seed 21. The Lock click is queued here, so any step a test adds
    // later runs with the panel already open.
    EditorScenario() {
        s.folder.makeFile("data.bin", randomBytes(1000, 21));
        s.script().click(iconPoint(Icon::Lock)).wait(100);
    }
    ScriptedWindow& script() { return s.script(); }
    // Both accessors dereference the app's pointers without checking them.
    KeyEditor& editor() { return *s.app->keyEditor; }
    KeyBits& key() { return *s.app->key; }
};

// Collects pixels row by row, with x1 and y1 excluded: an 84 by 84 cell gives 7056 values in a
// fixed order, so two regions compare equal only if they match pixel for pixel.
std::vector<uint32_t> region(const Scenario& s, int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(s.pixel(x, y).rgb);
    return out;
}

// Returns at the first match, so a single stray pixel of `c` is enough to make the result true.
bool anyPixel(const Scenario& s, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (s.pixel(x, y) == c) return true;
    return false;
}

std::vector<uint32_t> cellPixels(const Scenario& s, int column, int row) {
    // Cells sit on a 90-pixel pitch from (95, 160) and are 84 pixels square. For example, column
    // 6, row 0 covers x 635 to 718 and y 160 to 243.
    const int left = 95 + 90 * column, top = 160 + 90 * row;
    return region(s, left, top, left + 84, top + 84);
}

// The display's inside, without its LightGrey border.
bool displayHas(const Scenario& s, Colour c) { return anyPixel(s, 187, 162, 357, 242, c); }

TEST(KeyEditor, OpensWithTheFileAndAnEmptyKey) {
    EditorScenario e;
    bool checked = false;
    e.script().then([&] {
        checked = true;
        EXPECT_EQ(trimmed(e.s.statusLine(1)), "Encrypt   1 000 bytes");
        EXPECT_EQ(trimmed(e.s.statusLine(0)), "");
        EXPECT_EQ(e.key().bitsOn(), 0u);
        EXPECT_EQ(e.editor().position, 0);
        EXPECT_TRUE(anyPixel(e.s, 25, 90, 120, 104, palette::Black)) << "the name of a plain file in Black";
        EXPECT_TRUE(displayHas(e.s, palette::DimGrey)) << "position 0, bit off";
        // The point lies 5 pixels into the row 2 cell of column 7, a spot that shows the cell fill
        // (DimGrey) only once the grid has been drawn.
        EXPECT_EQ(e.s.pixel(editorCellCentreX(7), 160 + 90 * 2 + 5), palette::DimGrey) << "the grid is drawn";
    });
    e.script().close();
    e.s.run();
    EXPECT_TRUE(checked);
}

// Keys and buttons move the position by the same rules; each case starts
// from Home.
TEST(KeyEditor, PositionFollowsKeysAndButtons) {
    const struct {
        std::vector<Step> steps;
        int32_t expected;
    } cases[] = {
        {{text("4063230")}, 4063230},
        {{text("4063231")}, 406323},    // reaching the last position by typing is refused
        {{text("40632301")}, 4063230},  // a seven-digit position takes no more digits
        {{text("7"), key(BackspaceKey)}, 0},
        {{text("4063230"), key(BackspaceKey)}, 406323},
        {{key(End), key(Up)}, 4063231},
        {{key(Down)}, 0},
        {{text("50"), key(PageDown)}, 0},
        {{text("50"), key(PageUp)}, 150},
        {{text("123"), key(Home)}, 0},
        {{button(6, 0), button(6, 0), button(6, 0)}, 3},  // UP
        {{button(7, 0)}, 100},                            // PGUP
        {{text("50"), button(7, 2)}, 0},                  // PGDN
        {{button(5, 2), button(6, 2)}, 4063230},          // END, DOWN
        {{text("77"), button(5, 1)}, 7},                  // BKSP
        {{text("99"), button(5, 0)}, 0},                  // HOME
    };
    // A single scenario serves every case; the Home key queued before each case resets the
    // position, so no case depends on the one before it.
    EditorScenario e;
    // Each slot starts at -1, so a callback that never ran shows up as -1 instead of as a valid
    // position.
    std::vector<int32_t> seen(std::size(cases), -1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        e.script().key(Home);
        for (const Step& step : cases[i].steps) play(e.script(), step);
        // `i` is captured by value, so each callback writes its own slot when it finally runs
        // during `run`.
        e.script().then([&, i] { seen[i] = e.editor().position; });
    }
    e.script().close();
    e.s.run();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].expected) << "case " << i;
}

// Draws a digit where a digit cell shows it, on a surface of its own.
std::vector<uint32_t> referenceDigitCell(int column, int row, char digit) {
    // Rebuilds one pad cell as the editor draws it, using the same shared fonts: a DimGrey box
    // with a DarkGrey border on Grey, then the digit in font 25, Grey on DimGrey.
    Surface ref(&sharedFonts());
    ref.clear(palette::Grey);
    const int left = 95 + 90 * column, top = 160 + 90 * row;
    ref.box(left, top, left + 84, top + 84, 0, palette::DarkGrey, Fill::solid(palette::DimGrey));
    ref.setFont(25);
    ref.setForeground(palette::Grey);
    ref.setBackground(palette::DimGrey);
    const TextSize zero = ref.textSize("0");
    // The digit is centred using the size of "0" in a 90-pixel slot, so every digit starts from
    // the same point; with `zero.width` 20 in column 1, x is 92 + 90 + 35 = 217.
    ref.setPosition(92 + 90 * column + (90 - zero.width) / 2, 247 + 90 * (row - 1) + (90 - zero.height) / 2);
    ref.print(std::string(1, digit));
    std::vector<uint32_t> out;
    for (int y = top; y < top + 84; ++y)
        for (int x = left; x < left + 84; ++x) out.push_back(ref.pixel(x, y).rgb);
    return out;
}

TEST(KeyEditor, ShuffledPadTypesTheDigitWrittenOnEachCell) {
    EditorScenario e;
    std::string order;
    std::vector<int32_t> typed(10, -1);
    e.script().then([&] {
        order = e.editor().padOrder;
        for (int i = 0; i < 10; ++i) {
            // Pad index i maps to column i % 5 and row 1 + i / 5; for example, index 7 is column
            // 2, row 2.
            const int column = i % 5, row = 1 + i / 5;
            EXPECT_EQ(cellPixels(e.s, column, row), referenceDigitCell(column, row, order[i]))
                << "cell " << i << " shows " << order[i];
        }
    });
    // Each click comes right after Home, so the position afterwards equals the digit the cell
    // typed.
    for (int i = 0; i < 10; ++i) {
        e.script().key(Home);
        play(e.script(), button(i % 5, 1 + i / 5));
        e.script().then([&, i] { typed[i] = e.editor().position; });
    }
    // A new opening draws a new order.
    std::string secondOrder;
    // Escape leaves the panel and the Lock click opens it again, which draws the pad order anew.
    e.script().key(EscapeKey).wait(100).click(iconPoint(Icon::Lock)).wait(100).then([&] {
        secondOrder = e.editor().padOrder;
    });
    e.script().close();
    e.s.run();

    std::string sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorting checks that the order holds each digit exactly once.
    ASSERT_EQ(sorted, "0123456789");
    EXPECT_NE(order, "0123456789") << "the pad is shuffled";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(typed[i], order[i] - '0') << "cell " << i;
    EXPECT_NE(secondOrder, order);
}

TEST(KeyEditor, FindWrapsRoundAndDeleteClearsEverything) {
    EditorScenario e;
    std::vector<int32_t> found;
    // Queues a callback that saves the position at that point in the script.
    auto record = [&] { e.script().then([&] { found.push_back(e.editor().position); }); };
    // Turns on bits 10 and 500 and leaves the position at 600. The space key is FIND, which has no
    // bit on past 600 and so wraps round to 10.
    e.script().keys("10").key(EnterKey).key(Home).keys("500").key(EnterKey).key(Home).keys("600");
    e.script().key(Key::character(' '));
    record();  // 10: past the last one on, round to the first
    e.script().key(Key::character(' '));
    record();                        // 500
    play(e.script(), button(7, 1));  // FIND
    record();                        // 10
    // Delete clears every bit and sets the position back to 0.
    e.script().key(Delete);
    e.script().then([&] {
        EXPECT_EQ(e.key().bitsOn(), 0u);
        EXPECT_FALSE(e.key().bit(10));
        EXPECT_FALSE(e.key().bit(500));
    });
    record();  // 0
    // With no bit on, FIND leaves the position where it was.
    e.script().keys("33").key(Key::character(' '));
    record();  // 33: no bit on, FIND does nothing
    e.script().key(EnterKey).key(Key::character(' '));
    record();                        // 33: the only bit on is the current one
    // The DEL button with a bit on acts like the Delete key: no bits left, and the position goes
    // to 0.
    play(e.script(), button(6, 1));  // DEL with one bit on
    record();                        // 0
    e.script().keys("44");
    play(e.script(), button(6, 1));  // DEL with no bit on still resets the position
    record();                        // 0
    e.script().close();
    e.s.run();
    EXPECT_EQ(found, (std::vector<int32_t>{10, 500, 10, 0, 33, 33, 0, 0}));
    EXPECT_EQ(e.key().bitsOn(), 0u);
}

// Keys typed faster than the editor's old 20 ms look each reach the
// position: a lost digit would build a key nobody can type again.
TEST(KeyEditor, DigitsTypedTenMillisecondsApartAllCount) {
    EditorScenario e;
    // Digits arrive 10 ms apart; the 50 ms wait lets the last one be handled before the panel
    // closes.
    e.script().keys("4063230", 10).wait(50);
    e.script().close();
    e.s.run();
    EXPECT_EQ(e.editor().position, 4063230);
}

// A seven-digit position reaches left of the cleared area's old start; after
// Delete nothing of it may stay on the display.
TEST(KeyEditor, ALongPositionLeavesNoRemnantWhenReplaced) {
    EditorScenario e;
    bool wide = false;
    // The strip from x 187 to 196 is checked for either text colour, because the digits are drawn
    // in LightGrey or DimGrey depending on the state of the bit.
    e.script().keys("4063230").then([&] {
        wide = anyPixel(e.s, 187, 162, 197, 242, palette::LightGrey) ||
               anyPixel(e.s, 187, 162, 197, 242, palette::DimGrey);
    });
    // Delete resets the position to 0, which is drawn narrower, so any pixels left in the strip
    // would come from the old seven-digit number.
    e.script().key(Delete).wait(50);
    e.script().close();
    e.s.run();
    ASSERT_TRUE(wide) << "the long position is drawn left of x 198";
    EXPECT_FALSE(anyPixel(e.s, 187, 162, 197, 242, palette::DimGrey));
    EXPECT_FALSE(anyPixel(e.s, 187, 162, 197, 242, palette::LightGrey));
}

TEST(KeyEditor, EmptyKeyIsRefusedForASecondAndThePanelStays) {
    EditorScenario e;
    const std::vector<uint8_t> before = e.s.folder.read("data.bin");
    // The notice lasts through a pause, which the virtual clock skips at
    // once; the surface's change listener sees what is drawn meanwhile.
    bool shown = false;
    // -1 marks "not seen"; both times are read from the virtual clock.
    int64_t shownAt = -1, goneAt = -1;
    e.script().then([&] {
        // The listener is installed inside a callback, so it starts watching only once the panel
        // is open.
        e.s.surface.setChangeListener([&] {
            const bool now = trimmed(e.s.statusLine(0)) == "Empty key";
            if (now && !shown) shownAt = e.s.clock.nowMs();
            // Only the first disappearance after the notice counts, so later redraws cannot move
            // `goneAt`.
            if (!now && shown && goneAt < 0) goneAt = e.s.clock.nowMs();
            shown = shown || now;
        });
    });
    // Cell (0, 0) is the start button; with no bits on, it shows the refusal instead of starting a
    // run.
    play(e.script(), button(0, 0));
    // The 1500 ms wait outlasts the notice, and the digit typed after it proves the panel is still
    // open.
    e.script().wait(1500).keys("5");
    e.script().then([&] {
        e.s.surface.setChangeListener({});
        EXPECT_EQ(e.editor().position, 5) << "still in the panel";
        EXPECT_EQ(trimmed(e.s.statusLine(0)), "") << "the previous text is back";
    });
    e.script().close();
    e.s.run();
    EXPECT_TRUE(shown);
    // On the virtual clock the notice lasts exactly 1000 ms.
    EXPECT_EQ(goneAt - shownAt, 1000);
    EXPECT_EQ(e.s.folder.read("data.bin"), before);
}

TEST(KeyEditor, DisplayShowsTheBitAndHidesOnRequest) {
    EditorScenario e;
    e.script().keys("5").key(EnterKey).then([&] {
        EXPECT_TRUE(e.key().bit(5));
        EXPECT_TRUE(displayHas(e.s, palette::LightGrey)) << "a position that is on is written in LightGrey";
        EXPECT_FALSE(displayHas(e.s, palette::DimGrey));
    });
    // Button (4, 0) toggles `displayShown`; the same button shows the display again at the second
    // press.
    play(e.script(), button(4, 0));  // HIDE
    e.script().then([&] {
        EXPECT_FALSE(e.editor().displayShown);
        EXPECT_FALSE(displayHas(e.s, palette::LightGrey));
        EXPECT_FALSE(displayHas(e.s, palette::DimGrey));
    });
    e.script().key(Up).key(EnterKey).then([&] {
        EXPECT_TRUE(e.key().bit(6)) << "toggling works while the display is hidden";
        EXPECT_FALSE(displayHas(e.s, palette::LightGrey)) << "and shows nothing";
    });
    play(e.script(), button(4, 0));  // SHOW
    e.script().then([&] {
        EXPECT_TRUE(e.editor().displayShown);
        EXPECT_TRUE(displayHas(e.s, palette::LightGrey)) << "position 6 drawn again, on";
    });
    e.script().key(EnterKey).then([&] { EXPECT_TRUE(displayHas(e.s, palette::DimGrey)) << "now off"; });
    e.script().close();
    e.s.run();
}

TEST(KeyEditor, DisplayClickTogglesAndTheLockIconIsIgnored) {
    EditorScenario e;
    std::string statusBefore;
    e.script().then([&] { statusBefore = e.s.statusLine(1); });
    // (270, 200) falls inside the display area, and a click there toggles the bit at position 0.
    e.script().click(270, 200);
    e.script().then([&] { EXPECT_TRUE(e.key().bit(0)); });
    // The panel is already open, so this Lock click must leave the key, the position and the label
    // as they were.
    e.script().click(iconPoint(Icon::Lock)).wait(100);
    e.script().keys("3");
    e.script().then([&] {
        EXPECT_EQ(e.key().bitsOn(), 1u) << "the Lock icon neither reopened the panel nor cleared the key";
        EXPECT_EQ(e.editor().position, 3);
        EXPECT_EQ(e.s.statusLine(1), statusBefore);
    });
    e.script().close();
    e.s.run();
}

TEST(KeyEditor, APressIsCancelledWhenThePointerLeavesTheButton) {
    EditorScenario e;
    // Presses UP and moves off the button before releasing, so the press is cancelled.
    e.script()
        .moveTo(editorCellCentreX(6), editorCellCentreY(0))
        .leftPress()
        .then([&] { EXPECT_EQ(e.s.pixel(95 + 90 * 6, 200), palette::Grey) << "the pressed look"; })
        .moveTo(600, 450)
        .leftRelease()
        .wait(50);
    e.script().then([&] {
        EXPECT_EQ(e.editor().position, 0);
        EXPECT_EQ(e.s.pixel(95 + 90 * 6, 200), palette::DarkGrey) << "the normal look again";
    });
    // A full click on the same button moves the position from 0 to 1.
    play(e.script(), button(6, 0));
    e.script().then([&] { EXPECT_EQ(e.editor().position, 1); });
    e.script().close();
    e.s.run();
}

// A key typed while a button is held waits for the release: the button's
// work comes first, then the key's.
TEST(KeyEditor, AKeyTypedWhileAButtonIsHeldFollowsTheButton) {
    EditorScenario e;
    int32_t whileHeld = -1;
    // The digit typed while UP is held waits: UP first makes the position 1, and the "5" then
    // makes it 15.
    e.script()
        .moveTo(editorCellCentreX(6), editorCellCentreY(0))  // UP
        .leftPress()
        .keys("5")
        .then([&] { whileHeld = e.editor().position; })
        .leftRelease()
        .wait(50);
    int32_t afterRelease = -1;
    e.script().then([&] { afterRelease = e.editor().position; });
    // Off the button the press is cancelled, and the key still counts.
    e.script().key(Home).moveTo(editorCellCentreX(6), editorCellCentreY(0)).leftPress().keys("7");
    e.script().moveTo(600, 450).leftRelease().wait(50);
    int32_t afterCancel = -1;
    e.script().then([&] { afterCancel = e.editor().position; });
    e.script().close();
    e.s.run();
    EXPECT_EQ(whileHeld, 0);
    EXPECT_EQ(afterRelease, 15) << "UP, then the digit";
    EXPECT_EQ(afterCancel, 7);
}

// The start button counts a release up to the edge of its box: right of
// and below its hit area too, but not on the box's own edges.
TEST(KeyEditor, TheStartButtonCountsAReleaseInsideItsBox) {
    struct Case {
        int x, y;
        bool starts;
    };
    // Releases at x 96 to 179 and y 162 to 243 start a run; the box's own edges at x 95 and 180
    // and at y 161 and 244 do not.
    const Case cases[] = {
        {96, 162, true},  {179, 243, true},  {178, 200, true},  {150, 243, true},
        {95, 200, false}, {180, 200, false}, {150, 161, false}, {150, 244, false},
    };
    EditorScenario e;
    std::vector<bool> started;
    for (const Case& c : cases) {
        // One bit on, so that a counted release starts a run, which empties the key.
        e.script().key(Delete).key(EnterKey);
        e.script().moveTo(editorCellCentreX(0), editorCellCentreY(0)).leftPress().moveTo(c.x, c.y).leftRelease();
        // A run always leaves the key empty, so zero bits on is the sign that the release started
        // one.
        e.script().wait(100).then([&] { started.push_back(e.key().bitsOn() == 0); });
    }
    e.script().close();
    e.s.run();
    ASSERT_EQ(started.size(), std::size(cases));
    for (size_t i = 0; i < started.size(); ++i)
        EXPECT_EQ(started[i], cases[i].starts) << cases[i].x << "," << cases[i].y;
}

TEST(KeyEditor, BitsOnLineCountsAndRandomButtonMoves) {
    EditorScenario e;
    const auto bitsLineHasText = [&] { return anyPixel(e.s, 25, 494, 120, 507, palette::Silver); };
    e.script().then([&] { EXPECT_FALSE(bitsLineHasText()); });
    // "1" and Enter set bit 1; the "2" typed next extends the position to 12, so the second Enter
    // sets bit 12.
    e.script().keys("1").key(EnterKey).keys("2").key(EnterKey).then([&] {
        EXPECT_EQ(e.key().bitsOn(), 2u);
        EXPECT_TRUE(e.key().bit(1));
        EXPECT_TRUE(e.key().bit(12));
        EXPECT_TRUE(bitsLineHasText());
    });
    // Region 25 to 119 by 494 to 506 holds the bits-on line, whose text is drawn in Silver.
    e.script().key(Delete).then([&] { EXPECT_FALSE(bitsLineHasText()) << "a count of 0 shows blanks only"; });
    // Button (3, 0) jumps to a random position between 1 and `KeyMaxPosition`.
    play(e.script(), button(3, 0));  // RND
    e.script().then([&] {
        EXPECT_GT(e.editor().position, 0);
        EXPECT_LE(e.editor().position, KeyMaxPosition);
    });
    e.script().close();
    e.s.run();
}

TEST(KeyEditor, EscapeAndOtherIconsLeaveThePanelWithoutTheKey) {
    {
        // Each block uses a fresh scenario, so the two ways of leaving the panel are tested apart.
        EditorScenario e;
        e.script().keys("5").key(EnterKey).key(EscapeKey).wait(100);
        e.script().then([&] {
            EXPECT_EQ(trimmed(e.s.statusLine(0)), "Vuzad");
            EXPECT_EQ(e.key().bitsOn(), 0u);
        });
        // The panel is gone, so the "7" never reaches the editor, and its position stays at 5.
        e.script().keys("7").close();
        e.s.run();
        EXPECT_EQ(e.editor().position, 5) << "keys after Escape do not reach the panel";
    }
    {
        EditorScenario e;
        e.script().keys("5").key(EnterKey).click(iconPoint(Icon::Help)).wait(100);  // the help icon
        e.script().then([&] { EXPECT_EQ(e.key().bitsOn(), 0u); });
        e.script().keys("7").close();
        e.s.run();
        EXPECT_EQ(e.editor().position, 5);
    }
}

// After a run the panel stays for the same file: the start button reads the
// opposite action, the pad keeps its order, the key is empty.
TEST(KeyEditor, AfterARunTheStartButtonOffersTheOppositeAction) {
    EditorScenario e;
    std::vector<uint32_t> encLabel, decLabel, encAgain, padBefore, padAfter;
    std::string orderBefore, orderAfter;
    e.script().then([&] {
        encLabel = cellPixels(e.s, 0, 0);
        // These rows cover the pad, which must look the same after a run.
        padBefore = region(e.s, 95, 250, 545, 430);
        orderBefore = e.editor().padOrder;
    });
    e.script().keys("9").key(EnterKey);
    // The first run encrypts the file; the start button then reads the opposite action.
    play(e.script(), button(0, 0));
    e.script().wait(100).then([&] {
        decLabel = cellPixels(e.s, 0, 0);
        padAfter = region(e.s, 95, 250, 545, 430);
        orderAfter = e.editor().padOrder;
        EXPECT_TRUE(e.s.app->files.selected()->encrypted);
        EXPECT_TRUE(anyPixel(e.s, 25, 90, 120, 104, palette::Cream)) << "the name of a marked file in Cream";
        EXPECT_EQ(e.editor().position, 0);
        EXPECT_EQ(e.key().bitsOn(), 0u);
    });
    // A second run with bit 9 decrypts the file again, and the start label goes back to its first
    // look.
    e.script().keys("9").key(EnterKey);
    play(e.script(), button(0, 0));
    e.script().wait(100).then([&] { encAgain = cellPixels(e.s, 0, 0); });
    e.script().close();
    e.s.run();
    EXPECT_NE(decLabel, encLabel);
    EXPECT_EQ(encAgain, encLabel);
    EXPECT_EQ(padAfter, padBefore);
    EXPECT_EQ(orderAfter, orderBefore);
    EXPECT_FALSE(e.s.app->files.selected()->encrypted);
}

TEST(KeyEditor, AFileHeldElsewhereIsRefusedBeforeThePanelOpens) {
    Scenario s;
    s.folder.makeFile("data.bin", randomBytes(1000, 22));
    OpenStatus status;
    // `holder` keeps its exclusive open until the end of the test, so the Lock click finds the
    // file taken.
    DataFile holder = DataFile::openExclusive("data.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    s.script().click(iconPoint(Icon::Lock)).wait(1500).close();
    s.run();
    // Cell (7, 2) stays the Grey background, which shows that the grid and panel were never drawn.
    EXPECT_EQ(s.pixel(editorCellCentreX(7), editorCellCentreY(2)), palette::Grey) << "no panel";
    EXPECT_EQ(s.app->key->bitsOn(), 0u);
}

}  // namespace
}  // namespace vuzad
