#include <gtest/gtest.h>
#include <unistd.h>

#include "base/file_time.h"
#include "engine/file_run.h"
#include "engine/key_bits.h"
#include "engine/key_check.h"
#include "engine/keystream.h"
#include "engine/marker.h"
#include "engine/run_store.h"
#include "features/encrypt/key_editor.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/scenario.h"

namespace vuzad {
namespace {

using testing::ownAttribute;
using testing::iconPoint;
using testing::randomBytes;
using testing::Scenario;
using testing::trimmed;

constexpr uint16_t Year = 1750, Month = 1;

// Stops an encryption of the file with bit 5 after its record is stored and
// its first zone written, as a kill would, and leaves the record behind:
// with the key check in it, or without (a run killed before its check was
// made, which the run makes beside its first zones).
void interruptedEncryption(const std::string& name, bool withCheck = true) {
    OpenStatus status{};
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    KeyBits key;
    key.toggle(5);
    RunRecord record;
    const FileIdentity id = file.identity();
    record.device = id.device;
    record.inode = id.inode;
    record.birth = id.birth;
    record.size = file.size();
    record.path = currentDirectory() + "/" + name;
    record.year = Year;
    record.month = Month;
    if (withCheck) {
        auto check = makeKeyCheck(key, Year, Month);
        ASSERT_TRUE(check);
        record.keyCheck = encodeKeyCheck(*check);
    }
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, Year, Month);
    int commits = 0;
    const FileRunOutcome result = transformOpenFile(file, state, {}, [&](const RunProgress& progress) {
        if (++commits > 2) return false;   // the machine stops before the third commit
        record.progress = progress;
        return storeRunRecord(record);
    });
    ASSERT_EQ(result, FileRunResult::RecordFailed);
}

void openKeyEditor(ScriptedWindow& w) { w.click(iconPoint(Icon::Lock)).wait(100); }
void clickStart(ScriptedWindow& w) { w.click(editorCellCentreX(0), editorCellCentreY(0)).wait(100); }

// At the scan the unfinished file counts as marked; its panel says the run
// is unfinished; another key is refused with nothing changed (by the
// record's key check, or by the checksums where the check was not made
// yet); the same key finishes the run, writes the marker and leaves a check
// of that key beside it.
TEST(UnfinishedRun, IsShownMarkedAndFinishedOnlyByItsOwnKey) {
    for (const bool withCheck : {true, false}) {
        SCOPED_TRACE(withCheck ? "record with its key check" : "record without a key check");
        Scenario s;
        const std::vector<uint8_t> plain = randomBytes(70 * 262150 + 11, 21);
        s.folder.makeFile("cut.bin", plain);
        interruptedEncryption("cut.bin", withCheck);
        const std::vector<uint8_t> cut = s.folder.read("cut.bin");
        ASSERT_NE(cut, plain);

        std::string line1, line2, refused;
        std::vector<uint8_t> afterRefusal;
        openKeyEditor(s.script());
        s.script().then([&] {
            const ListEntry& entry = *s.app->files.selected();
            EXPECT_TRUE(entry.encrypted);
            EXPECT_EQ(entry.unfinished, UnfinishedRun::Encryption);
            EXPECT_EQ(s.app->shell.encryptedCount, 1);
            line1 = trimmed(s.statusLine(0));
            line2 = trimmed(s.statusLine(1));
        });
        s.script().key(Key::character('6')).key(EnterKey);
        clickStart(s.script());
        s.script().then([&] {
            refused = trimmed(s.statusLine(0));
            afterRefusal = s.folder.read("cut.bin");
        });
        s.script().key(Key::character('5')).key(EnterKey);
        clickStart(s.script());
        s.script().close();
        s.run();

        EXPECT_EQ(line1, "Unfinished encryption: the same key finishes it");
        EXPECT_EQ(line2, "Encrypt  18 350 511 bytes");
        EXPECT_EQ(refused, "Not the key of the unfinished run: nothing was changed");
        EXPECT_EQ(afterRefusal, cut);
        std::vector<uint8_t> expected = plain;
        KeyBits key;
        key.toggle(5);
        ASSERT_TRUE(transformInMemory(expected, key, Year, Month));
        EXPECT_EQ(s.folder.read("cut.bin"), expected);
        const auto marker = ownAttribute("cut.bin");
        ASSERT_TRUE(marker);
        EXPECT_EQ(*marker, fileTimeOfUtcMidnight(Year, 1, 1));
        EXPECT_TRUE(allRunRecords().empty()) << "a finished run leaves no record";

        OpenStatus status{};
        DataFile file = DataFile::openExclusive("cut.bin", LinkPolicy::Follow, status);
        ASSERT_EQ(status, OpenStatus::Opened);
        const auto bytes = file.keyCheck();
        ASSERT_TRUE(bytes);
        const auto check = decodeKeyCheck(*bytes);
        ASSERT_TRUE(check);
        EXPECT_EQ(checkKey(*check, key, Year, Month), KeyVerdict::Matches);
        KeyBits other;
        other.toggle(6);
        EXPECT_EQ(checkKey(*check, other, Year, Month), KeyVerdict::Differs);
    }
}

// Another program wrote into the half-done file where the key is judged
// (its first page, done by the run): the record's key check still knows the
// key, so the run is finished, the marker written, the page kept as found
// and named on the status line; another key is refused by the check.
TEST(UnfinishedRun, AChangedPageIsNamedAndTheRestFinished) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(3 * 262150 + 11, 22);
    s.folder.makeFile("cut.bin", plain);
    interruptedEncryption("cut.bin");
    std::vector<uint8_t> cut = s.folder.read("cut.bin");
    for (size_t i = 100; i < 116; ++i) cut[i] ^= 0xA5;
    s.folder.makeFile("cut.bin", cut);

    std::string refused, finished;
    openKeyEditor(s.script());
    s.script().key(Key::character('6')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] { refused = trimmed(s.statusLine(0)); });
    s.script().key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] { finished = trimmed(s.statusLine(0)); });
    s.script().close();
    s.run();

    EXPECT_EQ(refused, "Not the key of the unfinished run: nothing was changed");
    EXPECT_EQ(finished, "Finished, but 4096 bytes at 0 changed by another program were kept as found");
    std::vector<uint8_t> expected = plain;
    KeyBits key;
    key.toggle(5);
    ASSERT_TRUE(transformInMemory(expected, key, Year, Month));
    std::copy_n(cut.begin(), 4096, expected.begin());
    EXPECT_EQ(s.folder.read("cut.bin"), expected);
    const auto marker = ownAttribute("cut.bin");
    ASSERT_TRUE(marker);
    EXPECT_EQ(*marker, fileTimeOfUtcMidnight(Year, 1, 1));
    EXPECT_TRUE(allRunRecords().empty());
}

// A record whose file was removed, or whose name now leads to another file,
// is dropped when its folder is read; the new file is not marked.
TEST(UnfinishedRun, ARecordWhoseFileIsGoneOrReplacedIsDropped) {
    Scenario s;
    s.folder.makeFile("gone.bin", randomBytes(5000, 1));
    s.folder.makeFile("replaced.bin", randomBytes(5000, 2));
    interruptedEncryption("gone.bin");
    interruptedEncryption("replaced.bin");
    ASSERT_EQ(allRunRecords().size(), 2u);
    ASSERT_EQ(unlink("gone.bin"), 0);
    ASSERT_EQ(unlink("replaced.bin"), 0);
    s.folder.makeFile("replaced.bin", randomBytes(5000, 3));
    s.script().wait(100).close();
    s.run();
    EXPECT_TRUE(allRunRecords().empty());
    ASSERT_EQ(s.app->files.count(), 1);
    EXPECT_FALSE(s.app->files.entries[0].encrypted);
}

}  // namespace
}  // namespace vuzad
