#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "engine/runs/run_session.h"
#include "ui/next.h"

namespace vuzad {

struct App;
class DataFile;
// What a run of the cipher on the selected file came to, for the key editor.
struct RunReport {
    std::optional<Next> leave;  // the editor ends and control continues here
    std::string problem;        // empty, or what went wrong, for status line 1
    bool markFlipped = false;   // the file was transformed and its marker written
};

// Encrypts or decrypts the selected file in place with app.key, as its
// encrypted mark says: opens it, refuses (changing nothing) what cannot be
// done safely, chooses the marker year and month, runs the keystream over the
// file while the Sheet icon shows the progress, writes the new creation date
// and updates the list entry, the count and the icons. The key words are
// wiped in every case. A window closed during the run is honoured once the
// run, marker included, has finished: leave is then ExitProgram.
RunReport transformFile(App& app);

}  // namespace vuzad
