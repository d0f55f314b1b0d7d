#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/runs/run_mark.h"
#include "platform/files.h"

namespace vuzad {

class KeyBits;

// What the program remembers about a run on a file, so that a run cut short
// by anything (a kill, a crash, a lost display, a power cut, a full disk) can
// be finished later with the same key, and so that a copy of the file taken
// half-done, or a backup put back over it, is finished by its own bytes.
// Kept in the per-user state folder, never next to the file.
//
// The run goes through the file in zones. Before a zone's first byte is
// written, the run's log holds a checksum of each piece of the zone as it
// was before the run and, one zone ahead, of the next zone; once a zone is
// written, the log holds its pieces' checksums as they are after. Pieces are
// cut at every 4096-byte boundary of the file (the unit the system writes
// back) and at every chunk edge, so that the atomicity relied on is that a
// page reaches the disk whole, or torn once: its new bytes up to some point
// and its old ones after it, or the other way round. A finish judges every
// piece by what the file holds now: still old, it is transformed; already
// new, it is left; torn, the rest of it is transformed; neither, it was
// changed by something else and is kept as found. Because the cipher is an
// XOR, a piece transformed twice would be garbled: the log is what lets a
// finish never do that, whatever the record's progress says about the file.
// Before a finish writes a torn piece back, it stores the piece's checksum as
// found and the part of it still to do, so that a cut during the finish
// tears the page once against that, never twice against the bytes before.

enum class RunPhase : uint8_t {
    Chunks = 1,  // the hot zone is a run of whole chunks
    Tail = 2,    // every chunk is done; the hot zone is the last seven bytes
    Marker = 3,  // every byte is done; only the marker is left to write
};

// A piece of the file: [offset, offset + length).
struct Piece {
    uint64_t offset;
    uint64_t length;
};

// The bytes [from, to) of a piece, counted from the piece's start, that
// still need the keystream.
struct PieceRange {
    uint16_t from;
    uint16_t to;
    friend bool operator==(const PieceRange&, const PieceRange&) = default;
};

// How the record's checksums of pieces are taken. Records of this layout key
// them with a secret digested from the key's every word, the run's year and
// month and its id (sumKeyFor), so that the state folder tells nothing about
// a file's contents to whoever reads it without the key; and so that a piece
// that matches one of its recorded states under a key shows that key to be
// the run's (another key has another secret). Records of the earlier layout
// kept plain checksums.
class PieceSums {
public:
    PieceSums() = default;  // plain checksums (the earlier layout)
    explicit PieceSums(const std::array<uint8_t, 16>& secret) : secret_(secret), keyed_(true) {}
    ~PieceSums();
    PieceSums(const PieceSums&) = default;
    PieceSums& operator=(const PieceSums&) = default;
    uint64_t operator()(std::span<const uint8_t> bytes) const;
    bool keyed() const { return keyed_; }

private:
    std::array<uint8_t, 16> secret_{};
    bool keyed_ = false;
};

// One entry of a run's log, which grows as the run goes and is never
// rewritten: the checksums of the pieces of [start, end) (cut as piecesOf
// cuts them) before the run wrote them (Before) or after (After), or the
// note that every zone of the run is described (End). A zone's Before entry
// is in the log before any byte of the zone before it is written, so that
// the last zone the log describes is untouched unless the log is older than
// the file. After entries follow a zone once it is written.
struct LogEntry {
    // Done: every piece of [start, end) is transformed (a record of the
    // earlier layout said so, and kept no checksums of them).
    enum Kind : uint8_t { Before = 1, After = 2, End = 3, Done = 4 } kind = Before;
    uint64_t start = 0, end = 0;
    std::vector<uint64_t> sums;
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// A piece that a finish found torn and described again, as it found it,
// before writing it back: its checksum then and the parts of it that still
// needed the chunk's keystream and the tail's, so that a cut while it is
// written back tears it once against this description.
struct FoundPiece {
    uint64_t offset = 0;
    uint64_t sum = 0;
    PieceRange chunk{0, 0};
    PieceRange tail{0, 0};
    friend bool operator==(const FoundPiece&, const FoundPiece&) = default;
};

// Where the run stands: advanced, and stored again, as the run commits.
struct RunProgress {
    RunPhase phase = RunPhase::Chunks;
    uint64_t zoneStart = 0;  // the zone being written (in a record of the earlier layout, the hot zone)
    uint64_t zoneEnd = 0;
    // Entries to add to the run's log before the rest of the progress is
    // stored (a store carries only what is new; the log keeps the rest).
    std::vector<LogEntry> appended;
    // Pieces a finish described again before writing them back.
    std::vector<FoundPiece> found;
    // Pieces a finish found changed by something else (neither the bytes
    // before the run nor after it) and kept as found, so that the end of the
    // run can name them.
    std::vector<Piece> keptAsFound;

    // Records of the earlier layout only, which a finish still reads: one
    // checksum per piece of the hot zone as the run found it, the checksum of
    // the file's first bytes before the run, and the part of each piece still
    // to do (empty when all of it).
    std::vector<uint64_t> oldSums;
    uint64_t probeSum = 0;
    std::vector<PieceRange> toTransform;
};

struct RunRecord {
    RunId runId{};                             // the run, as the mark on its file names it
    uint64_t sequence = 0;                     // one more at every store: the later of two copies
    uint64_t device = 0, inode = 0, size = 0;  // the file's identity when the run last went on, and
    int64_t birth = 0;                         // (its birth time, 0 where unknown) the bytes the run works on
    std::string path;                          // its absolute path then (bytes as the system has them)
    bool encrypting = true;
    uint16_t year = 0, month = 1;  // what seeds the keystream
    std::string keyCheck;          // the encoded key check, empty where none was made
    // The file's permissions before the run made it writable (a mode on
    // Linux, attribute bits on Windows; see FilePermissions), or none.
    FilePermissions permissionsToRestore = NoPermissionsToRestore;
    RunProgress progress;
    // The layout the record was read in: LegacyLayout records keep the hot
    // zone's plain checksums and no log.
    uint8_t layout = CurrentLayout;
    // How many stores of the log the record has made: the run's mark carries
    // the count too, so that a record behind the file is known as such.
    uint64_t logStores = 0;
    uint64_t logBytes = 0;  // what the log's stores take in the state folder
    // When the run finished (seconds since 1970), 0 while it is unfinished. A
    // finished run's record is kept a while with its log, so that a copy of
    // the file taken half-done can still be finished.
    int64_t finishedAt = 0;

    static constexpr uint8_t LegacyLayout = 2;
    static constexpr uint8_t CurrentLayout = 3;
};

std::string encodeRunRecord(const RunRecord& record);
// Empty when the bytes are not a whole, undamaged record of a known version.
std::optional<RunRecord> decodeRunRecord(std::string_view bytes);

// The plain checksum the earlier layout kept of a piece of the file.
uint64_t pieceSum(std::span<const uint8_t> bytes);

// The secret the checksums of a run on this key are keyed with: digested
// from the key's every word (before they are mixed for the run), the run's
// year and month and its id.
PieceSums sumKeyFor(const KeyBits& key, uint16_t year, uint16_t month, const RunId& id);

// A run's log entries, stored apart from the record (see run_store.h).
std::string encodeLogEntries(const RunId& id, uint64_t store, const std::vector<LogEntry>& entries);
// Empty when the bytes are not a whole, undamaged store of this run's log.
std::optional<std::vector<LogEntry>> decodeLogEntries(std::string_view bytes, const RunId& id, uint64_t store);

// The length of the piece of the file's start that probeSum covers: the
// first 4096 bytes at most, never the last seven (the tail changes them twice).
uint64_t probeLength(uint64_t fileSize);

// The pieces of [start, end): cut at every multiple of 4096 and of the chunk size.
std::vector<Piece> piecesOf(uint64_t start, uint64_t end, uint32_t chunkSize);

// What a piece of the hot zone holds now.
struct PieceState {
    enum Kind {
        Untouched,
        Transformed,
        Torn,       // the bytes before tornAt are transformed, the rest not
        TornAfter,  // the bytes before tornAt are not transformed, the rest are
        Unexplained,
    } kind;
    size_t tornAt = 0;

    // The bytes [first, second) of a piece of n bytes that still need the keystream.
    std::pair<size_t, size_t> stillToTransform(size_t n) const {
        switch (kind) {
        case Untouched: return {0, n};
        case Torn: return {tornAt, n};
        case TornAfter: return {0, tornAt};
        case Transformed:
        case Unexplained: break;
        }
        return {0, 0};
    }
};

// Tells, from the piece's bytes now, the keystream mask over it and its
// checksum before the run, how far the run got in it. Unexplained means that
// the mask is not the run's (another key) or that the piece was changed by
// something else. (A piece that only part of needs the keystream is
// classified with the mask zeroed outside that part.)
PieceState classifyPiece(std::span<const uint8_t> now, std::span<const uint8_t> mask, uint64_t oldSum,
                         const PieceSums& sums = PieceSums());

}  // namespace vuzad
