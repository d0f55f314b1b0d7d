#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vuzad {

// The calls the state folder makes to the system, behind one seam, so that
// tests can put a layer in their place that loses what was not flushed
// (doubles/faulty_folders.h). Paths are absolute, in the system's own form.
// Each call answers as the POSIX call it stands for: false (or empty) on
// failure, errno set (Windows' errors are given as the errno of the same
// cause).
class StateFolderSystem {
public:
    virtual ~StateFolderSystem() = default;
    virtual bool isFolder(const std::string& path) = 0;
    // mkdir with mode 0700; fails with EEXIST where anything has the name.
    virtual bool makeFolder(const std::string& path) = 0;
    virtual bool syncFolder(const std::string& path) = 0;
    // Creates or truncates the file, writes the bytes and flushes them.
    virtual bool writeAndSync(const std::string& path, std::string_view bytes) = 0;
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Fails with ENOENT where there is no such file.
    virtual bool remove(const std::string& path) = 0;
    // Fails with ENOENT where there is no such file.
    virtual std::optional<std::string> read(const std::string& path) = 0;
    // The names of the plain files; empty when the folder cannot be read.
    virtual std::vector<std::string> files(const std::string& folder) = 0;
};

// The system the state folder uses: the real one, or, while a test has put
// one in its place, that one (nullptr puts the real one back).
StateFolderSystem& stateFolderSystem();
void useStateFolderSystem(StateFolderSystem* system);

// The real calls of the system the program runs on (posix/state_folder.cpp,
// win32/state_folder_win32.cpp); the shared rules in state_folder.cpp use
// them through stateFolderSystem().
StateFolderSystem& systemStateFolderCalls();

}  // namespace vuzad
