#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state_folder_system.h"

namespace vuzad {

// Folders and small files held in memory, at paths in the system's own form,
// that behave as a file system that keeps only what was flushed: a file's
// bytes reach the disk when it is flushed, a name (a new folder, a new or
// renamed file, a removal) only when its folder is. crash() throws away
// whatever had not. Every call that changes something first asks
// operation(), so that a test can stop the machine at a chosen step (shared
// with a FaultyFile); once it says no, the call fails with EIO.
class FaultyFolders final : public StateFolderSystem {
public:
    FaultyFolders();
    // A folder that exists, flushed, from the start (as the user's home does).
    void makeDurableFolder(const std::string& path);
    void countWith(std::function<bool()> operation) { operation_ = std::move(operation); }
    // What a restart finds.
    void crash();

    bool isFolder(const std::string& path) override;
    bool makeFolder(const std::string& path) override;
    bool syncFolder(const std::string& path) override;
    bool writeAndSync(const std::string& path, std::string_view bytes) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
    std::optional<std::string> read(const std::string& path) override;
    std::vector<std::string> files(const std::string& folder) override;

private:
    struct Node {
        bool folder = false;
        std::string bytes, flushedBytes;
        std::map<std::string, int> entries, flushedEntries;  // a folder's names and the nodes they lead to
    };
    bool step();
    // The node a path leads to now, or -1; parentOf gives the folder's node and the last name.
    int find(const std::string& path) const;
    int parentOf(const std::string& path, std::string& name) const;
    std::map<int, Node> nodes_;
    int next_ = 1;
    std::function<bool()> operation_;
};

}  // namespace vuzad
