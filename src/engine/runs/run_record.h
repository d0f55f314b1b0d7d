#pragma once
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

// What the program remembers about a run on a file while the run lasts, so
// that a run cut short by anything (a kill, a crash, a lost display, a power
// cut, a full disk) can be finished later with the same key. Kept in the
// per-user state folder, never next to the file.
//
// The run goes through the file in zones: the zone being worked on is "hot"
// (some of its bytes may already be transformed, some not, and which ones
// reached the disk is unknown after a crash); everything before it is done
// and flushed; everything after it is untouched. Because the cipher is an
// XOR, applying it twice undoes it, so recovery must know which parts of the
// hot zone are already transformed. The record keeps a checksum of each
// piece of the hot zone as it was before the run wrote it: a piece whose
// checksum still matches is untouched, one that matches once the keystream
// is applied again is done. Pieces are cut at every 4096-byte boundary of
// the file (the unit the system writes back), so the atomicity relied on is
// that a 4096-byte page reaches the disk whole, or torn once: its new bytes
// up to some point and its old ones after it, or the other way round;
// recovery finds such a torn page (new bytes first, or last) by trying
// every split point. Before recovery writes a piece back, it stores the
// piece's checksum as found and the part of it still to do, so that a cut
// during the recovery tears the page once against that, never twice against
// the bytes before the run.

enum class RunPhase : uint8_t {
    Chunks = 1,  // the hot zone is a run of whole chunks
    Tail = 2,    // every chunk is done; the hot zone is the last seven bytes
    Marker = 3,  // every byte is done; only the marker is left to write
};

// A piece of the hot zone: [offset, offset + length).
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

// Where the run stands: advanced, and stored again, as the run commits.
struct RunProgress {
    RunPhase phase = RunPhase::Chunks;
    uint64_t zoneStart = 0;  // every byte before it is transformed and flushed
    uint64_t zoneEnd = 0;    // every byte from here on is untouched (the tail aside)
    // One per piece of the hot zone: its checksum as the run found it before
    // writing it or, once a recovery described the piece again before
    // writing it back, as that recovery found it.
    std::vector<uint64_t> oldSums;
    // The checksum of the file's first bytes (probeLength) before the run:
    // once they are transformed and flushed, they tell whether a key
    // offered for recovery is the run's key.
    uint64_t probeSum = 0;
    // One per piece, the part of it that still needs the keystream from the
    // bytes oldSums describes; empty when every piece needs it whole (as the
    // run leaves them). A recovery narrows it to what it found still to do.
    std::vector<PieceRange> toTransform;
    // Pieces a recovery found changed by something else (neither the bytes
    // before the run nor after it) and kept as found, so that the end of the
    // run can name them.
    std::vector<Piece> keptAsFound;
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
};

std::string encodeRunRecord(const RunRecord& record);
// Empty when the bytes are not a whole, undamaged record of a known version.
std::optional<RunRecord> decodeRunRecord(std::string_view bytes);

// The checksum the record keeps of a piece of the file.
uint64_t pieceSum(std::span<const uint8_t> bytes);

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
PieceState classifyPiece(std::span<const uint8_t> now, std::span<const uint8_t> mask, uint64_t oldSum);

}  // namespace vuzad
