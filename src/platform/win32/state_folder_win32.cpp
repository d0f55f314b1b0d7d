// The state folder's system calls on Windows, and where the folder is:
// %LOCALAPPDATA%\vuzad, which is the user's own and stays on this machine
// (unlike the roaming profile). A file is written and flushed under a
// temporary name and moved over the old one with write-through; a folder
// is flushed through a handle opened for writing, after which NTFS has
// written out the entries changed in it.
#include "platform/state_folder.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/paths.h"
#include "platform/state_folder_system.h"
#include "platform/win32/win32_names.h"

namespace vuzad {

namespace {

// The last Windows error as the errno of the same cause, which the shared
// rules read: a name that is not there, one that is taken, anything else.
bool failed() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
    return false;
}

// The last error says that the volume does not flush a folder, rather than
// that the folder is missing or the disk failed.
bool cannotFlushFolders() {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool flushAndClose(HANDLE h, bool ok) {
    ok = ok && FlushFileBuffers(h);
    const DWORD error = GetLastError();
    const bool closed = CloseHandle(h);
    SetLastError(error);
    return ok && closed;
}

class RealSystem final : public StateFolderSystem {
public:
    bool isFolder(const std::string& path) override {
        const DWORD attributes = GetFileAttributesW(win32::wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    // The folder inherits the user's own profile's access rights, which
    // keep other users out as mode 0700 does on Linux.
    bool makeFolder(const std::string& path) override {
        return CreateDirectoryW(win32::wide(path).c_str(), nullptr) || failed();
    }
    // A folder's handle opened for writing is flushed like a file's; NTFS
    // then writes out the entries changed in it. Where the volume will not
    // flush a folder (no write access to the folder itself, or no such
    // operation), the folder counts as flushed, as a new one always did
    // here: NTFS journals its folders, and a file is moved into place with
    // write-through.
    bool syncFolder(const std::string& path) override {
        HANDLE folder = CreateFileW(win32::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) return cannotFlushFolders() || failed();
        return flushAndClose(folder, true) || cannotFlushFolders() || failed();
    }
    bool writeAndSync(const std::string& path, std::string_view bytes) override {
        HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return failed();
        bool ok = true;
        while (ok && !bytes.empty()) {
            DWORD put = 0;
            ok = WriteFile(h, bytes.data(), static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30)), &put,
                           nullptr) &&
                 put > 0;
            bytes.remove_prefix(put);
        }
        return flushAndClose(h, ok) || failed();
    }
    // Write-through: the move is on the disk when the call returns.
    bool rename(const std::string& from, const std::string& to) override {
        return MoveFileExW(win32::wide(from).c_str(), win32::wide(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
               failed();
    }
    bool remove(const std::string& path) override { return DeleteFileW(win32::wide(path).c_str()) || failed(); }
    std::optional<std::string> read(const std::string& path) override {
        HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            failed();
            return std::nullopt;
        }
        std::string content;
        char buffer[4096];
        while (true) {
            DWORD got = 0;
            if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
                failed();
                CloseHandle(h);
                return std::nullopt;
            }
            if (got == 0) break;
            content.append(buffer, got);
        }
        CloseHandle(h);
        return content;
    }
    std::vector<std::string> files(const std::string& folder) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW((win32::wide(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            names.push_back(win32::narrow(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
};

std::optional<std::string> environment(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return win32::narrow(value);
}

}  // namespace

StateFolderSystem& systemStateFolderCalls() {
    static RealSystem calls;
    return calls;
}

std::optional<std::string> stateFolderPath() {
    std::optional<std::string> base = environment(L"LOCALAPPDATA");
    if (!base || !isAbsolute(*base)) return std::nullopt;
    while (base->size() > 3 && (base->back() == '\\' || base->back() == '/')) base->pop_back();
    return childOf(*base, "vuzad");
}

}  // namespace vuzad
