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
    NotTheRunsKey,          // (finishing) the bytes do not fit the key given: nothing was written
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

// Stores where the run stands, durably, before the run goes on; false when
// it could not, which stops the run. Each call replaces the one before.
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
// Before a zone's first byte is written, the zone is read once for a
// checksum of each of its pieces (on a thread of its own, while the zone
// before is transformed), every zone but the one before it is on the disk,
// and the journal is given the two zones and their checksums; so at every
// moment the journal's last entry tells what is done, what is untouched, and
// how to tell the two apart in between (finishOpenFile). After the tail the
// journal learns that only the marker is left.
//
// At most three chunks are held in memory (two for the transform, one for
// the checksums), and all are wiped before they are released. While one chunk is transformed on a helper thread, the
// calling thread writes the one before back and reads the next one in, so the keystream's cost hides behind the file's
// reads and writes. The chunks are still transformed strictly in order with the one keystream, so the bytes are exactly
// those of a run that does one chunk after the other.
FileRunOutcome transformOpenFile(RandomAccessFile& file, KeystreamState& state, const ChunkObserver& beforeChunk = {},
                                 const ProgressJournal& journal = {}, uint64_t zoneChunks = RunZoneChunks,
                                 uint64_t runSize = 0);

// Finishes a run that stopped where saved says, with the keystream prepared
// from the key offered: the keystream is run up to the hot zone, each piece
// of the zone is found untouched, transformed or torn and brought to its
// transformed bytes, and the run goes on from there as transformOpenFile
// does. Before the first piece is written back, the journal is given the
// zone again with each piece as it was found and the part of it still to
// do, so that a cut during the finish (or during the finish of a finish)
// again leaves each page whole or torn once against what the record says.
//
// Whether the key is the run's is judged before anything is written:
// - once the file's first zone is done (a later zone, the tail or the
//   marker is left), by the probe of the file's first bytes;
// - in the first zone, by its pieces: any piece of the zone that the
//   keystream turns back into the recorded bytes over at least eight bytes
//   shows the key; when none does, a piece that fits nothing counts against
//   it (another key fits none of the pieces the run wrote);
// - and, whatever the file says, by the record's key check: keyCheck is its
//   verdict on the key offered, and Matches settles it (a probe that fails
//   then means the first bytes were changed since the run did them).
// A piece that fits neither its recorded bytes nor the transformed ones
// once the key is shown to be the run's was changed by something else: it
// is kept as found, every other byte is finished, and the outcome names it.
// A key the file and the check cannot vouch for with such a piece in the way
// is refused as another key, with nothing written.
FileRunOutcome finishOpenFile(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                              const ChunkObserver& beforeChunk = {}, const ProgressJournal& journal = {},
                              uint64_t zoneChunks = RunZoneChunks, uint64_t runSize = 0,
                              KeyVerdict keyCheck = KeyVerdict::CannotTell);

}  // namespace vuzad
