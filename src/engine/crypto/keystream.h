#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/crypto/key_bits.h"

namespace vuzad {

// Every number here is part of the file format: the chunk size, the 7-byte
// window step, the constant 2^29 - 1, the order of the index updates and the
// saturating addition decide every output byte. Changing any of them makes
// files written earlier undecryptable.

// The key words being mixed (KeyWordCount of them, owned elsewhere) and the
// three 16-bit indices, all 0 whenever no run is in progress.
struct KeystreamState {
    int64_t* words;
    uint16_t a = 0, b = 0, c = 0;
};

// A chunk of 262150 bytes holds exactly 37450 windows of 7 bytes.
constexpr uint32_t ChunkLimit = 262150;

// The numbers that lay a run out over a file, beside the keystream's own;
// they are part of the file format, as a run's record and its recovery read
// them back:
// - the tail: the last seven bytes of the run get the tail word;
inline constexpr uint64_t TailBytes = 7;
// - pieces: the hot zone's checksums are kept per piece, cut at every
//   multiple of the page (the unit the system writes back) and of the chunk;
inline constexpr uint64_t PageBytes = 4096;
// - the probe: the run's first bytes, at most a page, never the tail's;
inline constexpr uint64_t ProbeBytes = PageBytes;
// - zones: a run records its progress every zone of this many chunks (about
//   64 MiB), so that a 1 GiB file stores its progress 17 times, each time with
//   the checksums of up to two zones (256 KiB). Each store costs a few
//   flushes; fewer, larger zones keep the record's share of a run small.
//   (Tests pass smaller zones, to cross many zone edges on small files.)
inline constexpr uint64_t RunZoneChunks = 256;

// The chunk size a run on a file of this size uses: MIN(fileSize, ChunkLimit).
uint32_t chunkSizeFor(uint64_t fileSize);

// Mixes the marker year and month into the key words in place and sets the
// indices. The words must carry key bits only (bits 62 and 63 clear).
void prepareKeyWords(KeystreamState& s, uint16_t year, uint16_t month);

// Advances the indices, replaces one word and returns it.
int64_t nextKeystreamWord(KeystreamState& s);

// Transforms chunk number chunkIndex (n bytes) in place: A moves on by the
// chunk index, then one keystream word is XORed over each 7-byte window,
// eight bytes wide, so neighbouring windows share a byte. A window whose
// eighth byte would be chunk[n] writes only seven; chunk[n] is never touched.
void transformChunk(KeystreamState& s, uint8_t* chunk, size_t n, uint32_t chunkIndex);

// The last seven bytes of the file get one more keystream word (its low 56 bits).
void transformTail(KeystreamState& s, uint8_t last7[7]);

// The whole run on a file held in memory, exactly as a run on the file does
// it: a copy of the key words is prepared, the chunks are transformed in
// order, then the tail; the copy is wiped. Running it twice with the same key,
// year and month gives the original bytes back. A file shorter than 7 bytes
// has no window and no tail: it is left unchanged and false is returned.
bool transformInMemory(std::vector<uint8_t>& file, const KeyBits& key, uint16_t year, uint16_t month);

}  // namespace vuzad
