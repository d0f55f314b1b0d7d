#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vuzad {

class DataFile;
class SharedRandom;

// Secure erase of one open file, with no drawing: what the window's erase
// panel and the command line both run.

enum class EraseOutcome {
    Erased,              // overwritten, flushed pass by pass, re-dated, deleted, deletion flushed
    NotWritable,         // opened for reading only: nothing was changed
    WriteFailed,         // a write or a flush failed: partly overwritten, not deleted
    Stopped,             // beforeWrite asked to stop: partly overwritten, not deleted
    DateNotChanged,      // overwritten and deleted, but the creation date could not be stored
    NotDeleted,          // overwritten, but the name could not be removed
    NameTaken,           // overwritten, but the name now leads to another file: nothing deleted
    DeletionNotFlushed,  // overwritten and deleted, but the folder could not be flushed
};

// How an erase ended and, where a write, a flush or the deletion failed, the
// system's error number that says why.
struct [[nodiscard]] EraseResult {
    EraseOutcome outcome = EraseOutcome::Erased;
    int error = 0;
    friend bool operator==(const EraseResult& result, EraseOutcome outcome) { return result.outcome == outcome; }
};

// The text the status line shows for a result ("File erased" for Erased),
// with the system's reason where it gave one: "Overwriting failed: No space
// left on device: the file is partly overwritten and was not deleted".
std::string eraseResultText(const EraseResult& result);

// Called before every write with the pass (0..9) and the region's position;
// false stops the erase there.
using EraseProgress = std::function<bool(int pass, uint64_t position)>;

// The erase of a file already open for it, without any drawing: ten passes
// over the whole file, each flushed to the disk before the next starts; the
// random creation date; closing; deleting `name` from the current folder and
// flushing the folder. Works on the size the file had when it was opened.
// The random bytes, rotations and date come from `random`, which is advanced
// past them.
EraseResult eraseOpenFile(DataFile& file, const std::string& name, SharedRandom& random,
                          const EraseProgress& beforeWrite = {});

}  // namespace vuzad
