/*
 * Turns the command line's paths into Targets. Each path is made absolute against origin, then
 * Collector sorts it by kind. A regular file becomes a Target; anything else is reported as
 * skipped or refused and noted in the tally as SomeRefused. Folders are listed, sorted by name and
 * entered depth first. MaxDepth and, when links are followed, a set of device and inode pairs stop
 * loops. InFolder moves the process's current folder into a target's folder for its lifetime, so
 * the engine can open the file by name, and moves back to origin when it is destroyed.
 */
#include "cli/targets.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <set>
#include <tuple>

#include "base/paths.h"
#include "cli/reporter.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/state_folder.h"

namespace vuzad {

namespace {

// Deep enough for any real tree, and an end to a loop of linked folders.
constexpr int MaxDepth = 64;

// A folder's path as the system names it once entered ("." and "..", and
// links, resolved), so that paths below it compare as they should; the path
// itself when it cannot be entered.
std::string resolved(const std::string& folder) {
    // The current folder belongs to the whole process, so this round trip changes it briefly for
    // every thread. If the origin cannot be read, the folder cannot be entered, or the system path
    // comes back empty, the folder's path is returned as given.
    const std::string origin = currentDirectory();
    if (origin.empty() || !changeDirectory(folder)) return folder;
    std::string real = currentDirectory();
    (void)changeDirectory(origin);
    return real.empty() ? folder : real;
}

std::optional<std::string> resolvedStateFolder() {
    const auto path = stateFolderPath();
    if (!path) return std::nullopt;
    return resolved(*path);
}

class Collector {
public:
    Collector(const TargetRules& rules, Reporter& out, ExitTally& tally) : rules_(rules), out_(out), tally_(tally) {}

    // depth counts folder levels below a command-line path. named is true only for the paths
    // written on the command line.
    void path(const std::string& shown, const std::string& absolute, int depth, bool named) {
        PathKind kind = pathKind(absolute);
        if (kind == PathKind::Link) {
            if (!rules_.follow) {
                skip(shown, "a symbolic link, not followed (--follow follows links)");
                return;
            }
            // The kind is taken again, this time of what the link leads to. Only a missing end is
            // refused here; the switch handles the rest like any other path.
            kind = pathKind(absolute, true);
            if (kind == PathKind::Missing) {
                refuse(shown, "a symbolic link that leads nowhere");
                return;
            }
        }
        switch (kind) {
        case PathKind::Missing: refuse(shown, "no such file or folder"); return;
        case PathKind::Unreadable: refuse(shown, "cannot be examined (permission denied?)"); return;
        case PathKind::Special: skip(shown, "not a regular file (a device, FIFO or socket): skipped"); return;
        case PathKind::RegularFile: targets.push_back({shown, parentOf(absolute), lastNameOf(absolute)}); return;
        case PathKind::Folder:
            // With folders off, any folder is refused. A named folder is entered by its resolved
            // path, whether or not recursive is set. A folder found inside one is entered only
            // with recursive; otherwise it is dropped with no report.
            if (!rules_.folders) refuse(shown, "a folder: only files are taken here");
            else if (named) folder(shown, resolved(absolute), depth);
            else if (rules_.recursive) folder(shown, absolute, depth);
            return;
        // Returns with no report and no target.
        case PathKind::Link: return;
        }
    }

    std::vector<Target> targets;

private:
    void folder(const std::string& shown, const std::string& absolute, int depth) {
        // The program's own records (of unfinished runs, of encrypted files)
        // are never run over: a run would lose the records it relies on.
        if (stateFolder_ && absolute == *stateFolder_) {
            skip(shown, "the folder of Vuzad's own records: skipped");
            return;
        }
        // A named folder starts at depth 0 and its entries are at depth + 1, so folders up to
        // depth 64 are listed and a folder at depth 65 is refused.
        if (depth > MaxDepth) {
            refuse(shown, "folder too deep (a loop of links?): not entered");
            return;
        }
        FolderListing listing = listFolder(absolute);
        if (!listing.readable) {
            refuse(shown, "the folder cannot be read: nothing in it was done");
            return;
        }
        // Byte-wise name order makes the result independent of the listing order; for example "B"
        // sorts before "a".
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        for (const FolderEntry& entry : listing.entries) {
            // A folder reached twice through links is entered once.
            if (entry.isFolder && rules_.follow) {
                const auto id = std::make_tuple(entry.identity.device, entry.identity.inode);
                // An inode of 0 means the identity is unknown, and such folders are never
                // deduplicated. A failed insert means the folder was entered before, and it is
                // passed over silently.
                if (entry.identity.inode != 0 && !entered_.insert(id).second) continue;
            }
            path(childOf(shown, entry.name), childOf(absolute, entry.name), depth + 1, false);
        }
    }

    // skip and refuse differ only in the state word; both count as SomeRefused in the exit status.
    void skip(const std::string& shown, const char* why) {
        out_.file(shown, "skipped", why);
        tally_.note(ExitStatus::SomeRefused);
    }
    void refuse(const std::string& shown, const char* why) {
        out_.file(shown, "refused", why);
        tally_.note(ExitStatus::SomeRefused);
    }

    const TargetRules& rules_;
    Reporter& out_;
    ExitTally& tally_;
    std::set<std::tuple<uint64_t, uint64_t>> entered_;
    // Resolved once, when the collector is built, before any path is examined.
    std::optional<std::string> stateFolder_ = resolvedStateFolder();
};

}  // namespace

std::vector<Target> collectTargets(const std::vector<std::string>& paths, const TargetRules& rules,
                                   const std::string& origin, Reporter& out, ExitTally& tally) {
    Collector collector(rules, out, tally);
    for (const std::string& given : paths) {
        // The absolute path is used for examining the file, while shown keeps the user's spelling
        // for every report.
        const std::string absolute = isAbsolute(given) ? given : childOf(origin, given);
        collector.path(given, absolute, 0, true);
    }
    return std::move(collector.targets);
}

InFolder::InFolder(const Target& target, const std::string& origin) : origin_(origin) {
    // error_ keeps the error number; 0 means the folder was entered.
    if (IoResult changed = changeDirectory(target.folder); !changed) error_ = changed.error;
}

// Goes back to origin even if entering failed, and any failure to go back is ignored. origin_ is a
// reference, so the origin string must outlive this object.
InFolder::~InFolder() { (void)changeDirectory(origin_); }

void defineTargetOptions(CLI::App& command, std::vector<std::string>& paths, TargetRules& rules) {
    // required() makes the parser reject a command line with no path.
    command.add_option("paths", paths, "Files, or folders whose files are taken (-r: their whole trees)")->required();
    command.add_flag("-r,--recursive", rules.recursive, "Take the folders named with everything below them");
    command.add_flag("--follow", rules.follow, "Follow symbolic links (without it they are skipped)");
}

}  // namespace vuzad
