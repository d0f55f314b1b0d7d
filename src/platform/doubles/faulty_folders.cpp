/*
 * Keeps a tree of numbered nodes, 0 the root, each with live and flushed copies of its names and,
 * for a file, its bytes. Changing calls spend an operation through step() and then edit the live
 * copies; syncFolder and writeAndSync copy live to flushed. crash() rebuilds the tree from the
 * flushed copies alone, while find, read and files go by the live ones.
 */
#include "platform/doubles/faulty_folders.h"

#include <cerrno>
#include <set>

#include "base/paths.h"

namespace vuzad {

namespace {

// What separates names in the system's paths: '/', and on Windows '\' too
// (a drive, "C:", is then the first name).
constexpr const char* Separators = NativePathStyle == PathStyle::Windows ? "/\\" : "/";

// Empty pieces are dropped, so "/a//b/" gives a and b, and "/" gives nothing, which find takes as
// the root.
std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = path.find_first_of(Separators, at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

bool fail(int error) {
    errno = error;
    return false;
}

}  // namespace

FaultyFolders::FaultyFolders() { nodes_[0].folder = true; }

// With no counter set, every step passes.
bool FaultyFolders::step() { return !operation_ || operation_(); }

int FaultyFolders::find(const std::string& path) const {
    int at = 0;
    for (const std::string& part : partsOf(path)) {
        const Node& node = nodes_.at(at);
        if (!node.folder) return -1;
        auto next = node.entries.find(part);
        if (next == node.entries.end()) return -1;
        at = next->second;
    }
    return at;
}

int FaultyFolders::parentOf(const std::string& path, std::string& name) const {
    const size_t slash = path.find_last_of(Separators);
    // A separator and a nonempty last name are needed: "/a" gives the root and a, while "a" or
    // "/a/" give -1.
    if (slash == std::string::npos) return -1;
    name = path.substr(slash + 1);
    const int parent = find(path.substr(0, slash));
    return parent >= 0 && nodes_.at(parent).folder && !name.empty() ? parent : -1;
}

void FaultyFolders::makeDurableFolder(const std::string& path) {
    int at = 0;
    for (const std::string& part : partsOf(path)) {
        Node& node = nodes_[at];
        auto next = node.entries.find(part);
        if (next == node.entries.end()) {
            const int made = next_++;
            nodes_[made].folder = true;
            nodes_[at].entries[part] = made;
            // Setting the flushed name too lets these folders survive crash(); no operation is
            // spent.
            nodes_[at].flushedEntries[part] = made;
            at = made;
        } else {
            at = next->second;
        }
    }
}

void FaultyFolders::crash() {
    // What is reachable through flushed names, with its flushed bytes.
    std::map<int, Node> kept;
    std::vector<int> todo{0};
    while (!todo.empty()) {
        const int at = todo.back();
        todo.pop_back();
        // A node can be reached twice, as when a file renamed between two folders is flushed under
        // both names; it is kept once.
        if (kept.count(at)) continue;
        Node node = nodes_.at(at);
        node.entries = node.flushedEntries;
        node.bytes = node.flushedBytes;
        for (const auto& [name, child] : node.entries) todo.push_back(child);
        kept[at] = std::move(node);
    }
    // Nodes reachable only through unflushed names are dropped; next_ is left as it is, so later
    // nodes never reuse their numbers.
    nodes_ = std::move(kept);
    // The restart itself spends no operations and cannot be stopped.
    operation_ = {};
}

bool FaultyFolders::isFolder(const std::string& path) {
    const int at = find(path);
    return at >= 0 && nodes_.at(at).folder;
}

bool FaultyFolders::makeFolder(const std::string& path) {
    if (!step()) return fail(EIO);
    std::string name;
    const int parent = parentOf(path, name);
    if (parent < 0) return fail(ENOENT);
    if (nodes_.at(parent).entries.count(name)) return fail(EEXIST);
    const int made = next_++;
    nodes_[made].folder = true;
    nodes_[parent].entries[name] = made;
    return true;
}

bool FaultyFolders::syncFolder(const std::string& path) {
    if (!step()) return fail(EIO);
    const int at = find(path);
    if (at < 0 || !nodes_.at(at).folder) return fail(ENOENT);
    // Only this folder's names are flushed, not its children's names or any file's bytes.
    nodes_[at].flushedEntries = nodes_[at].entries;
    return true;
}

bool FaultyFolders::writeAndSync(const std::string& path, std::string_view bytes) {
    if (!step()) return fail(EIO);
    std::string name;
    const int parent = parentOf(path, name);
    if (parent < 0) return fail(ENOENT);
    auto found = nodes_.at(parent).entries.find(name);
    int at;
    if (found == nodes_.at(parent).entries.end()) {
        at = next_++;
        nodes_[parent].entries[name] = at;
    } else {
        at = found->second;
        if (nodes_.at(at).folder) return fail(EISDIR);
    }
    // Written, then the machine may stop before the flush: the bytes are in
    // the cache only.
    nodes_[at].bytes = std::string(bytes);
    // With one operation left this step fails: the new bytes are readable, yet crash() restores
    // the previous flushed ones; a new file's name also still waits on syncFolder of its folder.
    if (!step()) return fail(EIO);
    nodes_[at].flushedBytes = nodes_[at].bytes;
    return true;
}

bool FaultyFolders::rename(const std::string& from, const std::string& to) {
    if (!step()) return fail(EIO);
    std::string fromName, toName;
    const int fromParent = parentOf(from, fromName), toParent = parentOf(to, toName);
    if (fromParent < 0 || toParent < 0) return fail(ENOENT);
    auto found = nodes_.at(fromParent).entries.find(fromName);
    if (found == nodes_.at(fromParent).entries.end()) return fail(ENOENT);
    const int node = found->second;
    nodes_[fromParent].entries.erase(fromName);
    // A node already under the target name is displaced, whatever its kind. Nothing is flushed:
    // until both folders are synced, a crash finds the node under the old name, the new one, both
    // or neither.
    nodes_[toParent].entries[toName] = node;
    return true;
}

bool FaultyFolders::remove(const std::string& path) {
    if (!step()) return fail(EIO);
    std::string name;
    const int parent = parentOf(path, name);
    if (parent < 0 || !nodes_.at(parent).entries.count(name)) return fail(ENOENT);
    // Only the name goes, folders with contents included; the node comes back after a crash while
    // the parent's flushed names still list it.
    nodes_[parent].entries.erase(name);
    return true;
}

std::optional<std::string> FaultyFolders::read(const std::string& path) {
    // Reads spend no operation and see live bytes, unflushed ones included.
    const int at = find(path);
    if (at < 0) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (nodes_.at(at).folder) {
        errno = EISDIR;
        return std::nullopt;
    }
    return nodes_.at(at).bytes;
}

std::vector<std::string> FaultyFolders::files(const std::string& folder) {
    std::vector<std::string> names;
    const int at = find(folder);
    if (at < 0 || !nodes_.at(at).folder) return names;
    // Names come in std::map order; folders are left out.
    for (const auto& [name, child] : nodes_.at(at).entries)
        if (!nodes_.at(child).folder) names.push_back(name);
    return names;
}

}  // namespace vuzad
