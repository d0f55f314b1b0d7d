// The per-user state folder on Windows: %LOCALAPPDATA%\vuzad, which is the
// user's own and stays on this machine (unlike the roaming profile). Files
// are replaced by a flushed temporary file moved over them with write
// through, so that a crash leaves the old content or the new, never a mix.
#include "platform/state_folder.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/win32/win32_names.h"

namespace vuzad {

namespace {

constexpr std::string_view TemporarySuffix = ".partial";

// A new folder is flushed into its parent, so that a record stored in it
// cannot vanish with it. Where the volume refuses to flush a folder, the
// folder is used all the same (NTFS journals its folders).
bool makeFolder(const std::string& path) {
    const std::wstring wide = win32::wide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        (void)syncFolder(parentOf(path));
        return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> environment(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return win32::narrow(value);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> stateFolderPath() {
    std::optional<std::string> base = environment(L"LOCALAPPDATA");
    if (!base || !isAbsolute(*base)) return std::nullopt;
    while (base->size() > 3 && (base->back() == '\\' || base->back() == '/')) base->pop_back();
    return childOf(*base, "vuzad");
}

std::optional<std::string> stateFolder() {
    std::optional<std::string> folder = stateFolderPath();
    if (!folder || !makeFolder(*folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> stateSubfolder(std::string_view name) {
    auto folder = stateFolder();
    if (!folder) return std::nullopt;
    std::string path = childOf(*folder, name);
    if (!makeFolder(path)) return std::nullopt;
    return path;
}

bool writeFileDurably(const std::string& path, std::string_view bytes) {
    const std::wstring target = win32::wide(path);
    const std::wstring temporary = target + win32::wide(TemporarySuffix);
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        DWORD put = 0;
        ok = WriteFile(h, bytes.data(), static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30)), &put, nullptr) &&
             put > 0;
        bytes.remove_prefix(put);
    }
    ok = ok && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    // Write-through: the move is on the disk when the call returns.
    ok = ok && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

bool writeFilesDurably(const std::vector<std::pair<std::string, std::string_view>>& files) {
    for (const auto& [path, bytes] : files)
        if (!writeFileDurably(path, bytes)) return false;
    return true;
}

std::optional<std::string> readStateFile(const std::string& path) {
    HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content;
    char buffer[4096];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            CloseHandle(h);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buffer, got);
    }
    CloseHandle(h);
    return content;
}

StateFileRead readStateFileOrWhy(const std::string& path) {
    StateFileRead result;
    result.bytes = readStateFile(path);
    if (!result.bytes) {
        const DWORD error = GetLastError();
        result.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return result;
}

bool removeFileDurably(const std::string& path) {
    if (!DeleteFileW(win32::wide(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    return static_cast<bool>(syncFolder(parentOf(path)));
}

bool removeFilesDurably(const std::vector<std::string>& paths) {
    bool removed = true;
    for (const std::string& path : paths) removed = removeFileDurably(path) && removed;
    return removed;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((win32::wide(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        std::string name = win32::narrow(found.cFileName);
        if (!endsWith(name, TemporarySuffix)) names.push_back(std::move(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace vuzad
