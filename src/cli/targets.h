#pragma once
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace vuzad {

class Reporter;

// One file a command works on: the path as the user would name it, and the
// absolute folder and name by which it is opened (the engine works on names
// in the current folder).
struct Target {
    std::string shown;
    std::string folder;
    std::string name;
};

struct TargetRules {
    bool recursive = false;  // folders below a named folder are entered
    bool follow = false;     // symbolic links are followed
    bool folders = true;     // a folder named stands for its files; false: it is refused
};

// The files that the command line's paths name: a file itself, a folder's
// files (with recursive, its whole tree, in name order). What cannot be
// taken is said through the reporter and counted in the tally: a path that
// does not exist, a folder that cannot be read, a special file (device,
// FIFO, socket), a symbolic link without follow. origin is the current
// folder, from which relative paths count.
std::vector<Target> collectTargets(const std::vector<std::string>& paths, const TargetRules& rules,
                                   const std::string& origin, Reporter& out, ExitTally& tally);

// The paths argument and the -r and --follow flags of a command that takes
// files or folders.
void defineTargetOptions(CLI::App& command, std::vector<std::string>& paths, TargetRules& rules);

// Goes into a target's folder for as long as it lives, and back to origin.
class InFolder {
public:
    InFolder(const Target& target, const std::string& origin);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    // False when the folder could not be entered (it vanished, or its
    // permissions changed); errorNumber then says why.
    bool entered() const { return error_ == 0; }
    int errorNumber() const { return error_; }

private:
    const std::string& origin_;
    int error_ = 0;
};

}  // namespace vuzad
