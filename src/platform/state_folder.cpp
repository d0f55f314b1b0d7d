// The state folder's rules, the same on every system: which folders are
// made and flushed, how a file is replaced or removed durably, which names
// are left out. Every call to the system goes through the seam
// (state_folder_system.h); each system's folder supplies the real calls and
// the folder's path.
#include "platform/state_folder.h"

#include <cerrno>
#include <vector>

#include "base/paths.h"
#include "platform/state_folder_system.h"

namespace vuzad {

namespace {

constexpr std::string_view TemporarySuffix = ".partial";

StateFolderSystem* current = nullptr;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string temporaryOf(const std::string& path) { return path + std::string(TemporarySuffix); }

// Makes the folder unless it is there; a new folder is flushed into its
// parent before the call returns.
bool makeFolder(const std::string& path) {
    StateFolderSystem& system = stateFolderSystem();
    if (system.isFolder(path)) return true;
    if (!system.makeFolder(path)) return errno == EEXIST && system.isFolder(path);
    return system.syncFolder(parentOf(path));
}

// Creates every missing folder along an absolute path, from the first
// missing one down; each new one is flushed into its parent, so the parent
// of the first new one, which existed, gets the new entry too.
bool makeFolders(const std::string& path) {
    std::vector<std::string> missing;
    for (std::string at = path; !stateFolderSystem().isFolder(at); at = parentOf(at)) {
        if (isRoot(at)) return false;
        missing.push_back(at);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        if (!makeFolder(*folder)) return false;
    return true;
}

}  // namespace

StateFolderSystem& stateFolderSystem() { return current ? *current : systemStateFolderCalls(); }
void useStateFolderSystem(StateFolderSystem* system) { current = system; }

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
    const std::string temporary = temporaryOf(path);
    if (!system.writeAndSync(temporary, bytes) || !system.rename(temporary, path)) {
        system.remove(temporary);
        return false;
    }
    return system.syncFolder(parentOf(path));
}

bool writeFilesDurably(const std::vector<std::pair<std::string, std::string_view>>& files) {
    if (files.empty()) return true;
    StateFolderSystem& system = stateFolderSystem();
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
