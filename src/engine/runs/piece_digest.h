#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzad {

// A fast digest of a piece's bytes (XXH3, 128 bits), taken with the widest
// vector instructions the processor has: a run digests every byte of the
// file twice (as it was, and as it is after), so this is most of what its
// checksums cost. The digest is the same whichever instructions took it.
struct PieceDigest {
    uint64_t low, high;
};
PieceDigest pieceDigest(const uint8_t* bytes, size_t n);

// The same with AVX2 (piece_digest_avx2.cpp, built for that set alone and
// called only where the processor has it).
PieceDigest pieceDigestAvx2(const uint8_t* bytes, size_t n);

}  // namespace vuzad
