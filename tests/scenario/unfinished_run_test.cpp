#include <unistd.h>

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/file_time.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/key_check.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "engine/runs/file_run.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_store.h"
#include "features/encrypt/key_editor.h"
#include "platform/files.h"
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

constexpr uint16_t Year = 1750, Month = 1;

// Stops an encryption of the file with bit 5 after its record is stored, its
// mark put on the file and its first zone written, as a kill would, and
// leaves record and mark behind: with the key check in the record, or
// without (a run killed before its check was made, which the run makes
// beside its first zones). Returns the run's id.
RunId interruptedEncryption(const std::string& name, bool withCheck = true) {
    OpenStatus status{};
    DataFile file = DataFile::openExclusive(name, LinkPolicy::Follow, status);
    EXPECT_EQ(status, OpenStatus::Opened);
    KeyBits key;
    key.toggle(5);
    RunRecord record;
    record.runId = newRunId();
    const FileIdentity id = file.identity();
    record.device = id.device;
    record.inode = id.inode;
    record.birth = id.birth;
    record.size = file.size();
    record.path = currentDirectory() + "/" + name;
    record.year = Year;
    record.month = Month;
    if (withCheck) {
        auto check = makeKeyCheck(key, Year, Month, file.size());
        EXPECT_TRUE(check);
        if (check) record.keyCheck = encodeKeyCheck(*check);
    }
    RunMark mark{record.runId, true, Year, Month, file.size()};
    const PieceSums sums = sumKeyFor(key, Year, Month, record.runId);
    std::vector<int64_t> words(key.words(), key.words() + KeyWordCount);
    KeystreamState state{words.data()};
    prepareKeyWords(state, Year, Month);
    int commits = 0;
    const FileRunOutcome result = transformOpenFile(file, state, sums, {}, [&](const RunProgress& progress) {
        if (++commits > 2) return false;  // the machine stops before the third commit
        record.progress = progress;
        record.progress.appended.clear();
        if (!storeRunRecord(record, progress.appended)) return false;
        mark.logStores = record.logStores;
        return commits > 1 ? file.advanceRunMark(encodeRunMark(mark)) : file.writeRunMark(encodeRunMark(mark));
    });
    EXPECT_EQ(result, FileRunResult::RecordFailed);
    return record.runId;
}

// The file's mark, as the attribute holds it.
std::optional<std::string> markOf(const std::string& path) { return testing::keptAttribute(path, "run"); }

// A copy of the file with its bytes and its attributes under another name,
// as a move to another file system makes it: a new file, the same run.
void copyWithAttributes(const std::string& from, const std::string& to) {
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    }
    for (const char* attribute : {"run", "keycheck"}) {
        if (const auto bytes = testing::keptAttribute(from, attribute)) {
            ASSERT_TRUE(testing::setKeptAttribute(to, attribute, *bytes));
        }
    }
    if (const auto created = ownAttribute(from)) {
        ASSERT_TRUE(testing::setOwnAttribute(to, *created));
    }
}

std::string runsFolder() { return *stateFolderPath() + "/runs"; }

// The bytes of a complete encryption with the key the tests' runs use (bit 5).
std::vector<uint8_t> encryptedByTheRunsKey(std::vector<uint8_t> bytes) {
    KeyBits key;
    key.toggle(5);
    EXPECT_TRUE(transformInMemory(bytes, key, Year, Month));
    return bytes;
}

// Writes the bytes over the file in place, as a copy over it does: the same
// file, with its attributes.
void overwrite(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
        // Without the check, the checksums keyed from another key fit
        // nothing, which is also what bytes that are not the run's do.
        EXPECT_EQ(refused, withCheck ? "Not the key of the unfinished run: nothing was changed"
                                     : "Not the key of the unfinished run, or the file is not the run's: nothing was "
                                       "changed");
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

// The run travels with the file: moved to another folder or another file
// system (a new file with the same bytes and attributes, the old one gone),
// the file is still shown as unfinished, found by its mark, and the same key
// finishes it. A record is never dropped for a file that is not where it was.
TEST(UnfinishedRun, AMovedFileIsFoundByItsMarkAndFinished) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(9 * 262150 + 5, 4);
    s.folder.makeFile("cut.bin", plain);
    interruptedEncryption("cut.bin");
    copyWithAttributes("cut.bin", "moved.bin");
    ASSERT_EQ(unlink("cut.bin"), 0);
    ASSERT_EQ(allRunRecords().size(), 1u);

    UnfinishedRun shown = UnfinishedRun::None;
    size_t recordsAfterScan = 0;
    s.script().wait(100);
    s.script().then([&] {
        // The folder the run began in is listed without the file at its old
        // place and name: the record stays.
        recordsAfterScan = allRunRecords().size();
        shown = s.app->files.selected()->unfinished;
    });
    openKeyEditor(s.script());
    s.script().key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().close();
    s.run();

    EXPECT_EQ(recordsAfterScan, 1u);
    EXPECT_EQ(shown, UnfinishedRun::Encryption);
    std::vector<uint8_t> expected = plain;
    KeyBits key;
    key.toggle(5);
    ASSERT_TRUE(transformInMemory(expected, key, Year, Month));
    EXPECT_EQ(s.folder.read("moved.bin"), expected);
    EXPECT_FALSE(markOf("moved.bin")) << "the finished run takes its mark off";
    EXPECT_TRUE(allRunRecords().empty());
}

// A marked file whose record cannot be used keeps every byte and its mark,
// and the status line says why and where the record was looked for: both
// copies damaged, none there, pruned, older than the file, a mark of a later
// version, a mark on bytes that are not the run's, and a file that shrank.
// One damaged copy of two loses nothing, and a copy of a file whose original
// still carries the run is finished by its own bytes.
TEST(UnfinishedRun, AMarkWithoutAUsableRecordChangesNothing) {
    const struct {
        const char* name;
        std::function<void(const RunId&)> harm;
        const char* expected;  // the start of the status line; empty: the run is finished
    } cases[] = {
        {"one copy damaged",
         [](const RunId& id) { std::ofstream(runsFolder() + "/" + runIdText(id) + ".run") << "damaged"; }, ""},
        {"the other copy damaged",
         [](const RunId& id) { std::ofstream(runsFolder() + "/" + runIdText(id) + ".copy") << "damaged"; }, ""},
        {"both copies damaged",
         [](const RunId& id) {
             std::ofstream(runsFolder() + "/" + runIdText(id) + ".run") << "damaged";
             std::ofstream(runsFolder() + "/" + runIdText(id) + ".copy", std::ios::app) << "x";
         },
         "The file holds an unfinished run whose record is damaged (in "},
        {"both copies gone", [](const RunId& id) { ASSERT_TRUE(dropRunRecord(id)); },
         "The file holds an unfinished run whose record is lost (looked for in "},
        {"a mark of a later version",
         [](const RunId&) {
             std::string mark = *markOf("cut.bin");
             mark[0] = 9;
             ASSERT_TRUE(testing::setKeptAttribute("cut.bin", "run", mark));
         },
         "The file holds an unfinished run of a newer version of Vuzad: nothing was changed"},
        {"a mark that disagrees with its record",
         [](const RunId&) {
             std::string mark = *markOf("cut.bin");
             mark[17] = 0;  // a decryption
             ASSERT_TRUE(testing::setKeptAttribute("cut.bin", "run", mark));
         },
         "The file's unfinished run disagrees with its record: nothing was changed"},
        {"a copy while the original carries the run",
         [](const RunId& run) {
             // The record names the original: its run went on there last.
             ASSERT_EQ(rename("cut.bin", "original.bin"), 0);
             copyWithAttributes("original.bin", "cut.bin");
             auto record = findRunRecord(run).record;
             ASSERT_TRUE(record);
             record->path = currentDirectory() + "/original.bin";
             ASSERT_TRUE(storeRunRecord(*record));
         },
         ""},
        {"a backup from before the run put back over the file",
         [](const RunId&) { overwrite("cut.bin", randomBytes(5 * 262150 + 11, 8)); }, ""},
        {"a record pruned",
         [](const RunId& id) {
             ASSERT_TRUE(dropRunRecord(id));
             std::ofstream(runsFolder() + "/pruned") << runIdText(id) << "\n";
         },
         "The file holds an unfinished run whose record was pruned (kept 90 days after its run finished, in "},
        {"a record older than the file",
         [](const RunId& id) {
             // Its log's last store is gone, as a backup of the state folder
             // made before it and put back leaves it.
             ASSERT_EQ(unlink((runsFolder() + "/" + runIdText(id) + ".1.log").c_str()), 0);
         },
         "The record of the file's unfinished run in "},
        {"a mark on bytes that are not the run's",
         [](const RunId&) { overwrite("cut.bin", randomBytes(5 * 262150 + 11, 9)); },
         "The mark of an unfinished run on this file does not belong to its bytes: nothing was changed"},
        {"a file that shrank", [](const RunId&) { ASSERT_EQ(truncate("cut.bin", 262150), 0); },
         "The file is shorter than when its run began: once it is restored, the same key finishes it"},
        // (A file where the folder of records should be: the tests may run
        // as root, whom no permission stops.)
        {"a state folder that cannot be read",
         [](const RunId&) {
             ASSERT_EQ(rename(runsFolder().c_str(), (runsFolder() + ".away").c_str()), 0);
             std::ofstream(runsFolder()) << "not a folder";
         },
         "The record of the file's unfinished run cannot be read (in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        const std::vector<uint8_t> plain = randomBytes(5 * 262150 + 11, 8);
        s.folder.makeFile("cut.bin", plain);
        const RunId id = interruptedEncryption("cut.bin");
        c.harm(id);
        const std::vector<uint8_t> before = s.folder.read("cut.bin");
        const auto markBefore = markOf("cut.bin");
        ASSERT_TRUE(markBefore);

        std::string said;
        UnfinishedRun shown = UnfinishedRun::None;
        openKeyEditor(s.script());
        s.script().then([&] { shown = s.app->files.selected()->unfinished; });
        s.script().key(Key::character('5')).key(EnterKey);
        clickStart(s.script());
        s.script().then([&] { said = trimmed(s.statusLine(0)); });
        s.script().close();
        s.run();
        if (access((runsFolder() + ".away").c_str(), F_OK) == 0) {
            ASSERT_EQ(unlink(runsFolder().c_str()), 0);
            ASSERT_EQ(rename((runsFolder() + ".away").c_str(), runsFolder().c_str()), 0);
        }

        if (std::string(c.expected).empty()) {
            std::vector<uint8_t> expected = plain;
            KeyBits key;
            key.toggle(5);
            ASSERT_TRUE(transformInMemory(expected, key, Year, Month));
            EXPECT_EQ(s.folder.read("cut.bin"), expected);
            EXPECT_FALSE(markOf("cut.bin"));
            continue;
        }
        EXPECT_NE(shown, UnfinishedRun::None) << "a marked file is listed as unfinished";
        EXPECT_EQ(said.substr(0, std::string(c.expected).size()), c.expected) << said;
        EXPECT_EQ(s.folder.read("cut.bin"), before) << "every byte is kept";
        EXPECT_EQ(markOf("cut.bin"), markBefore) << "the mark is kept";
        EXPECT_FALSE(ownAttribute("cut.bin")) << "no marker was written";
    }
}

// A copy of a half-done file (a backup tool's, with its attributes) is
// finished by the same key after the original was, whichever of the two
// the list shows first: the finished run's record is kept, with its log,
// for such a copy.
TEST(UnfinishedRun, ACopyIsFinishedAfterTheOriginalWas) {
    Scenario s;
    const std::vector<uint8_t> plain = randomBytes(9 * 262150 + 5, 14);
    s.folder.makeFile("cut.bin", plain);
    interruptedEncryption("cut.bin");
    copyWithAttributes("cut.bin", "copy.bin");
    std::string original, copy;
    openKeyEditor(s.script());
    s.script().key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] { original = trimmed(s.statusLine(0)); });
    s.script().key(EscapeKey).wait(100).click(iconPoint(Icon::Lines)).wait(200).key(DownKey).wait(60);
    s.script().key(EnterKey).wait(100).key(Key::character('5')).key(EnterKey);
    clickStart(s.script());
    s.script().then([&] { copy = trimmed(s.statusLine(0)); });
    s.script().close();
    s.run();

    const std::vector<uint8_t> expected = encryptedByTheRunsKey(plain);
    EXPECT_EQ(s.folder.read("cut.bin"), expected) << original;
    EXPECT_EQ(s.folder.read("copy.bin"), expected) << copy;
    EXPECT_FALSE(markOf("copy.bin"));
    EXPECT_TRUE(allRunRecords().empty()) << "no run is left unfinished";
}

// Bytes appended to the file while its run was cut short (a log, a
// download) are not part of the run: finishing it leaves them as they were,
// the key check beside the marker keeps the size the encryption covered,
// and decrypting gives back the original followed by the appended bytes.
TEST(UnfinishedRun, BytesAppendedDuringARunAreLeftAlone) {
    for (const bool withCheck : {true, false}) {
        SCOPED_TRACE(withCheck ? "record with its key check" : "record without a key check");
        Scenario s;
        const std::vector<uint8_t> plain = randomBytes(5 * 262150 + 11, 31);
        const std::vector<uint8_t> appended = randomBytes(70000, 32);
        s.folder.makeFile("log.bin", plain);
        interruptedEncryption("log.bin", withCheck);
        {
            std::ofstream out("log.bin", std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(appended.data()), static_cast<std::streamsize>(appended.size()));
        }
        std::vector<uint8_t> finished;
        std::optional<KeyCheck> check;
        openKeyEditor(s.script());
        s.script().key(Key::character('5')).key(EnterKey);
        clickStart(s.script());
        s.script().then([&] {
            finished = s.folder.read("log.bin");
            OpenStatus status{};
            DataFile file = DataFile::openExclusive("log.bin", LinkPolicy::Follow, status, OpenPurpose::Read);
            if (auto bytes = file.keyCheck()) check = decodeKeyCheck(*bytes);
        });
        s.script().key(Key::character('5')).key(EnterKey);
        clickStart(s.script());
        s.script().close();
        s.run();

        std::vector<uint8_t> expected = encryptedByTheRunsKey(plain);
        expected.insert(expected.end(), appended.begin(), appended.end());
        EXPECT_EQ(finished, expected) << "the run covered the bytes it began with, and no more";
        ASSERT_TRUE(check);
        EXPECT_EQ(check->runSize, plain.size());
        std::vector<uint8_t> original = plain;
        original.insert(original.end(), appended.begin(), appended.end());
        EXPECT_EQ(s.folder.read("log.bin"), original) << "decrypting gives back the original and the appended bytes";
    }
}

}  // namespace
}  // namespace vuzad
