// The per-user state folder on Windows, on real files under the test's
// private LOCALAPPDATA: where it is, the durable replace, and the listing
// that leaves out what an interrupted replace left behind.
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "platform/state_folder.h"
#include "platform/win32/win32_names.h"

namespace vuzad {
namespace {

std::string localAppData() {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH + 1);
    return win32::narrow(std::wstring_view(value, length));
}

TEST(Win32StateFolder, LivesUnderLocalAppDataAndIsMadeOnFirstUse) {
    const std::string base = localAppData();
    ASSERT_FALSE(base.empty());
    const std::optional<std::string> folder = stateFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, base + "\\vuzad");
    const std::optional<std::string> runs = stateSubfolder("runs");
    ASSERT_TRUE(runs.has_value());
    const DWORD attributes = GetFileAttributesW(win32::wide(*runs).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Win32StateFolder, ReplacesDurablyReadsBackAndRemoves) {
    const std::optional<std::string> folder = stateSubfolder("runs");
    ASSERT_TRUE(folder.has_value());
    const std::string path = *folder + "\\record";
    ASSERT_TRUE(writeFileDurably(path, std::string("first\0bytes", 11)));
    EXPECT_EQ(readStateFile(path), std::string("first\0bytes", 11));
    ASSERT_TRUE(writeFileDurably(path, "second"));
    EXPECT_EQ(readStateFile(path), "second");
    // The paths the run store builds use '/' as on Linux; Windows takes both.
    EXPECT_EQ(readStateFile(*folder + "/record"), "second");

    // What an interrupted replace left behind is not one of the files.
    ASSERT_TRUE(writeFileDurably(*folder + "\\other.partial", "half"));
    std::vector<std::string> names = filesIn(*folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"record"});

    EXPECT_TRUE(removeFileDurably(path));
    EXPECT_FALSE(readStateFile(path).has_value());
    EXPECT_TRUE(removeFileDurably(path)) << "a file already gone counts as removed";
    EXPECT_FALSE(writeFileDurably(*folder + "\\no such folder\\record", "x"));
}

}  // namespace
}  // namespace vuzad
