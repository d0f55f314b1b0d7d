#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "base/file_time.h"
#include "base/shared_random.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "features/encrypt/key_editor.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::ownAttribute;
using testing::randomBytes;
using testing::Scenario;
using testing::trimmed;

constexpr Key Up = UpKey;

// The Lock icon, then bits 12 and 13 (typed "12", Enter, Up, Enter).
void openAndSetBits(ScriptedWindow& w) {
    w.click(iconPoint(Icon::Lock)).wait(100);
    w.keys("12").key(EnterKey).key(Up).key(EnterKey);
}

void clickStart(ScriptedWindow& w) { w.click(editorCellCentreX(0), editorCellCentreY(0)).wait(100); }

std::vector<uint8_t> expectedWithBits1213(std::vector<uint8_t> bytes, uint16_t year, uint16_t month) {
    KeyBits key;
    key.toggle(12);
    key.toggle(13);
    EXPECT_TRUE(transformInMemory(bytes, key, year, month));
    return bytes;
}

void setLastWriteYear(const std::string& name, int year) {
    const int64_t unixSeconds =
        (fileTimeOfUtcMidnight(year, 6, 15) - fileTimeOfUtcMidnight(1970, 1, 1)) / FileTicksPerSecond;
    struct timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

TEST(Cipher, EncryptsThenDecryptsAFileThroughTheKeyEditor) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(262151, 11);  // two chunks: 262150 bytes and 1
    s.folder.makeFile("data.bin", plain);
    std::optional<int64_t> marker;
    std::vector<uint8_t> encrypted;
    openAndSetBits(s.script());
    clickStart(s.script());
    s.script().then([&] {
        marker = ownAttribute("data.bin");
        encrypted = s.folder.read("data.bin");
        const ListEntry& entry = *s.app->files.selected();
        EXPECT_TRUE(entry.encrypted);
        EXPECT_EQ(s.app->shell.encryptedCount, 1);
        EXPECT_EQ(s.app->key->bitsOn(), 0u) << "the key never survives a run";
        EXPECT_EQ(s.app->keyEditor->position, 0);
        EXPECT_EQ(trimmed(s.statusLine(1)), "Decrypt   262 151 bytes") << "the panel now offers the opposite";
        EXPECT_FALSE(s.app->dataFile) << "the file is closed after the run";
    });
    s.script().keys("12").key(EnterKey).key(Up).key(EnterKey);
    clickStart(s.script());
    s.script().key(EscapeKey).wait(100).close();
    s.run();

    ASSERT_TRUE(marker) << "the marker lives in the program's own attribute";
    ASSERT_TRUE(hasEncryptionMarker(*marker));
    const CivilDate date = utcDateOfFileTime(*marker);
    EXPECT_GE(date.year, 1602);
    EXPECT_LE(date.year, 1899);
    EXPECT_EQ(*marker, fileTimeOfUtcMidnight(date.year, 1, 1)) << "midnight UTC exactly";
    EXPECT_EQ(encrypted, expectedWithBits1213(plain, static_cast<uint16_t>(date.year), 1));

    EXPECT_EQ(s.folder.read("data.bin"), plain) << "the same bits decrypt it";
    auto after = lookupEntry("data.bin");
    ASSERT_TRUE(after);
    EXPECT_FALSE(hasEncryptionMarker(after->creationTime));
    EXPECT_EQ(s.app->shell.encryptedCount, 0);
    EXPECT_FALSE(s.app->files.selected()->encrypted);
}

// Enter on a file in the list opens the panel and the file with it, for
// writing and locked: no other open takes the file while the key is typed,
// and the run works on that same open file.
TEST(Cipher, EnterInTheListOpensThePanelWithTheFileHeldForTheRun) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(2000, 20);
    s.folder.makeFile("data.bin", plain);
    bool panelWithFile = false;
    OpenStatus other = OpenStatus::Opened;
    s.script().click(iconPoint(Icon::Lines)).wait(200).key(EnterKey).wait(100).then([&] {
        panelWithFile = s.app->dataFile && s.app->dataFile->writable() && s.app->heldForRun == "data.bin" &&
                        trimmed(s.statusLine(1)) == "Encrypt   2 000 bytes";
        DataFile::openExclusive("data.bin", LinkPolicy::Follow, other, OpenPurpose::Read);
    });
    s.script().keys("12").key(EnterKey).key(Up).key(EnterKey);
    clickStart(s.script());
    s.script().close();
    s.run();
    EXPECT_TRUE(panelWithFile);
    EXPECT_EQ(other, OpenStatus::Locked) << "the editor holds the file";
    auto marker = ownAttribute("data.bin");
    ASSERT_TRUE(marker);
    EXPECT_EQ(s.folder.read("data.bin"),
              expectedWithBits1213(plain, static_cast<uint16_t>(utcDateOfFileTime(*marker).year), 1));
}

// A file marked elsewhere (1 January 1850 at 05:00 UTC: the time of day does
// not matter) decrypts with Y = 1850, Mo = 1, and gets a local date in the
// year before its last write, drawn from its creation time.
TEST(Cipher, DecryptionReadsTheMarkerBackAndDatesTheFileTheYearBefore) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(5000, 12);
    s.folder.makeFile("old.bin", expectedWithBits1213(plain, 1850, 1));
    const int64_t marker = fileTimeOfUtcMidnight(1850, 1, 1) + 5 * 3600 * FileTicksPerSecond;
    ASSERT_TRUE(testing::setOwnAttribute("old.bin", marker));
    setLastWriteYear("old.bin", 2020);
    openAndSetBits(s.script());
    s.script().then([&] { EXPECT_EQ(trimmed(s.statusLine(1)), "Decrypt   5 000 bytes"); });
    clickStart(s.script());
    s.script().close();
    s.run();

    EXPECT_EQ(s.folder.read("old.bin"), plain);
    SharedRandom draws;
    draws.seed(static_cast<long double>(marker));
    const int month = static_cast<int>(draws.roundDraw(11, 1));
    const int day = static_cast<int>(draws.roundDraw(27, 1));
    EXPECT_EQ(ownAttribute("old.bin"), fileTimeOfLocalMidnight(2019, month, day));
    EXPECT_FALSE(s.app->files.selected()->encrypted);
}

// The window closed while the run works: the run finishes, marker included,
// and then the program ends.
TEST(Cipher, ClosingTheWindowDuringARunFinishesItFirst) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(524300, 13);
    s.folder.makeFile("big.bin", plain);
    openAndSetBits(s.script());
    // The window goes as the run starts: once "Encrypting" shows, with the
    // file open and no chunk written yet.
    bool closed = false;
    s.surface.setChangeListener([&] {
        if (!closed && trimmed(s.statusLine(1)) == "Encrypting") {
            closed = true;
            s.window.markGone();
        }
    });
    s.script().moveTo(editorCellCentreX(0), editorCellCentreY(0)).leftPress().leftRelease(0);
    // Without the close the script would only end the program a minute later.
    s.script().setGraceMs(60000);
    s.run();

    ASSERT_TRUE(closed) << "the window went while the run was on";
    auto marker = ownAttribute("big.bin");
    ASSERT_TRUE(marker) << "the marker is written before the program ends";
    const CivilDate date = utcDateOfFileTime(*marker);
    EXPECT_EQ(s.folder.read("big.bin"), expectedWithBits1213(plain, static_cast<uint16_t>(date.year), 1))
        << "every chunk and the tail were transformed";
    EXPECT_TRUE(s.window.windowGone());
    EXPECT_LT(s.clock.nowMs(), s.script().scriptTime() + 1000) << "the program ended after the run, not later";
}

// Another program deletes the file while it is being encrypted: the run
// ends as it would, and the status line says where the file is not.
TEST(Cipher, AFileDeletedDuringTheRunIsReportedGone) {
    Scenario s;
    s.folder.makeFile("doomed.bin", randomBytes(524300, 15));
    bool deleted = false;
    // The status line says "Encrypting" with the file open, just before the
    // first chunk: that is when the other program strikes.
    s.surface.setChangeListener([&] {
        if (!deleted && s.app->dataFile && trimmed(s.statusLine(1)) == "Encrypting")
            deleted = ::unlink("doomed.bin") == 0;
    });
    std::string problem;
    uint32_t bitsOn = 1;
    openAndSetBits(s.script());
    clickStart(s.script());
    s.script().then([&] {
        problem = trimmed(s.statusLine(0));
        bitsOn = s.app->key->bitsOn();
    });
    s.script().close();
    s.run();
    s.surface.setChangeListener({});
    EXPECT_TRUE(deleted);
    EXPECT_EQ(problem, "The file no longer exists under its name");
    EXPECT_EQ(bitsOn, 0u) << "the key is wiped as after any run";
    EXPECT_FALSE(s.app->dataFile) << "the file is closed";
}

// Rows of the Sheet icon's picture: a full Grey line, or Silver with some
// Grey dots.
bool fullGreyLine(const Scenario& s, int y) {
    for (int x = 299; x < 323; ++x)
        if (s.pixel(x, y) != palette::Grey) return false;
    return true;
}
bool speckledRow(const Scenario& s, int y) {
    int grey = 0, silver = 0;
    for (int x = 299; x < 323; ++x) {
        grey += s.pixel(x, y) == palette::Grey;
        silver += s.pixel(x, y) == palette::Silver;
    }
    return grey > 0 && silver > 0 && grey + silver == 323 - 299;
}

// A file of 3 MB or more keeps the picture that the progress drew: the
// lined sheet of a plain file turns into dots while it is encrypted, and back
// into lines while it is decrypted. The Grid icon counts the marked file.
TEST(Cipher, ProgressTurnsTheSheetIconIntoDotsAndBack) {
    Scenario s;
    s.folder.makeFile("big.bin", randomBytes(3100000, 19));
    bool linedBefore = true, dottedAfterEncrypt = true, linedAfterDecrypt = true;
    Colour gridSquareBefore, gridSquareAfter;
    s.script().then([&] {
        for (int y = 15; y <= 39; y += 2) linedBefore = linedBefore && fullGreyLine(s, y);
        gridSquareBefore = s.pixel(164, 40);
    });
    openAndSetBits(s.script());
    clickStart(s.script());
    s.script().then([&] {
        for (int y = 15; y <= 39; y += 2) dottedAfterEncrypt = dottedAfterEncrypt && speckledRow(s, y);
        gridSquareAfter = s.pixel(164, 40);
    });
    s.script().keys("12").key(EnterKey).key(Up).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] {
        for (int y = 15; y <= 39; y += 2) linedAfterDecrypt = linedAfterDecrypt && fullGreyLine(s, y);
    });
    s.script().close();
    s.run();
    EXPECT_TRUE(linedBefore);
    EXPECT_TRUE(dottedAfterEncrypt);
    EXPECT_TRUE(linedAfterDecrypt);
    EXPECT_NE(gridSquareBefore, palette::Grey);
    EXPECT_EQ(gridSquareAfter, palette::Grey) << "the Grid icon's first square counts the marked file";
}

struct RefusedRun {
    std::string statusLine1;
    uint32_t bitsOnAfter = 99;
    std::string labelAfter;
};

// Sets bit 5 on the file's panel and presses the start button.
RefusedRun tryToRun(Scenario& s, const std::string& name) {
    RefusedRun seen;
    s.script().click(iconPoint(Icon::Lock)).wait(100).key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] {
        seen.statusLine1 = trimmed(s.statusLine(0));
        seen.bitsOnAfter = s.app->key->bitsOn();
        seen.labelAfter = trimmed(s.statusLine(1));
    });
    s.script().close();
    s.run();
    EXPECT_FALSE(ownAttribute(name)) << "no marker on a refused file";
    EXPECT_FALSE(s.app->files.selected()->encrypted);
    return seen;
}

TEST(Cipher, RefusesFilesShorterThanSevenBytes) {
    Scenario s;
    const std::vector<uint8_t> plain = {'a', 'b', 'c', 'd', 'e', 'f'};
    s.folder.makeFile("tiny.txt", plain);
    RefusedRun seen = tryToRun(s, "tiny.txt");
    EXPECT_NE(seen.statusLine1.find("too short"), std::string::npos) << seen.statusLine1;
    EXPECT_EQ(seen.bitsOnAfter, 0u);
    EXPECT_EQ(seen.labelAfter, "Encrypt    6 bytes") << "the panel stays for the same file";
    EXPECT_EQ(s.folder.read("tiny.txt"), plain);
}

// A write failure half way: the run stops with its record kept, the file
// counts as marked with an unfinished encryption and the start button still
// offers ENC; once the cause is gone, the same key finishes the run to
// exactly the bytes of a complete one.
TEST(Cipher, AWriteFailureMidRunIsFinishedLaterWithTheSameKey) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(524300, 14);
    s.folder.makeFile("big.bin", plain);
    std::optional<testing::FileSizeLimit> limit(300000);
    ASSERT_TRUE(limit->isSet());
    std::string failed, label;
    s.script().click(iconPoint(Icon::Lock)).wait(100).key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] {
        failed = trimmed(s.statusLine(0));
        label = trimmed(s.statusLine(1));
        const ListEntry& entry = *s.app->files.selected();
        EXPECT_TRUE(entry.encrypted) << "an unfinished file counts as marked";
        EXPECT_EQ(entry.unfinished, UnfinishedRun::Encryption);
        EXPECT_EQ(s.app->shell.encryptedCount, 1);
        EXPECT_EQ(s.app->key->bitsOn(), 0u);
        limit.reset();
    });
    s.script().key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().close();
    s.run();

    // The file size limit refuses the write as a full disk would, with a reason.
    EXPECT_EQ(failed, "Write failed: File too large: once the cause is fixed, the same key finishes the file");
    EXPECT_EQ(label, "Encrypt   524 300 bytes");
    const auto marker = ownAttribute("big.bin");
    ASSERT_TRUE(marker && hasEncryptionMarker(*marker)) << "the finished run wrote the marker";
    std::vector<uint8_t> expected = plain;
    KeyBits key;
    key.toggle(5);
    ASSERT_TRUE(transformInMemory(expected, key, static_cast<uint16_t>(utcDateOfFileTime(*marker).year), 1));
    EXPECT_EQ(s.folder.read("big.bin"), expected);
    EXPECT_EQ(s.app->files.selected()->unfinished, UnfinishedRun::None);
    EXPECT_EQ(s.app->shell.encryptedCount, 1);
}

// The marker changed between the scan and the run (removed by another
// program): decrypting now would ruin a plain file, so nothing is done and
// the list follows the file.
TEST(Cipher, AMarkerGoneSinceTheScanIsNotDecrypted) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(3000, 15);
    s.folder.makeFile("f.bin", plain);
    ASSERT_TRUE(testing::setOwnAttribute("f.bin", fileTimeOfUtcMidnight(1800, 1, 1)));
    RefusedRun seen;
    s.script().click(iconPoint(Icon::Lock)).wait(100).then([&] {
        EXPECT_TRUE(s.app->files.selected()->encrypted);
        EXPECT_EQ(s.app->shell.encryptedCount, 1);
        ASSERT_EQ(removexattr("f.bin", "user.vuzad.crtime"), 0);
    });
    s.script().key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] {
        seen.statusLine1 = trimmed(s.statusLine(0));
        seen.labelAfter = trimmed(s.statusLine(1));
    });
    s.script().close();
    s.run();
    EXPECT_NE(seen.statusLine1.find("mark changed"), std::string::npos) << seen.statusLine1;
    EXPECT_EQ(seen.labelAfter, "Encrypt   3 000 bytes");
    EXPECT_EQ(s.folder.read("f.bin"), plain);
    EXPECT_FALSE(s.app->files.selected()->encrypted);
    EXPECT_EQ(s.app->shell.encryptedCount, 0);
}

// Another program holds the file when the run starts: "File already open",
// the key is wiped and the panel is left.
TEST(Cipher, AFileHeldElsewhereAtTheStartIsRefusedAndTheKeyWiped) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(3000, 16);
    s.folder.makeFile("f.bin", plain);
    DataFile holder;
    uint32_t bitsAfter = 99;
    s.script().click(iconPoint(Icon::Lock)).wait(100).key(Key::character('5')).key(EnterKey).then([&] {
        s.app->dataFile.reset();  // the panel's own open ends, then someone else takes the file
        OpenStatus status;
        holder = DataFile::openExclusive("f.bin", LinkPolicy::Follow, status);
        ASSERT_EQ(status, OpenStatus::Opened);
    });
    clickStart(s.script());
    s.script().wait(1500).then([&] { bitsAfter = s.app->key->bitsOn(); }).key(Key::character('7')).wait(100).close();
    s.run();
    EXPECT_EQ(bitsAfter, 0u);
    EXPECT_EQ(s.app->keyEditor->position, 5) << "the panel was left: the digit typed afterwards went elsewhere";
    EXPECT_EQ(s.folder.read("f.bin"), plain);
    EXPECT_FALSE(ownAttribute("f.bin"));
}

TEST(Cipher, RefusesAFileThatCannotBeWritten) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(3000, 17);
    s.folder.makeFile("locked.bin", plain);
    testing::InodeFlag immutable("locked.bin", FS_IMMUTABLE_FL);
    if (!immutable.isSet()) GTEST_SKIP() << "cannot make a file unwritable here (needs the immutable flag)";
    RefusedRun seen = tryToRun(s, "locked.bin");
    EXPECT_NE(seen.statusLine1.find("cannot be written"), std::string::npos) << seen.statusLine1;
    EXPECT_EQ(seen.bitsOnAfter, 0u);
    EXPECT_EQ(s.folder.read("locked.bin"), plain);
}

TEST(Cipher, RefusesWhereTheMarkerCannotBeStored) {
    Scenario s;
    testing::FolderWithoutAttributes ramfs(s.folder.path());
    if (!ramfs.mounted()) GTEST_SKIP() << "cannot mount a file system without attributes here";
    const std::vector<uint8_t> plain = randomBytes(3000, 18);
    s.folder.makeFile("f.bin", plain);
    RefusedRun seen = tryToRun(s, "f.bin");
    EXPECT_EQ(seen.statusLine1, "Cannot store the encryption mark on this file system");
    EXPECT_EQ(seen.bitsOnAfter, 0u);
    EXPECT_EQ(s.folder.read("f.bin"), plain);
}

}  // namespace
}  // namespace vuzad
