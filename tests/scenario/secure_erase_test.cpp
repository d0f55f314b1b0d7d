/*
 * Scenario tests for secure erase. Each drives a scripted window through the Trash icon and the
 * confirmation panel, then checks on disk what the erase left. Hard links kept in an OutsideFolder
 * leave the overwritten data readable after the name is gone. The tests compare that data with a
 * last pass rebuilt by OverwriteSchedule from the app's SharedRandom as it stood at the press.
 * Other tests leave the panel or press beside the icon, and point at folders, symbolic links,
 * immutable files and an attribute-less file system; they check the data, the sync count and the
 * open file. The last test calls eraseOpenFile directly and puts another file under the name while
 * the passes run.
 */
#include "features/erase/secure_erase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <vector>

#include "base/file_time.h"
#include "base/shared_random.h"
#include "engine/analysis/erase_passes.h"
#include "engine/crypto/marker.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

namespace fs = std::filesystem;
using testing::ownAttribute;
using testing::randomBytes;
using testing::Scenario;
using testing::setOwnAttribute;
using testing::trimmed;
using Bytes = std::vector<uint8_t>;

// openConfirmation clicks at (TrashX, BarY) and confirm presses at (IconX, IconY) on the panel.
// Several tests also press at these places to show that a press there is dropped or does not
// confirm.
constexpr int TrashX = 440;
constexpr int BarY = 30;
constexpr int IconX = 40;
constexpr int IconY = 130;

// A folder beside the scratch folder, on the same file system: it holds hard
// links that keep an erased file's data readable, and targets of symbolic
// links, without adding entries to the list.
class OutsideFolder {
public:
    // mkdtemp replaces the XXXXXX inside the buffer, so on success the pattern itself is the new
    // path. On failure path_ stays empty and the destructor removes nothing.
    OutsideFolder() {
        std::string pattern = (fs::temp_directory_path() / "vuzad-erase-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~OutsideFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads the whole file as raw bytes. A path that cannot be opened yields an empty vector, because
// the stream's buffer gives end of file at once.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What the file holds after the last pass, for a generator as it stood when
// the erase was confirmed.
Bytes lastPassBytes(const SharedRandom& atConfirm, uint64_t size) {
    // Built from the generator state taken at confirmation, the schedule draws what the app drew
    // for this size. Only the final pass, index OverwritePasses - 1, is replayed. Each piece of
    // each write is copied to its own position in `out`, so `out` ends up holding the bytes that
    // the last pass left on the disk.
    OverwriteSchedule schedule(atConfirm, size);
    Bytes out(size);
    schedule.runPass(OverwritePasses - 1, [&](const RegionWrite& w) {
        for (const auto& piece : w.pieces()) std::copy_n(piece.bytes, piece.length, out.begin() + piece.position);
        return true;
    });
    return out;
}

int64_t expectedCreationTime(const SharedRandom& atConfirm, uint64_t size) {
    // after() is the generator state once every pass has drawn. The erased date is drawn next from
    // that state, so the expected time depends on both the state at confirmation and the size, and
    // is midnight local time of the drawn date.
    SharedRandom after = OverwriteSchedule(atConfirm, size).after();
    const ErasedDate date = drawErasedDate(after);
    return fileTimeOfLocalMidnight(date.year, date.month, date.day);
}

// The Trash icon opens the confirmation panel for the selected entry.
void openConfirmation(ScriptedWindow& w) { w.click(TrashX, BarY).wait(100); }

// Points at the panel's icon, runs `atConfirm` just before the press, confirms,
// and runs `duringResult` while the result is on the status line.
void confirm(ScriptedWindow& w, std::function<void()> atConfirm, std::function<void()> duringResult) {
    // Pointing first and waiting 50 ms lets the panel show its pointed state before the press.
    // atConfirm runs just before the press so it sees s.app->random as the erase will use it.
    // duringResult runs 500 ms after the release, then 1500 ms more pass before the script goes
    // on.
    w.moveTo(IconX, IconY).wait(50);
    w.then(std::move(atConfirm)).leftPress().leftRelease().wait(500);
    w.then(std::move(duringResult)).wait(1500);
}

// A point inside the panel's icon: DimGrey when the icon is not pointed at, DarkGrey when it is.
Colour iconColour(const Scenario& s) { return s.pixel(28, 119); }

TEST(SecureErase, OverwritesTenFlushedTimesRedatesAndDeletes) {
    // Each size runs in a fresh Scenario and OutsideFolder, and the size also serves as the random
    // seed, so every case starts from different bytes.
    for (uint64_t size : {uint64_t{1}, uint64_t{262150}, uint64_t{262151}, uint64_t{524300}}) {
        SCOPED_TRACE(size);
        OutsideFolder outside;
        Scenario s;
        s.folder.makeFile("victim.bin", randomBytes(size, static_cast<uint32_t>(size)));
        // Marked as encrypted: the mark must go with the data.
        if (!setOwnAttribute("victim.bin", fileTimeOfUtcMidnight(1850, 1, 1)))
            GTEST_SKIP() << "no user attributes here";
        // A second name for the same file keeps what the erase leaves behind readable.
        ASSERT_EQ(link("victim.bin", (outside / "witness").c_str()), 0);

        // Left default here; the confirm callback overwrites it with the app's generator at the
        // press.
        SharedRandom atConfirm;
        uint64_t syncsBefore = 0;
        std::string result;
        Colour progress;
        openConfirmation(s.script());
        confirm(
            s.script(),
            [&] {
                atConfirm = s.app->random;
                // Read at the press, so the difference at the end counts only the syncs made by
                // this erase.
                syncsBefore = dataSyncCount();
                EXPECT_TRUE(s.app->files.selected()->encrypted);
            },
            [&] {
                result = trimmed(s.statusLine(1));
                // Read on the result line, where Silver shows the progress line as complete.
                progress = s.pixel(870, 110);
            });
        s.script().close();
        s.run();

        EXPECT_EQ(result, "File erased");
        EXPECT_EQ(progress, palette::Silver) << "the progress line, complete";
        EXPECT_GE(dataSyncCount() - syncsBefore, 10u) << "every pass is flushed to the disk";
        EXPECT_FALSE(s.folder.exists("victim.bin"));
        const Bytes left = readFile(outside / "witness");
        // The witness shares the erased file's data, so its size and bytes are what the erase left
        // there.
        EXPECT_EQ(left.size(), size) << "the file never changes its size";
        EXPECT_TRUE(left == lastPassBytes(atConfirm, size)) << "the last pass's bytes are on the disk";
        const std::optional<int64_t> created = ownAttribute(outside / "witness");
        ASSERT_TRUE(created);
        EXPECT_EQ(*created, expectedCreationTime(atConfirm, size));
        // The attribute held the encryption marker set before the run; now it must hold the drawn
        // erased date, which is not read as a marker.
        EXPECT_FALSE(hasEncryptionMarker(*created));
        // Zero entries shows the list was built again after the deletion, not just edited.
        EXPECT_EQ(s.app->files.count(), 0) << "the list was rescanned";
    }
}

// Overwriting reaches every name of the data; deleting removes only the one.
TEST(SecureErase, OtherNamesOfTheDataAreAnnouncedAndKept) {
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "1 other name shares this file's data: its contents are erased too"},
        {2, "2 other names share this file's data: their contents are erased too"},
    };
    for (const auto& [others, notice] : cases) {
        SCOPED_TRACE(others);
        OutsideFolder outside;
        Scenario s;
        const Bytes original = randomBytes(3000, 8);
        s.folder.makeFile("victim.bin", original);
        // The links live in the outside folder, so the list still shows only victim.bin.
        for (int i = 0; i < others; ++i) ASSERT_EQ(link("victim.bin", (outside / std::to_string(i)).c_str()), 0);
        std::string asked;
        openConfirmation(s.script());
        confirm(
            s.script(), [&] { asked = trimmed(s.statusLine(0)); }, [] {});
        s.script().close();
        s.run();
        EXPECT_EQ(asked, notice);
        EXPECT_FALSE(s.folder.exists("victim.bin"));
        for (int i = 0; i < others; ++i) {
            const Bytes left = readFile(outside / std::to_string(i));
            EXPECT_EQ(left.size(), original.size()) << "the other name is kept";
            EXPECT_NE(left, original) << "its contents are overwritten";
        }
    }
}

TEST(SecureErase, TheConfirmIconFollowsThePointer) {
    Scenario s;
    const Bytes original = randomBytes(3000, 3);
    s.folder.makeFile("f.bin", original);
    openConfirmation(s.script());
    s.script().then([&] {
        // The panel keeps the data file open, and nothing is said on the result line until the
        // icon is pointed at.
        EXPECT_TRUE(s.app->dataFile) << "the file stays open while the panel asks";
        EXPECT_EQ(trimmed(s.statusLine(1)), "");
        EXPECT_EQ(iconColour(s), palette::DimGrey);
    });
    s.script().moveTo(IconX, IconY).wait(50).then([&] {
        EXPECT_EQ(trimmed(s.statusLine(1)), "Erase it");
        EXPECT_EQ(iconColour(s), palette::DarkGrey);
        EXPECT_EQ(s.pixel(25, 117), palette::DarkGrey) << "the lid";
        EXPECT_EQ(s.pixel(44, 130), palette::DarkGrey) << "a slat";
    });
    // x 25 and 55 confirm but do not light the icon up.
    s.script().moveTo(55, IconY).wait(50).then([&] {
        // At x 55 the status line stays empty and the icon stays DimGrey.
        EXPECT_EQ(trimmed(s.statusLine(1)), "");
        EXPECT_EQ(iconColour(s), palette::DimGrey);
    });
    s.script().moveTo(300, 300).wait(50).then([&] { EXPECT_EQ(iconColour(s), palette::DimGrey); });
    // Escape leaves the panel; the final check shows the pointing and moving wrote nothing.
    s.script().key(EscapeKey).wait(100).close();
    s.run();
    EXPECT_EQ(s.folder.read("f.bin"), original);
}

TEST(SecureErase, LeavingTheConfirmationChangesNothing) {
    // Each case is a way to leave the panel, plus whether that way ends the program. The exit case
    // stops at the press, since the program ends before a release could come.
    struct Case {
        const char* name;
        std::function<void(ScriptedWindow&)> leave;
        bool endsProgram;
    } cases[] = {
        {"Escape", [](ScriptedWindow& w) { w.key(EscapeKey); }, false},
        {"another icon", [](ScriptedWindow& w) { w.click(398, BarY); }, false},
        {"the exit icon", [](ScriptedWindow& w) { w.moveTo(475, BarY).leftPress(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        const Bytes original = randomBytes(3000, 4);
        s.folder.makeFile("f.bin", original);
        const uint64_t syncsBefore = dataSyncCount();
        bool closed = false;
        openConfirmation(s.script());
        s.script().moveTo(IconX, IconY).wait(50);
        c.leave(s.script());
        // When the program ends, run() returns after the press, and the file state is read from
        // the app left behind.
        if (c.endsProgram) {
            s.run();
            EXPECT_TRUE(s.window.windowGone());
            closed = !s.app->dataFile;
        } else {
            // Read 100 ms after leaving, before the later press on the icon's place.
            s.script().wait(100).then([&] { closed = !s.app->dataFile; });
            // A press on the icon's place afterwards belongs to whatever is shown then.
            s.script().click(IconX, IconY).wait(200).close();
            s.run();
        }
        EXPECT_TRUE(closed) << "the file is closed once the panel is left";
        EXPECT_EQ(s.folder.read("f.bin"), original);
        // No sync at all: leaving the panel must not start even one pass.
        EXPECT_EQ(dataSyncCount(), syncsBefore);
    }
}

TEST(SecureErase, PressesBesideTheIconDoNotConfirm) {
    Scenario s;
    s.folder.makeFile("f.bin", randomBytes(3000, 5));
    bool existsAfterPresses = false, closedByContentPress = false;
    std::string pointing;
    openConfirmation(s.script());
    // Read 50 ms after a press in the content area, which closes the file while the panel stays
    // up.
    s.script().click(200, 300).wait(50).then([&] { closedByContentPress = !s.app->dataFile; });
    s.script().click(TrashX, BarY).wait(50);  // the Trash icon again: dropped
    s.script().click(TrashX, 300).wait(50);   // its column below the bar: dropped too
    s.script().moveTo(IconX, IconY).wait(50).then([&] {
        existsAfterPresses = s.folder.exists("f.bin");
        pointing = trimmed(s.statusLine(1));
    });
    // Only this press, on the icon, opens the file again and erases it.
    s.script().leftPress().leftRelease().wait(1500).close();
    s.run();
    EXPECT_TRUE(closedByContentPress) << "a press elsewhere closes the file, the panel stays";
    EXPECT_TRUE(existsAfterPresses);
    EXPECT_EQ(pointing, "Erase it") << "still on the confirmation panel";
    EXPECT_FALSE(s.folder.exists("f.bin")) << "the press on the icon opens the file again and erases it";
}

TEST(SecureErase, FoldersAreNeverErased) {
    Scenario s;
    s.folder.makeFolder("sub");
    const Bytes inner = randomBytes(100, 6);
    s.folder.makeFile("sub/inner.bin", inner);
    const uint64_t syncsBefore = dataSyncCount();
    openConfirmation(s.script());
    // 1100 ms after the Trash icon, the selection is still the folder.
    s.script().wait(1100).then([&] { EXPECT_TRUE(s.app->files.selected()->isFolder); });
    // Whatever follows: the icon's place, Delete in the list, the Trash icon again.
    s.script().click(IconX, IconY).wait(100);
    s.script().key(DeleteKey).wait(1100);
    s.script().click(TrashX, BarY).wait(1100).close();
    s.run();
    EXPECT_TRUE(s.folder.exists("sub"));
    EXPECT_EQ(s.folder.read("sub/inner.bin"), inner);
    EXPECT_EQ(dataSyncCount(), syncsBefore);
    // No data file is left open after any of the presses.
    EXPECT_FALSE(s.app->dataFile);
}

TEST(SecureErase, SymbolicLinksAreRefusedAndTheirTargetsUntouched) {
    OutsideFolder outside;
    Scenario s;
    const Bytes target = randomBytes(5000, 7);
    {
        std::ofstream out(outside / "target.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(target.data()), static_cast<std::streamsize>(target.size()));
    }
    ASSERT_EQ(symlink((outside / "target.bin").c_str(), "link.bin"), 0);
    const uint64_t syncsBefore = dataSyncCount();
    openConfirmation(s.script());
    // A symbolic link gets this message instead of the panel, so the later press at the icon's
    // place finds nothing to confirm.
    s.script().then([&] { EXPECT_EQ(s.app->shell.messageText, "Not a regular file"); });
    s.script().click(IconX, IconY).wait(1500).close();
    s.run();
    EXPECT_EQ(readFile(outside / "target.bin"), target);
    // symlink_status looks at the link itself, so this checks that the name is still a link and
    // was not replaced or followed.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.folder.path() + "/link.bin")));
    EXPECT_EQ(dataSyncCount(), syncsBefore);
}

TEST(SecureErase, WorksOnTheSizeTheFileHasWhenConfirmed) {
    OutsideFolder outside;
    Scenario s;
    s.folder.makeFile("shrinks.bin", randomBytes(5000, 8));
    ASSERT_EQ(link("shrinks.bin", (outside / "witness").c_str()), 0);
    SharedRandom atConfirm;
    std::string result;
    openConfirmation(s.script());
    confirm(
        s.script(),
        [&] {
            // Another program cuts the file short after the list was made.
            ASSERT_EQ(truncate("shrinks.bin", 10), 0);
            atConfirm = s.app->random;
        },
        [&] { result = trimmed(s.statusLine(1)); });
    s.script().close();
    s.run();
    EXPECT_EQ(result, "File erased");
    EXPECT_FALSE(s.folder.exists("shrinks.bin"));
    // The last pass is rebuilt for 10 bytes, so the witness must hold exactly that and not the
    // listed size.
    EXPECT_TRUE(readFile(outside / "witness") == lastPassBytes(atConfirm, 10)) << "not grown back to the listed size";
}

// Erases the only file of the scratch folder; returns the result line.
std::string eraseTheFile(Scenario& s) {
    // The press callback does nothing, since these tests check only the result line and the
    // folder.
    std::string result;
    openConfirmation(s.script());
    confirm(
        s.script(), [] {}, [&] { result = trimmed(s.statusLine(1)); });
    s.script().close();
    s.run();
    return result;
}

TEST(SecureErase, AFileThatCannotBeWrittenIsLeftAlone) {
    Scenario s;
    const Bytes original = randomBytes(3000, 9);
    s.folder.makeFile("fixed.bin", original);
    // InodeFlag tries to set the flag on the file; when it cannot, the test is skipped rather than
    // failed.
    testing::InodeFlag immutable("fixed.bin", FS_IMMUTABLE_FL);
    if (!immutable.isSet()) GTEST_SKIP() << "cannot make a file unwritable here (needs the immutable flag)";
    std::string result;
    openConfirmation(s.script());
    s.script().wait(400).then([&] { result = trimmed(s.statusLine(1)); }).wait(1500).close();
    s.run();
    EXPECT_EQ(result, "The file cannot be written: nothing was erased");
    EXPECT_EQ(s.folder.read("fixed.bin"), original);
}

TEST(SecureErase, AFileThatCannotBeDeletedIsReportedNotErased) {
    Scenario s;
    s.folder.makeFile("stays.bin", randomBytes(3000, 10));
    // Entries of an immutable folder cannot be removed; the file itself can
    // still be written.
    testing::InodeFlag fixedFolder(s.folder.path(), FS_IMMUTABLE_FL);
    if (!fixedFolder.isSet()) GTEST_SKIP() << "cannot make a folder immutable here";
    // The system's reason comes last, so the user can see what stops the deletion.
    EXPECT_EQ(eraseTheFile(s), "File overwritten, but it could not be deleted: Operation not permitted");
    // The file is still there with its size, but its bytes differ from the seed's bytes, so the
    // passes ran before the deletion failed.
    EXPECT_TRUE(s.folder.exists("stays.bin"));
    EXPECT_EQ(s.folder.read("stays.bin").size(), 3000u);
    EXPECT_NE(s.folder.read("stays.bin"), randomBytes(3000, 10));
}

TEST(SecureErase, ADateThatCannotBeStoredIsReported) {
    Scenario s;
    // The mount covers the scratch folder, so the file must be made after it to lie on the file
    // system without attributes.
    testing::FolderWithoutAttributes ramfs(s.folder.path());
    if (!ramfs.mounted()) GTEST_SKIP() << "cannot mount a file system without attributes here";
    s.folder.makeFile("plain.bin", randomBytes(3000, 11));
    EXPECT_EQ(eraseTheFile(s), "File overwritten and deleted, but its date could not be changed");
    // The date fails, but the file is still deleted.
    EXPECT_FALSE(s.folder.exists("plain.bin"));
}

}  // namespace
}  // namespace vuzad

namespace vuzad {
namespace {

// Another file put in place of the one being erased (a rename while the
// passes run) must survive: the deletion goes by name and checks first.
TEST(SecureErase, ANameThatNowLeadsToAnotherFileIsNotDeleted) {
    // This calls eraseOpenFile with no window; the folder is created for this test only.
    testing::ScratchFolder folder;
    folder.makeFile("victim.bin", testing::randomBytes(5000, 3));
    const std::vector<uint8_t> other = testing::randomBytes(700, 4);
    OpenStatus status = OpenStatus::Missing;
    // LinkPolicy::Refuse is the policy under which the open must still succeed for a plain file,
    // giving status Opened.
    DataFile file = DataFile::openExclusive("victim.bin", LinkPolicy::Refuse, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    SharedRandom random;
    bool swapped = false;
    // The callback gets the pass index; at pass 5 it moves the file away and makes a new one under
    // the old name, once only thanks to `swapped`. It returns true on every call.
    const EraseResult outcome = eraseOpenFile(file, "victim.bin", random, [&](int pass, uint64_t) {
        if (pass == 5 && !swapped) {
            std::filesystem::rename("victim.bin", "moved.bin");
            folder.makeFile("victim.bin", other);
            swapped = true;
        }
        return true;
    });
    // NameTaken means the deletion saw that the name now leads to another file and stopped.
    EXPECT_EQ(outcome, EraseOutcome::NameTaken);
    EXPECT_EQ(folder.read("victim.bin"), other) << "the file that took the name is untouched";
    EXPECT_TRUE(folder.exists("moved.bin")) << "the overwritten file is reported, not silently kept as erased";
}

}  // namespace
}  // namespace vuzad
