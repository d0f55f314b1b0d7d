/*
 * Checks the record of encrypted files at four levels: the byte encoding of a RecordEntry, the
 * file name built from an entry's size and fingerprint, the fingerprint of an open DataFile, and
 * the EncryptionRecord store in the "encrypted" state subfolder. The store tests add an entry,
 * read it back with a fresh EncryptionRecord::read, look it up and remove it. Lookups must tell
 * Found, Absent and Damaged apart.
 */
#include "engine/runs/encryption_record.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/state_folder.h"
#include "support/file_helpers.h"

namespace vuzad {
namespace {

using testing::TempFolder;
using testing::writeWholeFile;

// The fields are easy to tell apart: the size is above 32 bits with a different value in each
// byte, the fingerprint bytes run 0, 7, 14 up to 217 without wrapping, and the key check has 65
// characters.
RecordEntry sampleEntry() {
    RecordEntry entry;
    entry.size = 0x0102030405;
    for (size_t i = 0; i < entry.fingerprint.size(); ++i) entry.fingerprint[i] = static_cast<uint8_t>(7 * i);
    entry.year = 1777;
    entry.month = 1;
    entry.keyCheck = std::string(65, 'k');
    return entry;
}

TEST(RecordEntryFormat, RoundTripsWithAndWithoutACheck) {
    // The empty string is the edge case of the variable-length check: an entry without one must
    // still decode, and come back empty.
    for (const std::string& check : {std::string(65, 'k'), std::string()}) {
        RecordEntry entry = sampleEntry();
        entry.keyCheck = check;
        const std::optional<RecordEntry> back = decodeRecordEntry(encodeRecordEntry(entry));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size, entry.size);
        EXPECT_EQ(back->fingerprint, entry.fingerprint);
        EXPECT_EQ(back->year, 1777);
        EXPECT_EQ(back->month, 1);
        EXPECT_EQ(back->keyCheck, check);
    }
}

TEST(RecordEntryFormat, RefusesDamagedBytes) {
    const std::string good = encodeRecordEntry(sampleEntry());
    std::string otherMagic = good;
    // Changing byte 3 alters the magic, so an otherwise whole encoding must be refused.
    otherMagic[3] = '2';
    std::string month13 = good;
    // Index 4 + 8 + 32 + 2 = 46 is taken as the month byte, past the magic, size, fingerprint and
    // year, and 13 lies outside 1 to 12.
    month13[4 + 8 + 32 + 2] = 13;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the fixed part", good.substr(0, 20)},
        {"cut in the check", good.substr(0, good.size() - 1)},
        {"longer than the check says", good + "x"},
        {"another magic", otherMagic},
        {"month 13", month13},
    };
    for (const auto& c : cases) EXPECT_FALSE(decodeRecordEntry(c.bytes)) << c.name;
}

TEST(RecordEntryName, CarriesTheSizeAndOnlyWellFormedNamesAreEntries) {
    const RecordEntry entry = sampleEntry();
    const std::string name = recordEntryName(entry.size, entry.fingerprint);
    // The name starts with the size in plain decimal, then a dash and the fingerprint, which the
    // refused forms below show as 64 lowercase hex digits.
    EXPECT_EQ(name.substr(0, name.find('-')), std::to_string(entry.size));
    EXPECT_EQ(sizeInRecordEntryName(name), entry.size);
    const std::string hex = name.substr(name.find('-') + 1);
    const struct {
        const char* name;
        std::string text;
    } notEntries[] = {
        {"no size", "-" + hex},
        {"no dash", "12" + hex},
        {"short fingerprint", "12-" + hex.substr(1)},
        {"capital hex", "12-" + std::string(64, 'A')},
        {"sign in the size", "+12-" + hex},
        {"size beyond 64 bits", "99999999999999999999-" + hex},
        {"stray file", "notes.txt"},
    };
    // Every malformed name must give no size, including one whose size overflows 64 bits.
    for (const auto& c : notEntries) EXPECT_FALSE(sizeInRecordEntryName(c.text)) << c.name;
}

std::optional<Fingerprint> fingerprintOfFile(const std::string& path) {
    DataFile file = DataFile::openForReading(path);
    // EXPECT_TRUE does not stop the test, so a file that failed to open still reaches
    // fingerprintOf.
    EXPECT_TRUE(file.isOpen()) << path;
    return fingerprintOf(file);
}

// The fingerprint tells apart files that differ in size or in either end,
// for files shorter than one end and for files far longer than both.
TEST(Fingerprint, ChangesWithTheSizeAndEitherEnd) {
    TempFolder folder;
    // Each round rewrites all five files at the new size. first, last and longer differ from base
    // by the front byte, the back byte and one extra byte. same is a separate file with base's
    // bytes, so equal fingerprints cannot come from the path.
    for (size_t size : {size_t{7}, size_t{300000}}) {
        const std::string bytes(size, 'a');
        writeWholeFile(folder / "base", bytes);
        std::string first = bytes, last = bytes;
        first.front() = 'b';
        last.back() = 'b';
        writeWholeFile(folder / "first", first);
        writeWholeFile(folder / "last", last);
        writeWholeFile(folder / "longer", bytes + "a");
        writeWholeFile(folder / "same", bytes);
        const auto base = fingerprintOfFile(folder / "base");
        ASSERT_TRUE(base);
        EXPECT_EQ(fingerprintOfFile(folder / "same"), base) << size;
        for (const char* other : {"first", "last", "longer"}) {
            const auto fingerprint = fingerprintOfFile(folder / other);
            ASSERT_TRUE(fingerprint);
            EXPECT_NE(*fingerprint, *base) << other << " " << size;
        }
    }
}

TEST(Fingerprint, NoneForAFileThatGrewSinceItWasOpened) {
    TempFolder folder;
    writeWholeFile(folder / "f", std::string(1000, 'a'));
    DataFile file = DataFile::openForReading(folder / "f");
    // The file is rewritten at twice its size after the handle was opened, and fingerprintOf must
    // then give no value.
    writeWholeFile(folder / "f", std::string(2000, 'a'));
    EXPECT_FALSE(fingerprintOf(file));
}

// The store works in the test's private state folder, emptied around each test.
class RecordStore : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // clear and EncryptionRecord::read work on this one folder, so each test starts and ends with
    // an empty record.
    static std::string folder() { return *stateSubfolder("encrypted"); }
    static void clear() {
        for (const std::string& name : filesIn(folder())) ASSERT_TRUE(removeFileDurably(folder() + "/" + name));
    }
};

TEST_F(RecordStore, FindsWhatWasAddedUntilItIsRemoved) {
    const RecordEntry entry = sampleEntry();
    {
        // The record is built and dropped inside this block, so the later read must find the entry
        // in the folder, not in a live object.
        EncryptionRecord record = EncryptionRecord::read();
        EXPECT_TRUE(record.intact());
        EXPECT_TRUE(record.empty());
        ASSERT_TRUE(record.add(entry));
    }
    EncryptionRecord record = EncryptionRecord::read();
    EXPECT_TRUE(record.mayHold(entry.size));
    // mayHold takes a size alone: the added size may be held, while one byte more is not.
    EXPECT_FALSE(record.mayHold(entry.size + 1));
    RecordEntry found;
    ASSERT_EQ(record.find(entry.size, entry.fingerprint, found), RecordLookup::Found);
    EXPECT_EQ(found.year, entry.year);
    EXPECT_EQ(found.keyCheck, entry.keyCheck);
    Fingerprint other = entry.fingerprint;
    // Flipping one bit of the last fingerprint byte keeps the size, so find must compare the whole
    // fingerprint and answer Absent, not Damaged.
    other[31] ^= 1;
    EXPECT_EQ(record.find(entry.size, other, found), RecordLookup::Absent);

    ASSERT_TRUE(record.remove(entry.size, entry.fingerprint));
    EXPECT_EQ(EncryptionRecord::read().find(entry.size, entry.fingerprint, found), RecordLookup::Absent);
    EXPECT_TRUE(EncryptionRecord::read().empty());
}

TEST_F(RecordStore, DamageIsToldApartFromAbsence) {
    const RecordEntry entry = sampleEntry();
    const std::string path = folder() + "/" + recordEntryName(entry.size, entry.fingerprint);
    RecordEntry found;

    // Bytes that do not decode under the entry's own name count as damage, not as a missing entry.
    writeWholeFile(path, "garbage");
    EXPECT_EQ(EncryptionRecord::read().find(entry.size, entry.fingerprint, found), RecordLookup::Damaged);

    // Well formed, but under another entry's name: moved or tampered with.
    RecordEntry elsewhere = entry;
    elsewhere.fingerprint[0] ^= 1;
    writeWholeFile(path, encodeRecordEntry(elsewhere));
    // The bytes decode, but to a fingerprint other than the one in the file name, and find must
    // report that as Damaged.
    EXPECT_EQ(EncryptionRecord::read().find(entry.size, entry.fingerprint, found), RecordLookup::Damaged);

    // One file whose name is not an entry name makes the whole record not intact.
    writeWholeFile(folder() + "/stray.txt", "not an entry");
    EXPECT_FALSE(EncryptionRecord::read().intact());
}

}  // namespace
}  // namespace vuzad
