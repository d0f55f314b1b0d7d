#pragma once
#include <cstdint>
#include <functional>

#include "crypto/keystream.h"

namespace vuzad {

class DataFile;

// How a file run on an open file ended.
enum class FileRunResult {
    Done,                 // every chunk and the tail written back and flushed
    ReadFailedUnchanged,  // a read failed before any byte was written back
    ReadFailedPartly,     // a read failed after some chunks were written back
    WriteFailed,          // a write or the final flush failed: the file is partly transformed
};

// The end of a run and, for a failure, the system's error number that says why.
struct [[nodiscard]] FileRunOutcome {
    FileRunResult result = FileRunResult::Done;
    int error = 0;
    friend bool operator==(const FileRunOutcome& outcome, FileRunResult result) { return outcome.result == result; }
};

// Called on the calling thread before each chunk with its number (0-based),
// so that the caller can draw the progress and watch the window.
using ChunkObserver = std::function<void(uint64_t chunkIndex)>;

// The run on an open file, with the keystream already prepared: every chunk
// of MIN(size, 262150) bytes is read, transformed and written back in place,
// then the last seven bytes get the tail word, then the data is flushed. The
// size is the file's size when it was opened (DataFile::size()), so nothing
// past that end is read or written if the file changed since. The file must
// hold at least 7 bytes (one window and the tail); a shorter file is reported
// as unchanged without being touched.
//
// At most two chunks are held in memory, and both are wiped before they are
// released. While one chunk is transformed on a helper thread, the calling
// thread writes the one before back and reads the next one in, so the
// keystream's cost hides behind the file's reads and writes. The chunks are
// still transformed strictly in order with the one keystream, so the bytes
// are exactly those of a run that does one chunk after the other.
FileRunOutcome transformOpenFile(DataFile& file, KeystreamState& state, const ChunkObserver& beforeChunk = {});

}  // namespace vuzad
