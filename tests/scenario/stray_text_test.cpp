// Texts that one function leaves on the status lines must not outlive it:
// each function starts on status lines of its own, a refused open leaves no
// "Doing ..." behind, and an editor whose file vanished does not stay open.
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "base/file_time.h"
#include "features/encrypt/key_editor.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

namespace fs = std::filesystem;
using testing::iconPoint;
using testing::randomBytes;
using testing::Scenario;
using testing::setOwnAttribute;
using testing::trimmed;

constexpr int StatusLine1Top = 492;
constexpr int StatusLine2Top = 511;

// Silver ink (the status lines' colour) on a status line's rows, right of x0.
bool silverRightOf(const Scenario& s, int top, int x0) {
    for (int y = top; y < top + 14; ++y)
        for (int x = x0; x < 900; ++x)
            if (s.pixel(x, y) == palette::Silver) return true;
    return false;
}

// The width the status line's present text takes, plus a margin.
int textEnd(Scenario& s, int line) {
    s.surface.setFont(8);
    return StatusX + s.surface.textSize(trimmed(s.statusLine(line))).width + 4;
}

TEST(StrayText, TheHardLinkNoteGoesWhenTheNextFunctionStarts) {
    const std::string note = "1 other name shares this file's data: its contents are erased too";
    const Icon nextIcons[] = {Icon::Help, Icon::Random, Icon::Statistics, Icon::Sheet, Icon::Lock, Icon::Lines};
    // The next function comes after the erase, or instead of it while the
    // erase waits for its confirmation.
    for (bool confirmed : {true, false})
        for (Icon next : nextIcons) {
            SCOPED_TRACE(std::to_string(static_cast<int>(next)) + (confirmed ? " after the erase" : " instead of it"));
            Scenario s;
            s.folder.makeFile("a.bin", randomBytes(3000, 3));
            s.folder.makeFile("z.bin", randomBytes(3000, 4));
            const std::string outside = s.folder.path() + "-link";
            ASSERT_EQ(link((s.folder.path() + "/a.bin").c_str(), outside.c_str()), 0);
            std::string asked, line1;
            bool inkLeft = true;
            s.script().click(iconPoint(Icon::Trash)).wait(100).moveTo(40, 130).wait(50);
            s.script().then([&] { asked = trimmed(s.statusLine(0)); });
            if (confirmed) s.script().leftPress().leftRelease().wait(2500);
            s.script().click(iconPoint(next)).wait(1500).then([&] {
                line1 = trimmed(s.statusLine(0));
                inkLeft = silverRightOf(s, StatusLine1Top, std::max(textEnd(s, 0), 460));
            });
            s.script().key(EscapeKey).wait(200).close();
            s.run();
            fs::remove(outside);
            ASSERT_EQ(asked, note) << "the note was shown while the erase waited";
            ASSERT_EQ(s.folder.exists("a.bin"), !confirmed);
            EXPECT_NE(line1, note);
            EXPECT_FALSE(inkLeft) << "status line 1 still shows the note: " << line1;
        }
}

TEST(StrayText, ARefusedOpenLeavesNoDoingStatistics) {
    // Both ways a refusal is shown: with no encrypted file in the list the
    // message ends in the list; with one, the status lines are drawn again.
    for (bool withEncrypted : {false, true}) {
        SCOPED_TRACE(withEncrypted);
        Scenario s;
        s.folder.makeFile("a.bin", randomBytes(3000, 5));
        if (withEncrypted) {
            s.folder.makeFile("b.bin", randomBytes(3000, 6));
            if (!setOwnAttribute(s.folder.path() + "/b.bin", fileTimeOfUtcMidnight(1850, 1, 1)))
                GTEST_SKIP() << "no user attributes here";
        }
        OpenStatus status;
        DataFile holder = DataFile::openExclusive("a.bin", LinkPolicy::Follow, status, OpenPurpose::Read);
        ASSERT_EQ(status, OpenStatus::Opened);
        std::string line1, line2;
        bool inkLeft = true;
        s.script().click(iconPoint(Icon::Statistics)).wait(2500).then([&] {
            line1 = trimmed(s.statusLine(0));
            line2 = trimmed(s.statusLine(1));
            inkLeft = silverRightOf(s, StatusLine2Top, std::max(textEnd(s, 1), 200));
        });
        s.script().close();
        s.run();
        EXPECT_EQ(line2.find("Doing"), std::string::npos) << line2;
        EXPECT_EQ(line1.find("Doing"), std::string::npos) << line1;
        EXPECT_FALSE(inkLeft) << "status line 2 still shows an earlier text";
    }
}

TEST(StrayText, TheKeyEditorGoesBackToTheListWhenItsFileVanishes) {
    Scenario s;
    s.folder.makeFile("a.bin", randomBytes(3000, 7));
    s.folder.makeFile("b.bin", randomBytes(3000, 8));
    bool panelOpen = false, panelAfter = true, listed = true;
    std::string message;
    s.script().click(iconPoint(Icon::Lock)).wait(300).then([&] {
        panelOpen = s.pixel(editorCellCentreX(7), editorCellCentreY(2)) != palette::Grey;
        fs::remove(s.folder.path() + "/a.bin");
    });
    // The editor looks at its file at least once a second at rest.
    s.script().wait(1200).then([&] { message = s.app->shell.messageText; }).wait(1500).then([&] {
        panelAfter = s.pixel(editorCellCentreX(7), editorCellCentreY(2)) != palette::Grey;
        listed = false;
        for (const auto& entry : s.app->files.entries) listed |= entry.name == "a.bin";
    });
    s.script().keys("5").wait(100).close();
    s.run();
    ASSERT_TRUE(panelOpen);
    EXPECT_FALSE(panelAfter) << "the panel is gone";
    EXPECT_FALSE(listed) << "the list was read again";
    EXPECT_EQ(s.app->key->bitsOn(), 0u);
    EXPECT_FALSE(s.app->dataFile);
    EXPECT_EQ(message, "File not found");
}

}  // namespace
}  // namespace vuzad
