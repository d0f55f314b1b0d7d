/*
 * Picks XXH3 128-bit digest code at run time: the AVX2 build where the processor reports AVX2,
 * else the portable inline one.
 */
#include "engine/runs/piece_digest.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vuzad {

namespace {

PieceDigest portableDigest(const uint8_t* bytes, size_t n) {
    const XXH128_hash_t digest = XXH3_128bits(bytes, n);
    return {digest.low64, digest.high64};
}

}  // namespace

PieceDigest pieceDigest(const uint8_t* bytes, size_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Being static, the processor query runs only once.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return pieceDigestAvx2(bytes, n);
#endif
    return portableDigest(bytes, n);
}

}  // namespace vuzad
