// A test double of the two NTFS features Wine cannot give on a Linux file
// system: a creation time that keeps what is stored, and named streams. It
// stands in for creation_time.cpp and key_check_stream.cpp in the test build
// of vuzad.exe and in the Windows unit tests (cmake/windows.cmake, option
// VUZAD_TEST_CARRIER), never in the installer's vuzad.exe. Everything else a
// run does (the file's bytes, flushes, reservation, the state folder) is the
// real Win32 path.
//
// What it keeps for a file lives in the folder named by the environment
// variable VUZAD_TEST_CARRIER, one small file per feature and file, named by
// the file's identity (volume serial number and file index), so that it
// follows a file through renames and survives the program being killed, as
// the real features do. A test empties the folder before it starts: a file
// index a removed file had can come back for a new one. Without the
// variable the double keeps nothing and answers as a volume without either
// feature does, so the program refuses a run as it would there.
#include "platform/win32/test_carrier.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/creation_time.h"
#include "platform/win32/key_check_stream.h"
#include "platform/win32/win32_names.h"

namespace vuzad::win32 {

namespace {

// The same limit as the real streams': larger is not one of the program's.
constexpr DWORD MaxStreamBytes = 256;

std::wstring carrierFolder() {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"VUZAD_TEST_CARRIER", value, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    return std::wstring(value, length);
}

std::wstring keyOf(uint64_t volume, uint64_t index) {
    wchar_t key[40];
    std::swprintf(key, 40, L"%08llx-%016llx", static_cast<unsigned long long>(volume),
                  static_cast<unsigned long long>(index));
    return key;
}

// Where one feature of one file is kept; empty without a carrier folder or
// when the file cannot be told.
std::wstring placeOf(uint64_t volume, uint64_t index, std::wstring_view feature) {
    const std::wstring folder = carrierFolder();
    if (folder.empty()) return {};
    return folder + L"\\" + keyOf(volume, index) + L"." + std::wstring(feature);
}

std::wstring placeOf(HANDLE file, std::wstring_view feature) { return carrierPlaceOf(file, feature); }

// A stream's feature name: its name without the colon (":vuzad.run" ->
// "vuzad.run").
std::wstring_view featureOf(const wchar_t* stream) { return std::wstring_view(stream).substr(1); }

std::optional<std::string> readPlace(const std::wstring& place) {
    if (place.empty()) return std::nullopt;
    HANDLE h = CreateFileW(place.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    char bytes[MaxStreamBytes + 1];
    DWORD got = 0;
    const bool read = ReadFile(h, bytes, sizeof bytes, &got, nullptr) != 0;
    CloseHandle(h);
    if (!read) return std::nullopt;
    return std::string(bytes, got);
}

// Replaces what is kept whole (a killed program leaves the old bytes or the
// new), flushed to the disk when asked.
bool writePlace(const std::wstring& place, std::string_view bytes, bool flush) {
    if (place.empty() || bytes.size() > MaxStreamBytes) return false;
    const std::wstring temporary = place + L".partial";
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    ok = (!flush || FlushFileBuffers(h)) && ok;
    ok = CloseHandle(h) && ok;
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0);
    ok = ok && MoveFileExW(temporary.c_str(), place.c_str(), how);
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

bool removePlace(const std::wstring& place) {
    if (place.empty()) return false;
    if (DeleteFileW(place.c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

constexpr std::wstring_view CreatedFeature = L"created";

std::string bytesOfTime(int64_t ticks) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(static_cast<uint64_t>(ticks) >> (8 * i));
    return bytes;
}

std::optional<int64_t> timeOfBytes(const std::optional<std::string>& bytes) {
    if (!bytes || bytes->size() != 8) return std::nullopt;
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i) ticks = (ticks << 8) | static_cast<unsigned char>((*bytes)[i]);
    return static_cast<int64_t>(ticks);
}

}  // namespace

std::wstring carrierPlaceOf(HANDLE file, std::wstring_view feature) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return {};
    return placeOf(info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, feature);
}

// The creation time: the kept one, else the file system's own.
std::optional<int64_t> readCreationTime(HANDLE file) {
    if (const auto kept = timeOfBytes(readPlace(placeOf(file, CreatedFeature)))) return kept;
    FILETIME created{};
    if (!GetFileTime(file, &created, nullptr, nullptr)) return std::nullopt;
    return ticksOf(created);
}

bool writeCreationTime(HANDLE file, int64_t fileTime) {
    return fileTime > 0 && writePlace(placeOf(file, CreatedFeature), bytesOfTime(fileTime), true);
}

bool canStoreCreationTime(HANDLE file) { return !placeOf(file, CreatedFeature).empty(); }

int64_t listedCreationTime(const FileIdentity& file, int64_t listed) {
    return timeOfBytes(readPlace(placeOf(file.device, file.inode, CreatedFeature))).value_or(listed);
}

bool volumeKeepsStreams(HANDLE) { return !carrierFolder().empty(); }

std::optional<std::string> readStream(HANDLE file, const wchar_t* name) {
    auto bytes = readPlace(placeOf(file, featureOf(name)));
    if (bytes && bytes->size() > MaxStreamBytes) return std::nullopt;
    return bytes;
}

bool writeStream(HANDLE file, const wchar_t* name, std::string_view bytes, bool flush) {
    return writePlace(placeOf(file, featureOf(name)), bytes, flush);
}

bool removeStream(HANDLE file, const wchar_t* name) {
    if (carrierFolder().empty()) return true;  // as on a volume without streams: none to remove
    return removePlace(placeOf(file, featureOf(name)));
}

std::optional<std::string> readStreamAt(const std::wstring& filePath, const wchar_t* name) {
    HANDLE h = CreateFileW(filePath.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    auto bytes = readPlace(placeOf(h, featureOf(name)));
    CloseHandle(h);
    return bytes;
}

}  // namespace vuzad::win32
