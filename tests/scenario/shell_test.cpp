/*
 * Scenario and unit tests of the shell and tool bar. They cover the first window and Escape, the
 * rows of the help lines, and the commands for going up and finding the next encrypted file. They
 * also cover closing while idle, the exit and minimize icons, hover ranges and marks, and a close
 * asked during a run. Window tests build a Scenario, script presses, moves and checks, and call
 * run(). Command tests run an empty script first, set shell fields directly, and read what
 * carryOut returns. One test checks that Scenario itself fails when script steps are left over
 * after the program ends.
 */
#include <cmath>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "shell/help.h"
#include "support/scenario.h"
#include "ui/command.h"
#include "ui/tool_bar.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::Scenario;
using testing::trimmed;

// Scans the half-open range [x0, x1) of row y and stops at the first pixel of colour c.
bool rowHasColour(const Scenario& s, int y, int x0, int x1, Colour c) {
    for (int x = x0; x < x1; ++x)
        if (s.pixel(x, y) == c) return true;
    return false;
}

TEST(Shell, StartsWithTheToolBarStripAndTheCleanWindow) {
    Scenario s;
    s.script().close();
    s.run();
    EXPECT_EQ(s.pixel(700, 30), palette::Silver) << "the empty right end of the bar";
    EXPECT_EQ(s.pixel(700, 60), palette::Silver);
    EXPECT_EQ(s.pixel(700, 61), palette::Grey);
    EXPECT_EQ(s.pixel(450, 300), palette::Grey);
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad");
    EXPECT_FALSE(trimmed(s.statusLine(1)).empty()) << "the owner notice";
}

TEST(Shell, EscapeCleansTheAreaBelowTheBar) {
    Scenario s;
    s.script().click(iconPoint(Icon::Help)).wait(200).key(EscapeKey).wait(100).close();  // help first, then Escape
    s.run();
    // Help text is drawn in Black, so no Black on these rows shows that Escape cleared it.
    for (int y : {63, 100, 300, 539}) EXPECT_FALSE(rowHasColour(s, y, 0, 900, palette::Black)) << y;
    EXPECT_EQ(s.pixel(5, 62), palette::Grey);
    EXPECT_EQ(trimmed(s.statusLine(0)), "Vuzad");
    // The product name is drawn in Silver on status line 1.
    bool silverText = false;
    // The scanned rows are 492 to 505 and x 25 to 79; one Silver pixel anywhere there counts.
    for (int y = 492; y < 506; ++y) silverText |= rowHasColour(s, y, 25, 80, palette::Silver);
    EXPECT_TRUE(silverText);
}

TEST(Shell, HelpLinesFallOnTheirRows) {
    // Top row of each of the 23 help lines. A line has ink in the 12 rows from its top, between x
    // 50 and 889, just when its text is not empty, and the row above it has no Black.
    const int expected[23] = {94,  112, 130, 149, 167, 186, 204, 222, 241, 259, 278, 296,
                              314, 333, 351, 370, 388, 406, 425, 443, 462, 480, 498};
    Scenario s;
    s.script().click(iconPoint(Icon::Help)).wait(100).close();
    s.run();
    auto lines = helpText(s.app->updateDate, s.app->systemVersion);
    for (int i = 0; i < 23; ++i) {
        bool ink = false;
        for (int y = expected[i]; y < expected[i] + 12; ++y) ink |= rowHasColour(s, y, 50, 890, palette::Black);
        EXPECT_EQ(ink, !lines[i].empty()) << "help line " << i;
        // Nothing of line i reaches above its row.
        EXPECT_FALSE(rowHasColour(s, expected[i] - 1, 50, 890, palette::Black)) << "above help line " << i;
    }
    EXPECT_EQ(lines[18], "Version 10 - Updated on  2017 March 29");
    // The system's own name and version, never a fixed word.
#ifdef _WIN32
    EXPECT_EQ(lines[19].rfind("This operating system - Windows version ", 0), 0u) << lines[19];
#else
    EXPECT_EQ(lines[19].rfind("This operating system - Linux ", 0), 0u) << lines[19];
#endif
    // The whole line must equal the prefix plus systemVersionText(), so no fixed word replaces the
    // system's own name.
    EXPECT_EQ(lines[19], "This operating system - " + systemVersionText());
}

TEST(Shell, BackspaceAtTheTopFolderDoesNothing) {
    Scenario s;
    s.script().close();
    s.run();
    // carryOut is called after run(), with the field set by hand; it returns the next step rather
    // than taking it. At depth 0 it returns IdleLoop and leaves the depth at 0, and at depth 2 it
    // returns GoToParentFolder.
    s.app->shell.folderDepth = 0;
    EXPECT_EQ(carryOut(*s.app, Command::GoUp), Next::IdleLoop);
    EXPECT_EQ(s.app->shell.folderDepth, 0);
    s.app->shell.folderDepth = 2;
    EXPECT_EQ(carryOut(*s.app, Command::GoUp), Next::GoToParentFolder);
}

TEST(Shell, FindNextRequestOnAShortPageOnlyShowsTheList) {
    Scenario s;
    s.script().close();
    s.run();
    // At 16 rows per page the request only shows the list; at 17 it goes on to FindNextEncrypted.
    s.app->shell.rowsPerPage = 16;
    EXPECT_EQ(carryOut(*s.app, Command::FindNextEncrypted), Next::ShowFileList);
    s.app->shell.rowsPerPage = 17;
    EXPECT_EQ(carryOut(*s.app, Command::FindNextEncrypted), Next::FindNextEncrypted);
}

TEST(Shell, ClosingTheWindowWhileIdleEndsTheProgram) {
    Scenario s;
    s.script().wait(500).close();
    s.run();  // returns: the trampoline reached the end
    EXPECT_TRUE(s.window.windowGone());
    // The close comes at 500 ms, so ending before 700 ms leaves less than 200 ms for the program
    // to notice it.
    EXPECT_LT(s.clock.nowMs(), 700) << "the end comes within a polling round of the close";
}

TEST(ToolBar, ExitIconEndsTheProgramAndMinimizeAsksTheWindow) {
    Scenario s;
    // The press ends the program; a release would come after its end.
    s.script().click(iconPoint(Icon::Minimize)).wait(100).moveTo(iconPoint(Icon::Exit)).leftPress();
    // The long grace keeps the script's end from ending the run, so only the exit icon can end it
    // within 10 s.
    s.script().setGraceMs(60000);
    s.run();
    EXPECT_EQ(s.window.minimizeCount, 1);
    EXPECT_LT(s.clock.nowMs(), 10000) << "the exit icon ended the program, not the end of the script";
}

// A check scheduled after the program's end would never run; the scenario
// says so instead of passing without it.
TEST(Scenario, ScriptLeftOverFailsTheScenario) {
    // EXPECT_NONFATAL_FAILURE passes only if the block reports exactly one non-fatal failure
    // containing the given text; here that is the leftover `then` after the press on the exit
    // icon.
    EXPECT_NONFATAL_FAILURE(
        {
            Scenario s;
            s.script().moveTo(iconPoint(Icon::Exit)).leftPress().wait(100).then([] {});
            s.run();
        },
        "the program ended before the script did");
}

TEST(ToolBar, HoverRangesFollowTheTable) {
    struct Case {
        int x;
        int first;
    } cases[] = {{29, 29}, {68, 29}, {69, 69}, {200, 200}, {243, 243}, {457, 457}, {458, 457}, {420, 418}, {419, 377}};
    for (const auto& c : cases) {
        auto r = hoverRangeAt(c.x);
        ASSERT_TRUE(r) << c.x;
        EXPECT_EQ(r->first, c.first) << c.x;
    }
    EXPECT_FALSE(hoverRangeAt(28));
    EXPECT_FALSE(hoverRangeAt(498));
}

TEST(ToolBar, HoverMarkFollowsThePointerAndLeavesWithIt) {
    Scenario s;
    bool drawnUnderLock = false, drawnUnderHelp = false, erasedOutside = false;
    // The hover mark is read at y 52: Grey under the pointed icon and Silver elsewhere, and it
    // goes away once the pointer drops below the bar.
    s.script()
        .moveTo(130, 30, 50)
        .then([&] { drawnUnderLock = s.pixel(130, 52) == palette::Grey && s.pixel(300, 52) == palette::Silver; })
        .moveTo(400, 40, 50)
        .then([&] { drawnUnderHelp = s.pixel(400, 52) == palette::Grey && s.pixel(130, 52) == palette::Silver; })
        .moveTo(400, 200, 50)
        .then([&] { erasedOutside = s.pixel(400, 52) == palette::Silver; })
        .close();
    s.run();
    EXPECT_TRUE(drawnUnderLock);
    EXPECT_TRUE(drawnUnderHelp);
    EXPECT_TRUE(erasedOutside);
}

}  // namespace
}  // namespace vuzad

namespace vuzad {
namespace {

using testing::Scenario;
using testing::trimmed;

// While a run writes, the Exit icon is greyed and a close asked of the window
// is refused with a text; once the run is over, closing works again.
TEST(Shell, ACloseDuringARunIsRefusedWithAText) {
    Scenario s;
    const int doorX = 462, doorY = 30;  // the door's dark edge
    Colour normal, greyed, after;
    bool goneDuring = true, goneAfter = false;
    std::string said, pressSaid;
    int pressLeft = LeftPressed;
    s.script().moveTo(iconPoint(Icon::Exit)).wait(200).then([&] {
        normal = s.pixel(doorX, doorY);
        {
            // While `held` lives, the app acts as though a run is writing. duringRun is set, and
            // calling it does what the run does between two pieces of work, including handling the
            // close asked just before.
            CloseHeldDuringRun held(*s.app);
            greyed = s.pixel(doorX, doorY);
            s.window.askToClose();
            ASSERT_TRUE(s.app->duringRun);
            s.app->duringRun();  // what the run does between two pieces of work
            goneDuring = s.window.windowGone();
            said = trimmed(s.statusLine(0));
            // A press on the greyed Exit icon is refused and used up.
            s.app->shell.statusLines[0].clear();
            s.window.setMouseButtons(LeftPressed);
            s.app->duringRun();
            pressSaid = trimmed(s.statusLine(0));
            // The refused press is used up: the window reports no button held afterwards.
            pressLeft = s.window.mouseButtons();
        }
        // Once `held` is gone the icon looks as before, a close is taken at once, and duringRun is
        // empty again.
        after = s.pixel(doorX, doorY);
        s.window.askToClose();
        goneAfter = s.window.windowGone();
    });
    s.run();
    EXPECT_EQ(normal, palette::Grey);
    EXPECT_NE(greyed, normal) << "the Exit icon is greyed during the run";
    EXPECT_EQ(after, normal);
    EXPECT_FALSE(goneDuring);
    EXPECT_EQ(said, "Not closed: wait for the file to be finished");
    EXPECT_EQ(pressSaid, said);
    EXPECT_EQ(pressLeft, NoButton);
    EXPECT_TRUE(goneAfter);
    EXPECT_FALSE(s.app->duringRun);
}

}  // namespace
}  // namespace vuzad
