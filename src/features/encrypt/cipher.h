#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/crypto/keystream.h"
#include "engine/runs/file_run.h"
#include "ui/next.h"

namespace vuzad {

struct App;
class DataFile;
class SharedRandom;

enum class TimeBase { Utc, Local };

// Sets the creation time (the marker's carrier) of an open file to 00:00:00
// of the given date in the given time base, and flushes it. The data and its
// last-write time are left as they are. False when it could not be stored.
bool writeCreationDate(DataFile& file, int year, int month, int day, TimeBase base);

// The marker year of a new encryption: round(298 r + 1601), r the next value
// of the shared generator, drawn again while it comes out as 1601, whose
// midnight on 1 January is file time 0 (which some systems take for "no
// time" and would not store).
uint16_t drawMarkerYear(SharedRandom& random);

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
