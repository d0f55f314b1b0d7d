#include "engine/runs/run_record.h"

#include <algorithm>

#include "base/little_endian.h"
#include "engine/crypto/keystream.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vuzad {

namespace {

// The one layout read and written: the magic, the run id (16 bytes), the
// sequence, the file's identity and size, its path, the direction, year and
// month, the key check, the mode to restore, the phase, the zone, the probe's
// checksum, one checksum per piece, one part still to do per piece (or none),
// the pieces kept as found, and a checksum of everything before it. Numbers
// are little endian; strings are a length then their bytes.
constexpr std::string_view Magic = "VZRUN\x02";

class Writer {
public:
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { fixed(v, 2); }
    void u64(uint64_t v) { fixed(v, 8); }
    void bytes(std::string_view v) {
        u64(v.size());
        out.append(v);
    }
    std::string out;

private:
    void fixed(uint64_t v, int n) { putLittleEndian(out, v, n); }
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool u8(uint8_t& v) {
        uint64_t w;
        if (!fixed(w, 1)) return false;
        v = static_cast<uint8_t>(w);
        return true;
    }
    bool u16(uint16_t& v) {
        uint64_t w;
        if (!fixed(w, 2)) return false;
        v = static_cast<uint16_t>(w);
        return true;
    }
    bool u64(uint64_t& v) { return fixed(v, 8); }
    bool bytes(std::string& v) {
        uint64_t n;
        if (!u64(n) || n > in_.size()) return false;
        v.assign(in_.substr(0, n));
        in_.remove_prefix(n);
        return true;
    }
    bool atEnd() const { return in_.empty(); }

private:
    bool fixed(uint64_t& v, int n) {
        if (in_.size() < static_cast<size_t>(n)) return false;
        v = getLittleEndian(reinterpret_cast<const unsigned char*>(in_.data()), n);
        in_.remove_prefix(n);
        return true;
    }
    std::string_view in_;
};

}  // namespace

std::string encodeRunRecord(const RunRecord& r) {
    Writer w;
    w.out.append(Magic);
    w.out.append(reinterpret_cast<const char*>(r.runId.data()), r.runId.size());
    w.u64(r.sequence);
    w.u64(r.device);
    w.u64(r.inode);
    w.u64(r.size);
    w.u64(static_cast<uint64_t>(r.birth));
    w.bytes(r.path);
    w.u8(r.encrypting ? 1 : 0);
    w.u16(r.year);
    w.u16(r.month);
    w.bytes(r.keyCheck);
    w.u64(static_cast<uint64_t>(static_cast<int64_t>(r.permissionsToRestore)));
    const RunProgress& p = r.progress;
    w.u8(static_cast<uint8_t>(p.phase));
    w.u64(p.zoneStart);
    w.u64(p.zoneEnd);
    w.u64(p.probeSum);
    w.u64(p.oldSums.size());
    for (uint64_t sum : p.oldSums) w.u64(sum);
    w.u64(p.toTransform.size());
    for (const PieceRange& range : p.toTransform) {
        w.u16(range.from);
        w.u16(range.to);
    }
    w.u64(p.keptAsFound.size());
    for (const Piece& piece : p.keptAsFound) {
        w.u64(piece.offset);
        w.u64(piece.length);
    }
    // A record cut short or damaged on the disk must never pass for a good one.
    w.u64(XXH3_64bits(w.out.data(), w.out.size()));
    return w.out;
}

std::optional<RunRecord> decodeRunRecord(std::string_view bytes) {
    if (bytes.size() < Magic.size() + 8 || bytes.substr(0, Magic.size()) != Magic) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader check(bytes.substr(body.size()));
    uint64_t sum = 0;
    if (!check.u64(sum) || sum != XXH3_64bits(body.data(), body.size())) return std::nullopt;

    if (body.size() < Magic.size() + 16) return std::nullopt;
    RunRecord r;
    std::copy_n(reinterpret_cast<const uint8_t*>(body.data()) + Magic.size(), r.runId.size(), r.runId.begin());
    Reader in(body.substr(Magic.size() + r.runId.size()));
    RunProgress& p = r.progress;
    uint8_t encrypting = 0, phase = 0;
    uint64_t count = 0, birth = 0, permissions = 0;
    if (!in.u64(r.sequence) || !in.u64(r.device) || !in.u64(r.inode) || !in.u64(r.size) || !in.u64(birth) ||
        !in.bytes(r.path) || !in.u8(encrypting) || !in.u16(r.year) || !in.u16(r.month) || !in.bytes(r.keyCheck) ||
        !in.u64(permissions) || !in.u8(phase) || !in.u64(p.zoneStart) || !in.u64(p.zoneEnd) || !in.u64(p.probeSum) ||
        !in.u64(count))
        return std::nullopt;
    const auto signedPermissions = static_cast<int64_t>(permissions);
    if (encrypting > 1 || phase < 1 || phase > 3 || p.zoneStart > p.zoneEnd || p.zoneEnd > r.size ||
        count > body.size() / 8 || signedPermissions < NoPermissionsToRestore ||
        signedPermissions > LargestFilePermissions)
        return std::nullopt;
    r.birth = static_cast<int64_t>(birth);
    r.permissionsToRestore = static_cast<FilePermissions>(signedPermissions);
    r.encrypting = encrypting == 1;
    p.phase = static_cast<RunPhase>(phase);
    p.oldSums.resize(count);
    for (uint64_t& s : p.oldSums)
        if (!in.u64(s)) return std::nullopt;
    uint64_t ranges = 0, kept = 0;
    if (!in.u64(ranges) || (ranges != 0 && ranges != count)) return std::nullopt;
    p.toTransform.resize(ranges);
    for (PieceRange& range : p.toTransform)
        if (!in.u16(range.from) || !in.u16(range.to) || range.from > range.to || range.to > PageBytes)
            return std::nullopt;
    if (!in.u64(kept) || kept > body.size() / 16) return std::nullopt;
    p.keptAsFound.resize(kept);
    for (Piece& piece : p.keptAsFound)
        if (!in.u64(piece.offset) || !in.u64(piece.length) || piece.offset > r.size ||
            piece.length > r.size - piece.offset)
            return std::nullopt;
    if (!in.atEnd()) return std::nullopt;
    return r;
}

uint64_t pieceSum(std::span<const uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

uint64_t probeLength(uint64_t fileSize) {
    return fileSize < TailBytes ? 0 : std::min<uint64_t>(ProbeBytes, fileSize - TailBytes);
}

std::vector<Piece> piecesOf(uint64_t start, uint64_t end, uint32_t chunkSize) {
    std::vector<Piece> pieces;
    uint64_t at = start;
    while (at < end) {
        const uint64_t nextPage = (at / PageBytes + 1) * PageBytes;
        const uint64_t nextChunk = chunkSize == 0 ? end : (at / chunkSize + 1) * chunkSize;
        const uint64_t stop = std::min({end, nextPage, nextChunk});
        pieces.push_back({at, stop - at});
        at = stop;
    }
    return pieces;
}

PieceState classifyPiece(std::span<const uint8_t> now, std::span<const uint8_t> mask, uint64_t oldSum) {
    if (pieceSum(now) == oldSum) return {PieceState::Untouched};
    // The piece with the keystream applied over its first t bytes, for t
    // growing from 0 to the whole piece: one of these is the piece as it
    // was, unless the key is another or something else changed it.
    std::vector<uint8_t> trial(now.begin(), now.end());
    const size_t n = trial.size();
    for (size_t i = 0; i < n; ++i) trial[i] ^= mask[i];
    if (pieceSum(trial) == oldSum) return {PieceState::Transformed};
    // Torn the other way (the new bytes at the end), as a page whose
    // sectors reached the disk last first leaves it.
    for (size_t t = 1; t < n; ++t) {
        trial[t - 1] ^= mask[t - 1];
        if (pieceSum(trial) == oldSum) return {PieceState::TornAfter, t};
    }
    trial[n - 1] ^= mask[n - 1];
    for (size_t t = 1; t < n; ++t) {
        trial[t - 1] ^= mask[t - 1];
        if (pieceSum(trial) == oldSum) return {PieceState::Torn, t};
    }
    return {PieceState::Unexplained};
}

}  // namespace vuzad
