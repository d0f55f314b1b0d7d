#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/crypto/key_check.h"
#include "engine/runs/encryption_record.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_record.h"
#include "engine/runs/run_store.h"

namespace vuzad {

class DataFile;
class KeyBits;
class RecordNotice;

// A run of the cipher in two steps: planRun looks at what the file carries
// (its marker, the mark of an unfinished run, that run's record, the key
// check) and at the key, and says what to do, or why nothing may be done;
// executePlan does it and reports its progress through a sink. Neither draws
// nor prints: the feature does, from what they return.

// What is known of the open file before a run (gatherRunFacts reads it).
struct RunFacts {
    uint64_t size = 0;  // the file's size now
    bool writable = true;
    bool canStoreMarker = true;           // the marker can be stored on it
    bool canStoreMark = true;             // so can the mark of a run
    bool shownEncrypted = false;          // the mark the user saw in the list
    int64_t creation = 0;                 // the marker's carrier, or the recorded marker where the file lost it
    bool markerLost = false;              // the file lost its marker; recorded knows it
    std::optional<RecordEntry> recorded;  // the record of encrypted files' entry for it
    std::optional<std::string> keyCheck;  // the check beside the marker
    std::optional<std::string> runMark;   // the mark of an unfinished run
    RunRecordSearch record;               // that run's record, found by the mark's id
    RunLogRead log;                       // and its log
};

// Reads the facts of an open file (shownEncrypted: the mark the list showed).
RunFacts gatherRunFacts(DataFile& file, RecordNotice& notice, bool shownEncrypted);

// The key check that belongs to a marker of this year and month: the one
// beside the marker decides; without one, the record of encrypted files'
// check for this year and month; without either, there is none. A check
// made for another marker date was left behind by a program that
// re-encrypted the file without knowing about checks: it is not this
// marker's. damaged: a check asks for more work than this program allows.
struct MarkerKeyCheck {
    std::optional<KeyCheck> check;
    bool damaged = false;
};
MarkerKeyCheck markerKeyCheck(const RunFacts& facts, uint16_t year, uint16_t month);

struct RunPlan {
    enum Kind { Encrypt, Decrypt, Finish } kind = Encrypt;
    // The run: its id, direction, year and month, and the bytes it works on.
    // An encryption's year is drawn by the caller (the mark's year is 0 until then).
    RunMark mark;
    int64_t creation = 0;                 // the file's marker time as the run starts
    std::optional<RunRecord> unfinished;  // Finish: the run's record
    std::vector<LogEntry> log;            // Finish: the run's log
    std::string recordFolder;             // Finish: where the record was found
    std::optional<KeyCheck> knownCheck;   // a check the key passed, or the run's own
    // Finish: the record's check's verdict on the key. Matches settles the
    // key for the finish, whatever a changed page says (see finishOpenFile).
    KeyVerdict recordCheck = KeyVerdict::CannotTell;
    // A decryption's check that the key has yet to pass: it is tried on a
    // thread of its own while the run reads its first zone, and the run
    // writes nothing before it passes.
    bool keyToBeTried = false;
    std::optional<RecordEntry> recorded;  // the record of encrypted files' entry
    bool restoreMarker = false;           // the recorded marker goes back on the file first
};

// A plan, or the reason there is none (nothing is changed then).
struct RunDecision {
    std::optional<RunPlan> plan;
    std::string refusal;
    // The file's marker no longer says what the list showed: the list must
    // show markerNow.
    bool markerChanged = false;
    bool markerNow = false;
};

// Decides the run from the facts and the key (not yet mixed: a key check may
// be tested with it, which takes the check's derivation time). A plain
// decryption's check is left to the run (keyToBeTried), which tries it beside
// its first reads.
RunDecision planRun(const RunFacts& facts, const KeyBits& key);

// What a run reports while it lasts and asks for at its end.
class RunSink {
public:
    virtual ~RunSink() = default;
    // Before each chunk (0-based), on the calling thread.
    virtual void beforeChunk(uint64_t chunk) = 0;
    // The creation time that the finished run writes as the file's marker.
    virtual int64_t newCreationTime(const RunPlan& plan) = 0;
    // Asked at each point where the run is durable (before it stores its
    // record for the next zone): true stops it there, and the same key
    // finishes the file later. A front end that is asked to quit says so.
    virtual bool stopAsked() { return false; }
};

struct RunEnd {
    bool done = false;        // every byte transformed, the new marker written, mark and record gone
    std::string problem;      // why not, for the status lines
    bool unfinished = false;  // the file carries an unfinished run now
    bool stopped = false;     // the sink asked the run to stop, and it did
    int64_t newCreation = 0;  // the marker written, when done
    // Done, but these pieces (changed by another program where the run had
    // stopped) were kept as found.
    std::vector<Piece> keptAsFound;
};

// Carries the plan out on the open file with the key, whose words it mixes
// and wipes (the key is cleared on return).
RunEnd executePlan(DataFile& file, const std::string& name, const RunPlan& plan, KeyBits& key, RecordNotice& notice,
                   RunSink& sink);

}  // namespace vuzad
