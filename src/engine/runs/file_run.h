#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/crypto/key_check.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/run_record.h"

namespace vuzad {

class RandomAccessFile;

// How a file run on an open file ended.
enum class FileRunResult {
    Done,                   // every chunk and the tail written back and flushed (but keptAsFound)
    ReadFailedUnchanged,    // a read failed before any byte was written back
    ReadFailedPartly,       // a read failed (or the file shrank) after bytes were written back
    WriteFailed,            // a write or a flush failed: the file is partly transformed
    RecordFailedUnchanged,  // the run's progress could not be stored before the first write
    RecordFailed,           // the run's progress could not be stored after bytes were written
    NotTheRunsKey,          // (finishing) the key check or the bytes refuse the key given: nothing was written
    KeyNotShown,            // (finishing) nothing shows the key to be the run's: nothing was written
    NotTheRunsBytes,        // (finishing) the key is the run's, but most pieces fit neither state: nothing written
    RecordBehindFile,       // (finishing) the file went further than the record knows: nothing was written
    RecordDisagrees,        // (finishing) the record's checksums disagree with each other: nothing was written
};

// The end of a run and, for a failed write or flush, the system's error
// number that says why. A finished run names the pieces that something else
// had changed where the run had stopped: their bytes are kept as they were
// found (see finishOpenFile).
struct [[nodiscard]] FileRunOutcome {
    FileRunResult result = FileRunResult::Done;
    int error = 0;
    std::vector<Piece> keptAsFound;
    FileRunOutcome(FileRunResult r = FileRunResult::Done, int e = 0) : result(r), error(e) {}
    friend bool operator==(const FileRunOutcome& outcome, FileRunResult result) { return outcome.result == result; }
};

// Called on the calling thread before each chunk with its number (0-based),
// so that the caller can draw the progress and watch the window.
using ChunkObserver = std::function<void(uint64_t chunkIndex)>;

// Stores where the run stands, durably, before the run goes on: the log's
// new entries first, then the rest; false when it could not, which stops the
// run. Each call replaces the progress stored before; the entries add up.
using ProgressJournal = std::function<bool(const RunProgress&)>;

// The run on an open file, with the keystream already prepared: every chunk
// of MIN(size, 262150) bytes is read, transformed and written back in place,
// then the last seven bytes get the tail word, then the data is flushed. The
// size is runSize, or where that is 0 the file's size when it was opened
// (RandomAccessFile::size()): nothing past that end is read or written, so
// bytes appended to the file are left as they are. The run must cover at
// least 7 bytes (one window and the tail) and no more than the file holds;
// otherwise the file is reported as unchanged without being touched.
//
// With a journal, the file is worked through in zones of zoneChunks chunks.
// Before a zone's first byte is written, the journal holds the checksums
// (taken with sums) of its pieces and of the next zone's as they are before
// the run: they are read on a thread of their own, ahead of the transform,
// so the second read finds them in the cache. Once a zone is written, its
// pieces' checksums after the transform follow in the next store. Every zone
// but the one before the zone being written is on the disk by then. After
// the tail the journal learns that only the marker is left.
//
// At most three chunks are held in memory (two for the transform, one for
// the checksums), and all are wiped before they are released. While one
// chunk is transformed on a helper thread, the calling thread writes the one
// before back and reads the next one in, so the keystream's cost hides
// behind the file's reads and writes. The chunks are still transformed
// strictly in order with the one keystream, so the bytes are exactly those
// of a run that does one chunk after the other.
FileRunOutcome transformOpenFile(RandomAccessFile& file, KeystreamState& state, const PieceSums& sums,
                                 const ChunkObserver& beforeChunk = {}, const ProgressJournal& journal = {},
                                 uint64_t zoneChunks = RunZoneChunks, uint64_t runSize = 0);

// What a finish knows of the run it finishes.
struct RunToFinish {
    RunProgress saved;          // the record's progress
    std::vector<LogEntry> log;  // the run's log, every store in order
    bool legacy = false;        // a record of the earlier layout (no log, plain checksums of the hot zone)
    KeyVerdict keyCheck = KeyVerdict::CannotTell;  // the record's key check's verdict on the key
};

// Finishes a run by the file's own bytes, with the keystream prepared from
// the key offered and sums keyed from it. Every piece the log describes is
// judged by what the file holds now: untouched, it is transformed; already
// transformed, it is left; torn once between the two, the rest of it is
// transformed; neither, it was changed by something else and is kept as
// found (and named in the outcome). Pieces the log does not reach are
// untouched: the run logs each zone one zone ahead of its writes, so the
// last zone the log describes must be untouched too, or the log is older
// than the file (RecordBehindFile). Nothing is written until every logged
// piece has been judged:
// - the key is the run's when the record's key check says so, or when a
//   piece beyond the file's first page matches one of its recorded states
//   under the key's checksums (they are keyed with a secret digested from
//   every word of the key: another key matches nothing); otherwise
//   KeyNotShown (a wrong key and bytes that are not the run's look alike);
// - the file is the run's when more than half of the pieces the log
//   describes match a state; otherwise NotTheRunsBytes;
// - a record whose after-checksums disagree with what the keystream makes of
//   the before ones is RecordDisagrees.
// Before a torn piece is written back, the journal describes it as found, so
// that a cut during the finish (or during the finish of a finish) again
// leaves each page whole or torn once against what the record says.
//
// A record of the earlier layout is finished as that layout allowed: the
// chunks before its hot zone are taken as done, the hot zone's pieces are
// judged by their plain checksums, and from then on the run goes on with a
// log. The first bytes' probe only filters: the key is the run's on the key
// check, or on hot pieces beyond the first page that the keystream turns
// back into their recorded bytes; otherwise KeyNotShown.
FileRunOutcome finishOpenFile(RandomAccessFile& file, KeystreamState& state, const PieceSums& sums,
                              const RunToFinish& run, const ChunkObserver& beforeChunk = {},
                              const ProgressJournal& journal = {}, uint64_t zoneChunks = RunZoneChunks,
                              uint64_t runSize = 0);

}  // namespace vuzad
