// The test helpers of support/file_helpers.h on Windows. What has no
// Windows form (inode flags, a limit on a file's size, a mount) reports
// that it is not set; the tests that need one are left out of the Windows
// run by name (not_under_wine.cpp), with the reason.
#include "support/file_helpers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/win32_names.h"
#include "windows/remove_tree.h"
#ifdef VUZAD_TEST_CARRIER
#include "platform/win32/test_carrier.h"
#endif

namespace vuzad::testing {

namespace {

// Reads into a buffer of 32768 wide characters. An unset or empty variable (length 0) gives
// nullopt, and so does one too long for the buffer, where the call returns the size it would need.
std::optional<std::wstring> environment(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    if (length == 0 || length >= 32768) return std::nullopt;
    return std::wstring(value, length);
}

// Asks only for attribute access and shares read, write and delete, so it blocks no other handle;
// callers check for INVALID_HANDLE_VALUE.
HANDLE openForAttributes(const std::string& path) {
    return CreateFileW(win32::wide(path).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Reads in 4096-byte chunks until ReadFile fails or returns 0 at the end. It gives nullopt only
// when the open fails; otherwise it returns whatever was read.
std::optional<std::string> readAll(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(h);
    return bytes;
}

bool writeAll(const std::wstring& path, std::string_view bytes) {
    // Shared as another program's write is: a file the program only looks at
    // can change under it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    // Counts as written only when WriteFile reports every byte put. CREATE_ALWAYS has already cut
    // any old content.
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    // CloseHandle runs before ok is tested, so the handle is closed on both outcomes, and a failed
    // close also reports failure.
    return CloseHandle(h) && ok;
}

// Where a feature of the file at path is kept: the test carrier's place for
// it, or without the carrier the file's own named stream.
std::wstring placeOf(const std::string& path, std::wstring_view feature) {
#ifdef VUZAD_TEST_CARRIER
    // An empty place means the file could not be opened or the carrier gave none, and every caller
    // treats empty as unavailable.
    HANDLE h = openForAttributes(path);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring place = win32::carrierPlaceOf(h, feature);
    CloseHandle(h);
    return place;
#else
    // path:feature is the Windows spelling of a named stream of that file.
    return win32::wide(path) + L":" + std::wstring(feature);
#endif
}

// Kept attributes are named vuzad.<name>, so the name run lands at vuzad.run, one of the places
// forgetUnder clears.
std::wstring featureOf(std::string_view name) { return L"vuzad." + win32::wide(name); }

// Everything the carrier keeps for the files under a folder goes.
void forgetUnder(const std::wstring& folder) {
#ifdef VUZAD_TEST_CARRIER
    // Walks the tree depth first, skipping . and .., and deletes the carrier places of created,
    // vuzad.keycheck and vuzad.run for each file; anything else the carrier keeps stays. Without
    // the carrier it does nothing, since named streams go with their files.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            forgetUnder(child);
            continue;
        }
        HANDLE h = openForAttributes(win32::narrow(child));
        if (h == INVALID_HANDLE_VALUE) continue;
        for (const wchar_t* feature : {L"created", L"vuzad.keycheck", L"vuzad.run"}) {
            const std::wstring place = win32::carrierPlaceOf(h, feature);
            if (!place.empty()) DeleteFileW(place.c_str());
        }
        CloseHandle(h);
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    (void)folder;
#endif
}

}  // namespace

// Names the folder from the temp path, the prefix, the process id and a serial that grows with
// each TempFolder in the process, so two folders in one run differ. If the temp path or
// CreateDirectoryW fails, path_ stays empty and the destructor does nothing.
TempFolder::TempFolder(const char* prefix) {
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0) return;
    static unsigned serial = 0;
    const std::wstring path = std::wstring(temp) + win32::wide(prefix) + L"-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++serial);
    if (CreateDirectoryW(path.c_str(), nullptr)) path_ = win32::narrow(path);
    while (!path_.empty() && path_.back() == '\\') path_.pop_back();
}

// Carrier data goes first, while the files still exist to be opened; removing the tree first would
// leave that data behind.
TempFolder::~TempFolder() {
    if (path_.empty()) return;
    forgetKeptAttributesIn(path_);
    removeTree(win32::wide(path_));
}

void forgetKeptAttributesIn(const std::string& folder) { forgetUnder(win32::wide(folder)); }

void writeWholeFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(writeAll(win32::wide(path), bytes)) << path;
}

// A missing file reads as "<missing>", so a test's comparison fails with a readable value.
std::string readWholeFile(const std::string& path) { return readAll(win32::wide(path)).value_or("<missing>"); }

std::optional<int64_t> ownAttribute(const std::string& path) {
#ifdef VUZAD_TEST_CARRIER
    const std::optional<std::string> bytes = readAll(placeOf(path, L"created"));
    if (!bytes || bytes->size() != 8) return std::nullopt;
    uint64_t ticks = 0;
    // Eight little-endian bytes: i runs from 7 down, so byte 0 ends in the lowest bits. Any other
    // length gives nullopt.
    for (int i = 7; i >= 0; --i) ticks = (ticks << 8) | static_cast<unsigned char>((*bytes)[i]);
    return static_cast<int64_t>(ticks);
#else
    // Without the carrier, the file's real creation time is read here and written in
    // setOwnAttribute.
    HANDLE h = openForAttributes(path);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME created{};
    const bool read = GetFileTime(h, &created, nullptr, nullptr);
    CloseHandle(h);
    if (!read) return std::nullopt;
    return win32::ticksOf(created);
#endif
}

bool setOwnAttribute(const std::string& path, int64_t fileTime) {
#ifdef VUZAD_TEST_CARRIER
    std::string bytes(8, '\0');
    // Writes the same layout, byte i holding bits 8i to 8i+7, so ownAttribute reads the value back
    // unchanged.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(static_cast<uint64_t>(fileTime) >> (8 * i));
    const std::wstring place = placeOf(path, L"created");
    return !place.empty() && writeAll(place, bytes);
#else
    HANDLE h = openForAttributes(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME wanted = win32::fileTimeOf(fileTime);
    const bool set = SetFileTime(h, &wanted, nullptr, nullptr);
    CloseHandle(h);
    return set;
#endif
}

std::optional<std::string> keptAttribute(const std::string& path, std::string_view name) {
    const std::wstring place = placeOf(path, featureOf(name));
    if (place.empty()) return std::nullopt;
    return readAll(place);
}

bool setKeptAttribute(const std::string& path, std::string_view name, std::string_view bytes) {
    const std::wstring place = placeOf(path, featureOf(name));
    return !place.empty() && writeAll(place, bytes);
}

StateHomeAt::StateHomeAt(const std::string& folder) {
    // An unset or empty LOCALAPPDATA leaves previous_ without a value, so the destructor then
    // removes the variable.
    if (const auto old = environment(L"LOCALAPPDATA")) previous_ = win32::narrow(*old);
    SetEnvironmentVariableW(L"LOCALAPPDATA", win32::wide(folder).c_str());
}

StateHomeAt::~StateHomeAt() {
    // Passing nullptr to SetEnvironmentVariableW deletes the variable.
    SetEnvironmentVariableW(L"LOCALAPPDATA", previous_ ? win32::wide(*previous_).c_str() : nullptr);
}

InodeFlag::InodeFlag(std::string path, int flag) : path_(std::move(path)), flag_(flag) {}
InodeFlag::~InodeFlag() = default;
bool InodeFlag::change(bool) { return false; }

FileSizeLimit::FileSizeLimit(unsigned long) {}
FileSizeLimit::~FileSizeLimit() = default;

FolderWithoutAttributes::FolderWithoutAttributes(const std::string& path) : path_(path) {}
FolderWithoutAttributes::~FolderWithoutAttributes() = default;

}  // namespace vuzad::testing
