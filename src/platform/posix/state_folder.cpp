#include "platform/state_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "base/paths.h"
#include "platform/state_folder_system.h"

namespace vuzad {

namespace {

constexpr std::string_view TemporarySuffix = ".partial";

bool syncDescriptor(int fd) {
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

class RealSystem final : public StateFolderSystem {
public:
    bool isFolder(const std::string& path) override {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    bool makeFolder(const std::string& path) override { return mkdir(path.c_str(), 0700) == 0; }
    bool syncFolder(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = syncDescriptor(fd);
        close(fd);
        return synced;
    }
    bool writeAndSync(const std::string& path, std::string_view bytes) override {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        const bool ok = writeAll(fd, bytes) && syncDescriptor(fd);
        return close(fd) == 0 && ok;
    }
    bool rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    bool remove(const std::string& path) override { return unlink(path.c_str()) == 0; }
    std::optional<std::string> read(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return std::nullopt;
        std::string content;
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                close(fd);
                errno = error;
                return std::nullopt;
            }
            if (n == 0) break;
            content.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        return content;
    }
    std::vector<std::string> files(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
            names.emplace_back(name);
        }
        closedir(dir);
        return names;
    }
};

RealSystem realSystem;
StateFolderSystem* current = &realSystem;

// Makes the folder unless it is there; a new folder is flushed into its
// parent before the call returns.
bool makeFolder(const std::string& path) {
    StateFolderSystem& system = stateFolderSystem();
    if (system.isFolder(path)) return true;
    if (!system.makeFolder(path)) return errno == EEXIST && system.isFolder(path);
    return system.syncFolder(parentOf(path));
}

// Creates every missing folder along an absolute path; each new one is
// flushed into its parent, so the parent of the first new one, which
// existed, gets the new entry too.
bool makeFolders(const std::string& path) {
    if (stateFolderSystem().isFolder(path)) return true;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!makeFolder(path.substr(0, slash))) return false;
    return makeFolder(path);
}

}  // namespace

StateFolderSystem& stateFolderSystem() { return *current; }
void useStateFolderSystem(StateFolderSystem* system) { current = system ? system : &realSystem; }

std::optional<std::string> stateFolderPath() {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::nullopt;
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/vuzad";
}

std::optional<std::string> stateFolder() {
    auto folder = stateFolderPath();
    if (!folder || !makeFolders(*folder)) return std::nullopt;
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
    StateFolderSystem& system = stateFolderSystem();
    const std::string temporary = path + std::string(TemporarySuffix);
    if (!system.writeAndSync(temporary, bytes) || !system.rename(temporary, path)) {
        system.remove(temporary);
        return false;
    }
    return system.syncFolder(parentOf(path));
}

bool writeFilesDurably(const std::vector<std::pair<std::string, std::string_view>>& files) {
    if (files.empty()) return true;
    StateFolderSystem& system = stateFolderSystem();
    auto temporaryOf = [](const std::string& path) { return path + std::string(TemporarySuffix); };
    bool ok = true;
    for (const auto& [path, bytes] : files) ok = ok && system.writeAndSync(temporaryOf(path), bytes);
    for (const auto& [path, bytes] : files) ok = ok && system.rename(temporaryOf(path), path);
    if (!ok) {
        for (const auto& [path, bytes] : files) system.remove(temporaryOf(path));
        return false;
    }
    return system.syncFolder(parentOf(files.front().first));
}

std::optional<std::string> readStateFile(const std::string& path) { return stateFolderSystem().read(path); }

StateFileRead readStateFileOrWhy(const std::string& path) {
    StateFileRead result;
    result.bytes = stateFolderSystem().read(path);
    result.missing = !result.bytes && errno == ENOENT;
    return result;
}

bool removeFileDurably(const std::string& path) {
    StateFolderSystem& system = stateFolderSystem();
    if (!system.remove(path) && errno != ENOENT) return false;
    return system.syncFolder(parentOf(path));
}

bool removeFilesDurably(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    StateFolderSystem& system = stateFolderSystem();
    for (const std::string& path : paths)
        if (!system.remove(path) && errno != ENOENT) return false;
    return system.syncFolder(parentOf(paths.front()));
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names = stateFolderSystem().files(folder);
    std::erase_if(names, [](const std::string& name) { return endsWith(name, TemporarySuffix); });
    return names;
}

}  // namespace vuzad
