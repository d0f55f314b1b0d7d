#include "engine/runs/safeguards.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "base/file_time.h"
#include "engine/crypto/key_check.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "features/encrypt/key_editor.h"
#include "platform/state_folder.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::iconPoint;
using testing::ownAttribute;
using testing::randomBytes;
using testing::Scenario;
using testing::trimmed;

// The key {12, 13}: typed "12", Enter, Up, Enter on the key editor.
void setRightKey(ScriptedWindow& w) { w.keys("12").key(EnterKey).key(UpKey).key(EnterKey); }
// The key {12}: one bit less than the right one.
void setWrongKey(ScriptedWindow& w) { w.keys("12").key(EnterKey); }
void openEditor(ScriptedWindow& w) { w.click(iconPoint(Icon::Lock)).wait(100); }
void clickStart(ScriptedWindow& w) { w.click(editorCellCentreX(0), editorCellCentreY(0)).wait(100); }

std::optional<std::string> keyCheckAttribute(const std::string& path) {
    return testing::keptAttribute(path, "keycheck");
}

std::string recordFolder() { return *stateSubfolder("encrypted"); }

std::vector<std::string> recordEntries() { return filesIn(recordFolder()); }

// Encrypts one file with the right key in a scenario of its own and returns
// its bytes afterwards, as a copy without attributes would carry them.
std::vector<uint8_t> encryptedWithRightKey(const std::vector<uint8_t>& plain) {
    Scenario s;
    s.folder.makeFile("original.bin", plain);
    openEditor(s.script());
    setRightKey(s.script());
    clickStart(s.script());
    s.script().close();
    s.run();
    EXPECT_TRUE(s.app->files.selected()->encrypted);
    return s.folder.read("original.bin");
}

// Every test starts from an empty record, so entries of one do not meet another.
class Safeguards : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name : recordEntries()) ASSERT_TRUE(removeFileDurably(recordFolder() + "/" + name));
    }
};

TEST_F(Safeguards, AWrongKeyChangesNothingAndTheRightOneStillDecrypts) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(300000, 31);  // two chunks
    s.folder.makeFile("data.bin", plain);
    std::vector<uint8_t> encrypted;
    std::optional<int64_t> marker;
    std::optional<std::string> check;
    std::vector<std::string> entriesAfterEncryption;
    std::string refusal, labelAfterRefusal;
    uint32_t bitsAfterRefusal = 99;
    std::vector<uint8_t> bytesAfterRefusal;
    std::optional<int64_t> markerAfterRefusal;
    std::optional<std::string> checkAfterRefusal;

    openEditor(s.script());
    setRightKey(s.script());
    clickStart(s.script());
    s.script().then([&] {
        encrypted = s.folder.read("data.bin");
        marker = ownAttribute("data.bin");
        check = keyCheckAttribute("data.bin");
        entriesAfterEncryption = recordEntries();
    });
    setWrongKey(s.script());
    clickStart(s.script());
    s.script().then([&] {
        refusal = trimmed(s.statusLine(0));
        labelAfterRefusal = trimmed(s.statusLine(1));
        bitsAfterRefusal = s.app->key->bitsOn();
        bytesAfterRefusal = s.folder.read("data.bin");
        markerAfterRefusal = ownAttribute("data.bin");
        checkAfterRefusal = keyCheckAttribute("data.bin");
    });
    setRightKey(s.script());
    clickStart(s.script());
    s.script().close();
    s.run();

    ASSERT_TRUE(marker && hasEncryptionMarker(*marker));
    ASSERT_TRUE(check);
    const std::optional<KeyCheck> decoded = decodeKeyCheck(*check);
    ASSERT_TRUE(decoded) << "the attribute holds a check this version reads";
    ASSERT_EQ(entriesAfterEncryption.size(), 1u) << "the encryption entered the file in the record";
    EXPECT_EQ(entriesAfterEncryption[0].substr(0, 7), "300000-");

    EXPECT_EQ(refusal, WrongKeyText);
    // The size keeps the leading blanks of its mask, as the editor writes it.
    EXPECT_EQ(labelAfterRefusal, "Decrypt   300 000 bytes") << "the panel still offers the decryption";
    EXPECT_EQ(bitsAfterRefusal, 0u) << "the refused key is wiped too";
    EXPECT_EQ(bytesAfterRefusal, encrypted) << "not one byte changed";
    EXPECT_EQ(markerAfterRefusal, marker);
    EXPECT_EQ(checkAfterRefusal, check);

    EXPECT_EQ(s.folder.read("data.bin"), plain) << "the right key still decrypts";
    EXPECT_FALSE(hasEncryptionMarker(*ownAttribute("data.bin")));
    EXPECT_FALSE(keyCheckAttribute("data.bin")) << "a plain file keeps no check";
    EXPECT_TRUE(recordEntries().empty()) << "the decryption took the file out of the record";
}

// A copy made without extended attributes (plain cp, an archive, a USB
// stick) is still known here: listed as encrypted, refused a wrong key by the
// recorded check, and decrypted by the right one.
TEST_F(Safeguards, ACopyWithoutAttributesIsKnownByTheRecord) {
    const std::vector<uint8_t> plain = randomBytes(5000, 32);
    const std::vector<uint8_t> encrypted = encryptedWithRightKey(plain);
    ASSERT_NE(encrypted, plain);

    Scenario s;
    s.folder.makeFile("copy.bin", encrypted);
    ASSERT_FALSE(ownAttribute("copy.bin"));
    bool listedEncrypted = false;
    int64_t countListed = -1;
    std::string refusal;
    std::vector<uint8_t> bytesAfterRefusal;
    s.script().then([&] {
        listedEncrypted = s.app->files.selected()->encrypted;
        countListed = s.app->shell.encryptedCount;
    });
    openEditor(s.script());
    setWrongKey(s.script());
    clickStart(s.script());
    s.script().then([&] {
        refusal = trimmed(s.statusLine(0));
        bytesAfterRefusal = s.folder.read("copy.bin");
    });
    setRightKey(s.script());
    clickStart(s.script());
    s.script().close();
    s.run();

    EXPECT_TRUE(listedEncrypted);
    EXPECT_EQ(countListed, 1);
    EXPECT_EQ(refusal, WrongKeyText);
    EXPECT_EQ(bytesAfterRefusal, encrypted);
    EXPECT_EQ(s.folder.read("copy.bin"), plain);
    EXPECT_FALSE(s.app->files.selected()->encrypted);
    EXPECT_TRUE(recordEntries().empty());
}

// The recorded marker and check go back onto the copy before its first byte
// changes: a run that fails half way leaves a file that still reads as
// encrypted with the right year, not a half-decrypted "plain" file.
TEST_F(Safeguards, ARecordedCopyGetsItsMarkerBackBeforeAByteChanges) {
    const std::vector<uint8_t> plain = randomBytes(524300, 33);
    const std::vector<uint8_t> encrypted = encryptedWithRightKey(plain);
    ASSERT_EQ(recordEntries().size(), 1u);
    std::optional<RecordEntry> recorded;
    std::optional<std::string> stored = readStateFile(recordFolder() + "/" + recordEntries()[0]);
    ASSERT_TRUE(stored);
    recorded = decodeRecordEntry(*stored);
    ASSERT_TRUE(recorded);

    Scenario s;
    s.folder.makeFile("copy.bin", encrypted);
    std::string problem;
    {
        testing::FileSizeLimit limit(300000);
        ASSERT_TRUE(limit.isSet());
        openEditor(s.script());
        setRightKey(s.script());
        clickStart(s.script());
        s.script().then([&] { problem = trimmed(s.statusLine(0)); }).close();
        s.run();
    }
    EXPECT_EQ(problem, "Write failed: File too large: once the cause is fixed, the same key finishes the file");
    EXPECT_EQ(ownAttribute("copy.bin"), fileTimeOfUtcMidnight(recorded->year, 1, 1));
    EXPECT_EQ(keyCheckAttribute("copy.bin"), recorded->keyCheck);
    EXPECT_EQ(recordEntries().size(), 1u) << "the entry stays until a decryption succeeds";
}

// A file with no check (encrypted by an earlier version, or elsewhere) runs
// as it always did: any key is taken.
TEST_F(Safeguards, AFileWithoutACheckTakesAnyKey) {
    Scenario s;
    const std::vector<uint8_t> bytes = randomBytes(4000, 34);
    s.folder.makeFile("old.bin", bytes);
    ASSERT_TRUE(testing::setOwnAttribute("old.bin", fileTimeOfUtcMidnight(1850, 1, 1)));
    openEditor(s.script());
    setWrongKey(s.script());
    clickStart(s.script());
    s.script().close();
    s.run();
    std::vector<uint8_t> expected = bytes;
    KeyBits key;
    key.toggle(12);
    ASSERT_TRUE(transformInMemory(expected, key, 1850, 1));
    EXPECT_EQ(s.folder.read("old.bin"), expected);
    EXPECT_FALSE(s.app->files.selected()->encrypted);
}

// A check made for another marker date (left by a program that decrypted
// and encrypted the file again without knowing about checks) is not the
// marker's: the right key for the marker decrypts.
TEST_F(Safeguards, ACheckForAnotherMarkerDateIsIgnored) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(4000, 36);
    KeyBits key;
    key.toggle(12);
    key.toggle(13);
    const std::optional<KeyCheck> stale = makeKeyCheck(key, 1700, 1);
    ASSERT_TRUE(stale);
    std::vector<uint8_t> encrypted = plain;
    ASSERT_TRUE(transformInMemory(encrypted, key, 1850, 1));
    s.folder.makeFile("again.bin", encrypted);
    ASSERT_TRUE(testing::setOwnAttribute("again.bin", fileTimeOfUtcMidnight(1850, 1, 1)));
    const std::string staleBytes = encodeKeyCheck(*stale);
    ASSERT_TRUE(testing::setKeptAttribute("again.bin", "keycheck", staleBytes));
    openEditor(s.script());
    setRightKey(s.script());
    clickStart(s.script());
    s.script().close();
    s.run();
    EXPECT_EQ(s.folder.read("again.bin"), plain);
    EXPECT_FALSE(s.app->files.selected()->encrypted);
    EXPECT_FALSE(keyCheckAttribute("again.bin")) << "a decrypted file keeps no check";
}

// Points the per-user state folder somewhere else for the life of the object.
class OtherStateHome {
public:
    std::string path(const std::string& name) const { return folder_ / name; }

private:
    testing::TempFolder folder_;
    testing::StateHomeAt home_{folder_.path()};
};

// A record that cannot be kept at all (its folder's name taken by a file):
// encrypting and decrypting work as before, and the trouble is said once.
TEST_F(Safeguards, ARecordThatCannotBeKeptIsSaidOnceAndStopsNothing) {
    OtherStateHome home;
    ASSERT_TRUE(stateFolder());
    testing::writeWholeFile(home.path("vuzad/encrypted"), "not a folder");
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(3000, 35);
    s.folder.makeFile("f.bin", plain);
    std::string afterEncryption, afterDecryption;
    bool encrypted = false;
    openEditor(s.script());
    setRightKey(s.script());
    clickStart(s.script());
    s.script().then([&] {
        afterEncryption = trimmed(s.statusLine(0));
        encrypted = s.app->files.selected()->encrypted;
    });
    setRightKey(s.script());
    clickStart(s.script());
    s.script().then([&] { afterDecryption = trimmed(s.statusLine(0)); }).close();
    s.run();
    EXPECT_TRUE(encrypted);
    EXPECT_EQ(afterEncryption, RecordUnreadableText);
    EXPECT_EQ(afterDecryption, "") << "said once, not at every run";
    EXPECT_EQ(s.folder.read("f.bin"), plain);
}

// A damaged entry is no match: the copy it would have named lists as plain,
// and the list says once that the record could not be read.
TEST_F(Safeguards, ADamagedEntryMatchesNothingAndIsSaidInTheList) {
    const std::vector<uint8_t> plain = randomBytes(6000, 36);
    const std::vector<uint8_t> encrypted = encryptedWithRightKey(plain);
    ASSERT_EQ(recordEntries().size(), 1u);
    testing::writeWholeFile(recordFolder() + "/" + recordEntries()[0], "VZR1 and then nothing sensible");

    Scenario s;
    s.folder.makeFile("copy.bin", encrypted);
    std::string listLine;
    bool listedEncrypted = true;
    s.script().click(iconPoint(Icon::Lines)).wait(200).then([&] {
        listLine = trimmed(s.statusLine(0));
        listedEncrypted = s.app->files.selected()->encrypted;
    });
    s.script().close();
    s.run();
    EXPECT_EQ(listLine, RecordUnreadableText);
    EXPECT_FALSE(listedEncrypted);
    EXPECT_EQ(s.folder.read("copy.bin"), encrypted);
}

}  // namespace
}  // namespace vuzad
