#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vuzad {

// The per-user folder where the program keeps what it must remember between
// runs (records of unfinished runs, the files it encrypted): never next to
// the user's files. $XDG_STATE_HOME/vuzad when that is an absolute path,
// otherwise $HOME/.local/state/vuzad. Created, mode 0700, on first use.
// Empty when it cannot be named or made.
//
// Every folder it creates is flushed into its parent, up to the first folder
// that already existed, and every file it creates, replaces or removes is
// flushed into its folder, so that what it stores survives a power cut on a
// file system that keeps only what was flushed.
std::optional<std::string> stateFolder();

// The state folder's path, without creating anything; empty when it cannot
// be named.
std::optional<std::string> stateFolderPath();

// A sub-folder of the state folder (created, mode 0700); empty when it
// cannot be made.
std::optional<std::string> stateSubfolder(std::string_view name);

// Replaces the file at path with bytes so that a crash at any moment leaves
// either the old content or the new one, never a mix: the bytes go to a
// temporary name in the same folder, are flushed, renamed over path, and the
// folder is flushed. False when any step failed (path then holds the old
// content, or nothing if there was none).
[[nodiscard]] bool writeFileDurably(const std::string& path, std::string_view bytes);

// The same for several files of one folder at once, each replaced whole: all
// are written and flushed under temporary names, then renamed, then the
// folder is flushed once. A crash leaves each file old or new.
[[nodiscard]] bool writeFilesDurably(const std::vector<std::pair<std::string, std::string_view>>& files);

// The whole content of a small file; empty when it cannot be read.
std::optional<std::string> readStateFile(const std::string& path);

// The same, telling a file that is not there from one that cannot be read.
struct StateFileRead {
    bool missing = false;              // no such file
    std::optional<std::string> bytes;  // its content; empty when missing or unreadable
};
StateFileRead readStateFileOrWhy(const std::string& path);

// Removes a file of the state folder and flushes its folder, so that the
// removal survives a crash. True when the file is gone afterwards.
[[nodiscard]] bool removeFileDurably(const std::string& path);

// The same for several files of one folder, with one flush of the folder.
[[nodiscard]] bool removeFilesDurably(const std::vector<std::string>& paths);

// The names of the plain files in a folder, in no particular order;
// temporary names left by an interrupted writeFileDurably are left out.
std::vector<std::string> filesIn(const std::string& folder);

}  // namespace vuzad
