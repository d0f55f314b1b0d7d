// Built with AVX2 enabled (cmake/layers.cmake), so that XXH3 takes its AVX2
// path here; pieceDigest calls it only where the processor has AVX2.
#include "engine/runs/piece_digest.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vuzad {

PieceDigest pieceDigestAvx2(const uint8_t* bytes, size_t n) {
    const XXH128_hash_t digest = XXH3_128bits(bytes, n);
    return {digest.low64, digest.high64};
}

}  // namespace vuzad
