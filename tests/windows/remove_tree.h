/*
 * Deletes a folder tree depth first: each entry is made writable, subfolders are emptied by
 * recursion, files are deleted, and the folder itself is removed last.
 */
#pragma once
#include <windows.h>

#include <string>

namespace vuzad::testing {

// Removes a test's folder with everything in it, read-only files too.
inline void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            // Clearing the read-only attribute first is what lets DeleteFileW and RemoveDirectoryW
            // succeed on read-only entries.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(child);
            else DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Failures are ignored, so a folder that could not be emptied simply stays.
    RemoveDirectoryW(path.c_str());
}

}  // namespace vuzad::testing
