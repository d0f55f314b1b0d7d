#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/colour.h"
#include "ui/next.h"
#include "ui/panel.h"

namespace vuzad {

struct App;
class DataFile;
class SharedRandom;

// The Trash icon, or Delete in the list: asks for confirmation on its own
// panel, then overwrites the selected file ten times with random bytes,
// gives it a random creation date and deletes it. Folders are never erased;
// symbolic links and anything but a regular file are refused. The file is
// held open while the panel asks; leaving the panel closes it and changes
// nothing.
class EraseConfirmation final : public Panel {
public:
    std::optional<Next> enter(App& app) override;
    std::optional<Next> on(App& app, const InputEvent& event) override;
    // A press on the trash can confirms; one in the tool bar's trash-can
    // column (in the bar or below it) would only ask again and is dropped;
    // any other goes to the tool bar, which closes the file even for a press
    // below the bar (the confirmation opens it again).
    PressRoute routePress(MousePosition at) const override;
    Next leave(App& app, Next next) override;

private:
    // The trash can and status line 2 follow the pointer.
    void followPointer(App& app);
    // Confirmed: the erase runs to its end and its result is shown.
    Next erase(App& app);

    std::string name_;  // the selected name, copied: the list may be rebuilt before the deletion
    // The pointer position (x * y) the panel last drew for. The tool bar's
    // hover marking stores its own product for every pointer position below
    // the bar, so the panel keeps its own.
    std::optional<int64_t> handled_;
};

// The confirmation panel's trash can, drawn in DimGrey, or in DarkGrey while
// the pointer is on it.
void eraseConfirmIcon(App& app, Colour colour);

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
