// The Windows files layer on real files in a temporary folder: names that
// only UTF-16 can hold, the open that shares nothing, and the creation time
// that carries the encryption marker.
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "base/file_time.h"
#include "platform/files.h"
#include "platform/utf16_names.h"
#include "platform/win32/folder_listing_win32.h"
#include "platform/win32/win32_names.h"
#include "windows/remove_tree.h"

namespace vuzad {
namespace {

// Midnight UTC on 1 January 1850 in file-time ticks, the marker written and read back in the
// creation-time test.
const int64_t Marker1850 = fileTimeOfUtcMidnight(1850, 1, 1);

// Each test gets a fresh folder under the temp path, named by process id and tick count, and runs
// with it as the current folder so names stay relative.
class Win32Files : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder_ = std::wstring(temp) + L"vuzad-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        GetCurrentDirectoryW(MAX_PATH, before_);
        ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    }
    // The old current folder is restored first, because Windows does not remove a folder that is
    // still a process's current folder.
    void TearDown() override {
        SetCurrentDirectoryW(before_);
        testing::removeTree(folder_);
    }

    // Creates a file by its UTF-16 name, without the code under test.
    // False when the file system refuses the name.
    static bool tryMakeFile(const std::wstring& name, const std::string& bytes) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        // True only when every byte reached the file; an empty file writes 0 bytes and so counts.
        return written == bytes.size();
    }
    static void makeFile(const std::wstring& name, const std::string& bytes) { ASSERT_TRUE(tryMakeFile(name, bytes)); }

    // Copies each UTF-16 unit into char16_t and converts to UTF-8, the byte form in which the
    // files layer takes and lists names.
    static std::string bytesOf(const std::wstring& wideName) {
        return utf8FromUtf16(std::u16string(wideName.begin(), wideName.end()));
    }

    std::wstring folder_;
    wchar_t before_[MAX_PATH] = {};
};

TEST_F(Win32Files, NamesOnlyUtf16CanHoldSurviveListingLookupAndOpen) {
    std::vector<std::wstring> names = {L"plain.txt", L"\u00e9t\u00e9 \u03b1\u03b2.bin", L"\U0001F512 lock"};
    // File i gets i + 7 bytes, so each size check also confirms that the right file was matched.
    for (size_t i = 0; i < names.size(); ++i) makeFile(names[i], std::string(i + 7, 'a'));
    // A lone surrogate is legal in an NTFS name; Wine cannot put one into
    // a Linux file name, so there the case is left out.
    const std::wstring loneSurrogate{L'x', wchar_t(0xD800), L'y'};
    if (tryMakeFile(loneSurrogate, std::string(names.size() + 7, 'a'))) names.push_back(loneSurrogate);
    else std::printf("[ note     ] this file system refuses a lone surrogate in a name\n");
    ASSERT_TRUE(CreateDirectoryW(L"sub", nullptr));

    const FolderListing listing = listFolder(".");
    ASSERT_TRUE(listing.readable);
    // The files plus sub make up the whole listing, so . and .. must not appear.
    ASSERT_EQ(listing.entries.size(), names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string bytes = bytesOf(names[i]);
        SCOPED_TRACE(bytes);
        auto listed = std::find_if(listing.entries.begin(), listing.entries.end(),
                                   [&](const FolderEntry& e) { return e.name == bytes; });
        ASSERT_NE(listed, listing.entries.end());
        EXPECT_TRUE(listed->isRegularFile);
        EXPECT_FALSE(listed->isFolder);
        EXPECT_EQ(listed->size, i + 7);

        const std::optional<FolderEntry> looked = lookupEntry(bytes);
        ASSERT_TRUE(looked.has_value());
        EXPECT_EQ(looked->size, i + 7);
        EXPECT_EQ(looked->creationTime, listed->creationTime);

        OpenStatus status = OpenStatus::Missing;
        // Opening by the UTF-8 bytes must reach the same file the UTF-16 name made.
        DataFile file = DataFile::openExclusive(bytes, LinkPolicy::Follow, status);
        EXPECT_EQ(status, OpenStatus::Opened);
        EXPECT_EQ(file.size(), i + 7);
    }
    const std::optional<FolderEntry> sub = lookupEntry("sub");
    ASSERT_TRUE(sub.has_value());
    EXPECT_TRUE(sub->isFolder);
    EXPECT_EQ(sub->size, 0u);

    EXPECT_FALSE(listFolder("no such folder").readable);
    EXPECT_FALSE(lookupEntry("no such file").has_value());
}

TEST_F(Win32Files, CurrentFolderRoundTripsThroughItsBytes) {
    const std::wstring odd = L"d\u00e9j\u00e0 \U0001F512";
    ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
    const std::string here = currentDirectory();
    ASSERT_FALSE(here.empty());
    ASSERT_TRUE(changeDirectory(bytesOf(odd)));
    // The result is the parent's spelling, a backslash and the new folder's UTF-8 bytes; ..
    // returns exactly to the old spelling.
    EXPECT_EQ(currentDirectory(), here + "\\" + bytesOf(odd));
    ASSERT_TRUE(changeDirectory(".."));
    EXPECT_EQ(currentDirectory(), here);
    EXPECT_FALSE(changeDirectory("no such folder"));
}

TEST_F(Win32Files, ReadsAndWritesInPlaceAndSharesNothingWhileOpen) {
    makeFile(L"data.bin", "0123456789");
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("data.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    ASSERT_TRUE(file.writable());
    ASSERT_TRUE(file.writeAt(3, "abc", 3));
    char back[16] = {};
    EXPECT_EQ(file.readAt(0, back, sizeof back), 10);  // short only at the end
    EXPECT_EQ(std::string(back, 10), "012abc6789");
    // A read that starts at the end returns 0 bytes.
    EXPECT_EQ(file.readAt(10, back, 4), 0);
    EXPECT_TRUE(file.syncData());
    EXPECT_TRUE(file.isStillNamed("data.bin"));
    EXPECT_FALSE(file.isStillNamed("other.bin"));

    // Neither a second Vuzad nor any other program can open it meanwhile.
    OpenStatus second = OpenStatus::Opened;
    // The second open is refused as Locked, not Missing, and holds no handle. Even a plain open
    // with read and write sharing fails, because the first open shares nothing.
    DataFile other = DataFile::openExclusive("data.bin", LinkPolicy::Follow, second);
    EXPECT_EQ(second, OpenStatus::Locked);
    EXPECT_FALSE(other.isOpen());
    HANDLE reader =
        CreateFileW(L"data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    file.close();
    // Once closed, the same name opens again, so the lock lasts only as long as the handle.
    other = DataFile::openExclusive("data.bin", LinkPolicy::Follow, second);
    EXPECT_EQ(second, OpenStatus::Opened);
}

TEST_F(Win32Files, RefusesWhatIsNotAnExistingFile) {
    ASSERT_TRUE(CreateDirectoryW(L"folder", nullptr));
    const struct {
        const char* name;
        OpenStatus expected;
    } cases[] = {
        {"missing.bin", OpenStatus::Missing},
        {"no folder\\missing.bin", OpenStatus::Missing},
        {"folder", OpenStatus::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStatus status = OpenStatus::Opened;
        // Under LinkPolicy::Refuse a missing parent folder reports Missing like a missing file,
        // and a folder reports NotRegular.
        DataFile file = DataFile::openExclusive(c.name, LinkPolicy::Refuse, status);
        EXPECT_EQ(status, c.expected);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(GetFileAttributesW(L"missing.bin"), INVALID_FILE_ATTRIBUTES) << "an open never creates a file";
}

TEST_F(Win32Files, TheListingBySearchIsTheSameList) {
    makeFile(L"a.bin", "12345");
    makeFile(L"\u00e9t\u00e9.bin", "");
    makeFile(L"big.bin", std::string(70000, 'x'));
    ASSERT_TRUE(CreateDirectoryW(L"sub", nullptr));
    // Sorted by name so the comparison does not depend on the order either listing returns.
    auto sorted = [](FolderListing listing) {
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        return listing;
    };
    const FolderListing byHandle = sorted(listFolder("."));
    const FolderListing bySearch = sorted(listFolderByFind("."));
    ASSERT_TRUE(byHandle.readable);
    ASSERT_TRUE(bySearch.readable);
    // Three files and sub; every field, identity included, must match between the handle listing
    // and the search listing.
    ASSERT_EQ(bySearch.entries.size(), 4u);
    ASSERT_EQ(bySearch.entries.size(), byHandle.entries.size());
    for (size_t i = 0; i < byHandle.entries.size(); ++i) {
        const FolderEntry& h = byHandle.entries[i];
        const FolderEntry& f = bySearch.entries[i];
        SCOPED_TRACE(h.name);
        EXPECT_EQ(f.name, h.name);
        EXPECT_EQ(f.isFolder, h.isFolder);
        EXPECT_EQ(f.isRegularFile, h.isRegularFile);
        EXPECT_EQ(f.size, h.size);
        EXPECT_EQ(f.lastWriteTime, h.lastWriteTime);
        EXPECT_EQ(f.creationTime, h.creationTime);
        EXPECT_EQ(f.identity, h.identity);
    }
    EXPECT_FALSE(listFolderByFind("no such folder").readable);
    // An empty folder lists as readable with no entries, unlike the unreadable result for a
    // missing folder.
    ASSERT_TRUE(CreateDirectoryW(L"empty", nullptr));
    const FolderListing empty = listFolderByFind("empty");
    EXPECT_TRUE(empty.readable);
    EXPECT_TRUE(empty.entries.empty());
}

TEST_F(Win32Files, AFileHeldForAMomentIsWaitedFor) {
    makeFile(L"held.bin", "0123456789");
    // Another program (an indexer, say) holds the file and lets go of it
    // shortly after the open starts.
    HANDLE other = CreateFileW(L"held.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The holder shares nothing and lets go after 200 ms, so openExclusive succeeds only by
    // retrying at least that long. The join comes before the checks so the holder's handle is
    // closed by then.
    std::thread release([other] {
        Sleep(200);
        CloseHandle(other);
    });
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("held.bin", LinkPolicy::Follow, status);
    release.join();
    EXPECT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(file.isOpen());
    // Held for good: refused as held, after the retries.
    OpenStatus second = OpenStatus::Opened;
    // file now holds it exclusively, so this read open is refused through all its retries and ends
    // as Locked.
    DataFile again = DataFile::openExclusive("held.bin", LinkPolicy::Follow, second, OpenPurpose::Read);
    EXPECT_EQ(second, OpenStatus::Locked);
}

TEST_F(Win32Files, FilesWhoseDataIsNotOnTheDiskAreRefusedBeforeAnyOpen) {
    // Wine has no cloud placeholders; the offline attribute is what the
    // system sets on them among others, and a symbolic link is a reparse
    // point as they are. Each case runs where the file system keeps it.
    makeFile(L"offline.bin", "0123456789");
    // True only when the attribute reads back set, so a file system that accepts it and drops it
    // is not counted.
    auto has = [](const wchar_t* name, DWORD attribute) {
        const DWORD attributes = GetFileAttributesW(name);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
    };
    int tried = 0;
    if (SetFileAttributesW(L"offline.bin", FILE_ATTRIBUTE_OFFLINE) && has(L"offline.bin", FILE_ATTRIBUTE_OFFLINE)) {
        ++tried;
        // Both purposes are refused as NotLocal, yet the file still lists as a regular file.
        for (OpenPurpose purpose : {OpenPurpose::Read, OpenPurpose::Write}) {
            OpenStatus status = OpenStatus::Opened;
            DataFile file = DataFile::openExclusive("offline.bin", LinkPolicy::Follow, status, purpose);
            EXPECT_EQ(status, OpenStatus::NotLocal);
            EXPECT_FALSE(file.isOpen());
        }
        const auto listed = lookupEntry("offline.bin");
        ASSERT_TRUE(listed) << "it is still listed";
        EXPECT_TRUE(listed->isRegularFile);
    } else {
        std::printf("[ note     ] this file system keeps no offline attribute\n");
    }
    makeFile(L"target.bin", "abcdef");
    if (CreateSymbolicLinkW(L"link.bin", L"target.bin", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        has(L"link.bin", FILE_ATTRIBUTE_REPARSE_POINT)) {
        ++tried;
        OpenStatus status = OpenStatus::Opened;
        // A symbolic link is refused as NotLocal even under LinkPolicy::Follow.
        DataFile file = DataFile::openExclusive("link.bin", LinkPolicy::Follow, status, OpenPurpose::Read);
        EXPECT_EQ(status, OpenStatus::NotLocal);
    } else {
        std::printf("[ note     ] this file system keeps no symbolic link\n");
    }
    // The test is skipped, not passed, when neither case could be set up.
    if (tried == 0) GTEST_SKIP() << "neither an offline file nor a reparse point can be made here";
}

TEST_F(Win32Files, ReadOnlyIsClearedOnlyForWritingAndPutBackAtClose) {
    makeFile(L"kept.bin", "read only");
    ASSERT_TRUE(SetFileAttributesW(L"kept.bin", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    const auto readOnly = [] { return (GetFileAttributesW(L"kept.bin") & FILE_ATTRIBUTE_READONLY) != 0; };

    OpenStatus status = OpenStatus::Missing;
    // A read open leaves the attributes alone: the handle is not writable, and
    // permissionsToRestore is -1, meaning nothing to put back.
    DataFile reader = DataFile::openExclusive("kept.bin", LinkPolicy::Follow, status, OpenPurpose::Read);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_FALSE(reader.writable());
    EXPECT_EQ(reader.permissionsToRestore(), -1);
    EXPECT_TRUE(readOnly()) << "reading never changes the attributes";
    reader.close();

    DataFile file = DataFile::openExclusive("kept.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(file.writable());
    if (readOnly()) {
        // Wine run by root opens a read-only file for writing as Linux
        // lets root do; then nothing was cleared and nothing is put back.
        EXPECT_EQ(file.permissionsToRestore(), -1);
        std::printf("[ note     ] the system let a read-only file be opened for writing\n");
    } else {
        // Otherwise the write open cleared read-only and kept the attributes to restore, the
        // read-only bit among them.
        EXPECT_EQ(file.permissionsToRestore() & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    }
    ASSERT_TRUE(file.writeAt(0, "R", 1));
    file.close();
    EXPECT_TRUE(readOnly()) << "the attribute the user set is back after the run";

    // A run cut short hands the attributes to the run that finishes it.
    makeFile(L"plain.bin", "writable");
    DataFile finishing = DataFile::openExclusive("plain.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_EQ(finishing.permissionsToRestore(), -1) << "a writable file needs nothing put back";
    // Attributes handed in from an earlier run are applied at close even though this open cleared
    // nothing, so plain.bin ends read-only.
    finishing.restorePermissionsAtClose(FILE_ATTRIBUTE_READONLY);
    finishing.close();
    EXPECT_TRUE(GetFileAttributesW(L"plain.bin") & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Win32Files, IdentityTellsFilesApartAndFollowsTheFileNotTheName) {
    makeFile(L"one.bin", "1111");
    makeFile(L"two.bin", "2222");
    OpenStatus status = OpenStatus::Missing;
    DataFile one = DataFile::openExclusive("one.bin", LinkPolicy::Refuse, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    const FileIdentity id = one.identity();
    // The identity rests on a file index that is never 0 here, and birth stays 0.
    EXPECT_NE(id.inode, 0u);
    EXPECT_EQ(id.birth, 0) << "the creation time is the marker, so it cannot identify a file";

    const FolderListing listing = listFolder(".");
    ASSERT_TRUE(listing.readable);
    for (const FolderEntry& entry : listing.entries) {
        SCOPED_TRACE(entry.name);
        // Only one.bin's entry carries this identity, and lookupEntry gives each name the same
        // identity as the listing.
        EXPECT_EQ(entry.identity == id, entry.name == "one.bin");
        EXPECT_EQ(lookupEntry(entry.name)->identity, entry.identity);
    }
    EXPECT_EQ(one.nameCount(), 1u);
    // Runs only where a hard link can be made: a second name raises nameCount while the file is
    // open and leads to the same identity.
    if (CreateHardLinkW(L"also one.bin", L"one.bin", nullptr)) {
        EXPECT_EQ(one.nameCount(), 2u);
        EXPECT_EQ(lookupEntry("also one.bin")->identity, id);
    }

    EXPECT_TRUE(one.isStillNamed("one.bin"));
    EXPECT_FALSE(one.isStillNamed("two.bin"));
    // The open that shares nothing keeps the name too: no rename meanwhile.
    EXPECT_FALSE(MoveFileW(L"one.bin", L"moved.bin"));
    one.close();

    // A quick look shares everything, so the name can change under it:
    // renamed away and another file put in its place, the name no longer
    // leads to the open file. (Wine reports volume 0 for an open file that
    // was renamed, so the new name is not checked here.)
    DataFile look = DataFile::openForReading("one.bin");
    ASSERT_TRUE(look.isOpen());
    // The quick look reports the same identity as the exclusive open of that file.
    EXPECT_EQ(look.identity(), id);
    ASSERT_TRUE(MoveFileW(L"one.bin", L"moved.bin"));
    EXPECT_FALSE(look.isStillNamed("one.bin"));
    // two.bin now has the name but a different identity, so the check still fails.
    ASSERT_TRUE(MoveFileW(L"two.bin", L"one.bin"));
    EXPECT_FALSE(look.isStillNamed("one.bin"));
}

TEST_F(Win32Files, ReservesTheSpaceOfTheFileItHolds) {
    makeFile(L"data.bin", std::string(100000, 'd'));
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("data.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    // Reserving succeeds on the held file and leaves its size at 100,000 bytes.
    EXPECT_TRUE(file.reserveSpace());
    EXPECT_EQ(lookupEntry("data.bin")->size, 100000u) << "the size is unchanged";
}

TEST_F(Win32Files, AQuickLookReadsBesideOtherOpensAndChangesNothing) {
    makeFile(L"look.bin", "look at me");
    ASSERT_TRUE(SetFileAttributesW(L"look.bin", FILE_ATTRIBUTE_READONLY));
    HANDLE other = CreateFileW(L"look.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The quick look opens while another fully sharing handle is held, and it is never writable.
    DataFile look = DataFile::openForReading("look.bin");
    CloseHandle(other);
    ASSERT_TRUE(look.isOpen());
    EXPECT_FALSE(look.writable());
    char bytes[4] = {};
    EXPECT_EQ(look.readAt(0, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "look");
    look.close();
    // Closing the look leaves the read-only attribute set.
    EXPECT_TRUE(GetFileAttributesW(L"look.bin") & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CreateDirectoryW(L"folder", nullptr));
    // A folder and a missing name both give a handle that is not open.
    EXPECT_FALSE(DataFile::openForReading("folder").isOpen());
    EXPECT_FALSE(DataFile::openForReading("missing").isOpen());
}

// The key check lives in an alternate data stream where the volume keeps
// streams (NTFS); elsewhere there is none to read, writing one fails, and
// no stray file with a colon in its name is ever made.
TEST_F(Win32Files, KeyCheckLivesInAStreamBesideTheFile) {
    makeFile(L"checked.bin", "payload");
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("checked.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    // A fresh file has no check, and removing a check that is not there reports success.
    EXPECT_FALSE(file.keyCheck().has_value());
    EXPECT_TRUE(file.removeKeyCheck()) << "none to remove counts as removed";

    // Built with an explicit length of 10 so the NUL and 0xff bytes stay in; they must round-trip
    // exactly.
    const std::string check("\x01\x02\x00\xff check", 10);
    // Whether the check is stored depends on the volume, and the later checks follow that result.
    const bool stored = file.writeKeyCheck(check);
    if (stored) {
        EXPECT_EQ(file.keyCheck(), check);
        ASSERT_TRUE(file.writeKeyCheck("other"));
        EXPECT_EQ(file.keyCheck(), "other") << "a new check replaces the old one";
        char bytes[8] = {};
        EXPECT_EQ(file.readAt(0, bytes, sizeof bytes), 7) << "the file's own bytes are untouched";
        EXPECT_TRUE(file.removeKeyCheck());
        EXPECT_FALSE(file.keyCheck().has_value());
    } else {
        EXPECT_FALSE(file.keyCheck().has_value());
        std::printf("[ note     ] this volume keeps no named streams; no key check can be stored here\n");
    }
    // Either way the folder holds only checked.bin at 7 bytes: the stream neither lists as an
    // entry nor adds to the size.
    const FolderListing listing = listFolder(".");
    ASSERT_TRUE(listing.readable);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, "checked.bin");
    EXPECT_EQ(listing.entries[0].size, 7u);
}

TEST_F(Win32Files, CurrentFolderKeepsTheWalkedSpellingWhileItLeadsHere) {
    const std::string here = currentDirectory();
    ASSERT_FALSE(here.empty());
    std::string slashed = here;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // A spelling with forward slashes that still leads here comes back unchanged.
    EXPECT_EQ(currentDirectoryAsWalked(slashed), slashed);
    ASSERT_TRUE(CreateDirectoryW(L"elsewhere", nullptr));
    // A path leading elsewhere, a relative one or an empty one gives the system's own spelling of
    // the current folder.
    EXPECT_EQ(currentDirectoryAsWalked(here + "\\elsewhere"), here) << "another folder is not the walked path";
    EXPECT_EQ(currentDirectoryAsWalked("relative"), here);
    EXPECT_EQ(currentDirectoryAsWalked(""), here);
}

// Wine keeps no creation time on Linux file systems although SetFileTime
// reports success; Windows on NTFS keeps it to the tick. Either way the
// layer must say beforehand what it can store and never claim a marker it
// did not keep.
TEST_F(Win32Files, CreationTimeIsStoredOnlyWhereItReadsBack) {
    makeFile(L"marked.bin", "payload");
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("marked.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    const std::optional<int64_t> before = file.creationTime();
    ASSERT_TRUE(before.has_value());

    // Asking whether the time can be stored must leave the creation time as it was.
    const bool canStore = file.canStoreCreationTime();
    EXPECT_EQ(file.creationTime(), before) << "asking must not change the time";
    EXPECT_FALSE(file.writeCreationTime(0)) << "SetFileTime takes 0 as 'leave unchanged'";
    // Writing the marker succeeds exactly where canStoreCreationTime said it could.
    EXPECT_EQ(file.writeCreationTime(Marker1850), canStore);
    if (canStore) {
        EXPECT_EQ(file.creationTime(), Marker1850);
        file.close();
        // A stored marker survives the close and shows in the folder entry too.
        const std::optional<FolderEntry> entry = lookupEntry("marked.bin");
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->creationTime, Marker1850);
    } else {
        // Where the marker cannot be stored, the time read back must not equal it.
        EXPECT_NE(file.creationTime(), Marker1850);
        std::printf("[ note     ] this file system keeps no creation time; the marker cannot be stored here\n");
    }
}

TEST_F(Win32Files, FolderStampMovesWhenAnEntryIsAdded) {
    const int64_t first = folderStamp(".");
    ASSERT_GT(first, 0);
    Sleep(20);
    makeFile(L"new.bin", "x");
    // The stamp of a readable folder is positive and grows once an entry is added; a missing
    // folder gives -1.
    EXPECT_GT(folderStamp("."), first);
    EXPECT_TRUE(removeFile("new.bin"));
    // Removing a name that is already gone reports false.
    EXPECT_FALSE(removeFile("new.bin"));
    EXPECT_EQ(folderStamp("no such folder"), -1);
}

}  // namespace
}  // namespace vuzad
