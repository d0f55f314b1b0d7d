// The Windows files layer on real files in a temporary folder: names that
// only UTF-16 can hold, the open that shares nothing, and the creation time
// that carries the encryption marker.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_time.h"
#include "platform/files.h"
#include "platform/utf16_names.h"
#include "platform/win32/win32_names.h"

namespace vuzad {
namespace {

const int64_t Marker1850 = fileTimeOfUtcMidnight(1850, 1, 1);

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
    void TearDown() override {
        SetCurrentDirectoryW(before_);
        removeTree(folder_);
    }

    static void removeTree(const std::wstring& path) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(child);
                else DeleteFileW(child.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    // Creates a file by its UTF-16 name, without the code under test.
    // False when the file system refuses the name.
    static bool tryMakeFile(const std::wstring& name, const std::string& bytes) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return written == bytes.size();
    }
    static void makeFile(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(tryMakeFile(name, bytes));
    }

    static std::string bytesOf(const std::wstring& wideName) {
        return utf8FromUtf16(std::u16string(wideName.begin(), wideName.end()));
    }

    std::wstring folder_;
    wchar_t before_[MAX_PATH] = {};
};

TEST_F(Win32Files, NamesOnlyUtf16CanHoldSurviveListingLookupAndOpen) {
    std::vector<std::wstring> names = {L"plain.txt", L"\u00e9t\u00e9 \u03b1\u03b2.bin", L"\U0001F512 lock"};
    for (size_t i = 0; i < names.size(); ++i) makeFile(names[i], std::string(i + 7, 'a'));
    // A lone surrogate is legal in an NTFS name; Wine cannot put one into
    // a Linux file name, so there the case is left out.
    const std::wstring loneSurrogate{L'x', wchar_t(0xD800), L'y'};
    if (tryMakeFile(loneSurrogate, std::string(names.size() + 7, 'a'))) names.push_back(loneSurrogate);
    else std::printf("[ note     ] this file system refuses a lone surrogate in a name\n");
    ASSERT_TRUE(CreateDirectoryW(L"sub", nullptr));

    const FolderListing listing = listFolder(".");
    ASSERT_TRUE(listing.readable);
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
    EXPECT_EQ(file.readAt(0, back, sizeof back), 10);   // short only at the end
    EXPECT_EQ(std::string(back, 10), "012abc6789");
    EXPECT_EQ(file.readAt(10, back, 4), 0);
    EXPECT_TRUE(file.syncData());
    EXPECT_TRUE(file.isStillNamed("data.bin"));
    EXPECT_FALSE(file.isStillNamed("other.bin"));

    // Neither a second Vuzad nor any other program can open it meanwhile.
    OpenStatus second = OpenStatus::Opened;
    DataFile other = DataFile::openExclusive("data.bin", LinkPolicy::Follow, second);
    EXPECT_EQ(second, OpenStatus::Locked);
    EXPECT_FALSE(other.isOpen());
    HANDLE reader = CreateFileW(L"data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    file.close();
    other = DataFile::openExclusive("data.bin", LinkPolicy::Follow, second);
    EXPECT_EQ(second, OpenStatus::Opened);
}

TEST_F(Win32Files, RefusesWhatIsNotAnExistingFileAndClearsReadOnly) {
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
        DataFile file = DataFile::openExclusive(c.name, LinkPolicy::Refuse, status);
        EXPECT_EQ(status, c.expected);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(GetFileAttributesW(L"missing.bin"), INVALID_FILE_ATTRIBUTES) << "an open never creates a file";

    makeFile(L"kept.bin", "read only");
    ASSERT_TRUE(SetFileAttributesW(L"kept.bin", FILE_ATTRIBUTE_READONLY));
    OpenStatus status = OpenStatus::Missing;
    DataFile file = DataFile::openExclusive("kept.bin", LinkPolicy::Follow, status);
    ASSERT_EQ(status, OpenStatus::Opened);
    EXPECT_TRUE(file.writable());
    EXPECT_EQ(GetFileAttributesW(L"kept.bin") & FILE_ATTRIBUTE_READONLY, 0u);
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

    const bool canStore = file.canStoreCreationTime();
    EXPECT_EQ(file.creationTime(), before) << "asking must not change the time";
    EXPECT_FALSE(file.writeCreationTime(0)) << "SetFileTime takes 0 as 'leave unchanged'";
    EXPECT_EQ(file.writeCreationTime(Marker1850), canStore);
    if (canStore) {
        EXPECT_EQ(file.creationTime(), Marker1850);
        file.close();
        const std::optional<FolderEntry> entry = lookupEntry("marked.bin");
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->creationTime, Marker1850);
    } else {
        EXPECT_NE(file.creationTime(), Marker1850);
        std::printf("[ note     ] this file system keeps no creation time; the marker cannot be stored here\n");
    }
}

TEST_F(Win32Files, FolderStampMovesWhenAnEntryIsAdded) {
    const int64_t first = folderStamp(".");
    ASSERT_GT(first, 0);
    Sleep(20);
    makeFile(L"new.bin", "x");
    EXPECT_GT(folderStamp("."), first);
    EXPECT_TRUE(removeFile("new.bin"));
    EXPECT_FALSE(removeFile("new.bin"));
    EXPECT_EQ(folderStamp("no such folder"), -1);
}

}  // namespace
}  // namespace vuzad
