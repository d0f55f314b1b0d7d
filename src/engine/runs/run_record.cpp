#include "engine/runs/run_record.h"

#include <sodium.h>

#include <algorithm>

#include "base/little_endian.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/runs/piece_digest.h"
#include "platform/secure_wipe.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vuzad {

namespace {

// Two layouts are read and written (the earlier one so that runs it left
// are finished, and tests can make them): the magic with the layout's
// number, the run id (16 bytes), the sequence, the file's identity and size,
// its path, the direction, year and month, the key check, the mode to
// restore, the phase, the zone; then, in the current layout, the count of
// the log's stores and their bytes, the time the run finished, the pieces found and
// described again, the pieces kept as found; in the earlier one, the probe's
// checksum, one checksum per piece of the hot zone, one part still to do per
// piece (or none), the pieces kept as found. A checksum of everything before
// it ends both. Numbers are little endian; strings are a length then their
// bytes.
constexpr std::string_view MagicStem = "VZRUN";

std::string magicOf(uint8_t layout) { return std::string(MagicStem) + static_cast<char>(layout); }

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
    const bool legacy = r.layout == RunRecord::LegacyLayout;
    Writer w;
    w.out.append(magicOf(legacy ? RunRecord::LegacyLayout : RunRecord::CurrentLayout));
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
    if (legacy) {
        w.u64(p.probeSum);
        w.u64(p.oldSums.size());
        for (uint64_t sum : p.oldSums) w.u64(sum);
        w.u64(p.toTransform.size());
        for (const PieceRange& range : p.toTransform) {
            w.u16(range.from);
            w.u16(range.to);
        }
    } else {
        w.u64(r.logStores);
        w.u64(r.logBytes);
        w.u64(static_cast<uint64_t>(r.finishedAt));
        w.u64(p.found.size());
        for (const FoundPiece& f : p.found) {
            w.u64(f.offset);
            w.u64(f.sum);
            for (const PieceRange& range : {f.chunk, f.tail}) {
                w.u16(range.from);
                w.u16(range.to);
            }
        }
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
    const size_t magicSize = MagicStem.size() + 1;
    if (bytes.size() < magicSize + 8 || bytes.substr(0, MagicStem.size()) != MagicStem) return std::nullopt;
    const auto layout = static_cast<uint8_t>(bytes[MagicStem.size()]);
    if (layout != RunRecord::LegacyLayout && layout != RunRecord::CurrentLayout) return std::nullopt;
    const bool legacy = layout == RunRecord::LegacyLayout;
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader check(bytes.substr(body.size()));
    uint64_t sum = 0;
    if (!check.u64(sum) || sum != XXH3_64bits(body.data(), body.size())) return std::nullopt;

    if (body.size() < magicSize + 16) return std::nullopt;
    RunRecord r;
    r.layout = layout;
    std::copy_n(reinterpret_cast<const uint8_t*>(body.data()) + magicSize, r.runId.size(), r.runId.begin());
    Reader in(body.substr(magicSize + r.runId.size()));
    RunProgress& p = r.progress;
    uint8_t encrypting = 0, phase = 0;
    uint64_t birth = 0, permissions = 0;
    if (!in.u64(r.sequence) || !in.u64(r.device) || !in.u64(r.inode) || !in.u64(r.size) || !in.u64(birth) ||
        !in.bytes(r.path) || !in.u8(encrypting) || !in.u16(r.year) || !in.u16(r.month) || !in.bytes(r.keyCheck) ||
        !in.u64(permissions) || !in.u8(phase) || !in.u64(p.zoneStart) || !in.u64(p.zoneEnd))
        return std::nullopt;
    const auto signedPermissions = static_cast<int64_t>(permissions);
    if (encrypting > 1 || phase < 1 || phase > 3 || p.zoneStart > p.zoneEnd || p.zoneEnd > r.size ||
        signedPermissions < NoPermissionsToRestore || signedPermissions > LargestFilePermissions)
        return std::nullopt;
    r.birth = static_cast<int64_t>(birth);
    r.permissionsToRestore = static_cast<FilePermissions>(signedPermissions);
    r.encrypting = encrypting == 1;
    p.phase = static_cast<RunPhase>(phase);
    auto range = [&](PieceRange& v) { return in.u16(v.from) && in.u16(v.to) && v.from <= v.to && v.to <= PageBytes; };
    if (legacy) {
        uint64_t count = 0, ranges = 0;
        if (!in.u64(p.probeSum) || !in.u64(count) || count > body.size() / 8) return std::nullopt;
        p.oldSums.resize(count);
        for (uint64_t& s : p.oldSums)
            if (!in.u64(s)) return std::nullopt;
        if (!in.u64(ranges) || (ranges != 0 && ranges != count)) return std::nullopt;
        p.toTransform.resize(ranges);
        for (PieceRange& v : p.toTransform)
            if (!range(v)) return std::nullopt;
    } else {
        uint64_t finished = 0, found = 0;
        if (!in.u64(r.logStores) || !in.u64(r.logBytes) || !in.u64(finished) || !in.u64(found) ||
            found > body.size() / 24)
            return std::nullopt;
        r.finishedAt = static_cast<int64_t>(finished);
        p.found.resize(found);
        for (FoundPiece& f : p.found)
            if (!in.u64(f.offset) || !in.u64(f.sum) || !range(f.chunk) || !range(f.tail) || f.offset >= r.size)
                return std::nullopt;
    }
    uint64_t kept = 0;
    if (!in.u64(kept) || kept > body.size() / 16) return std::nullopt;
    p.keptAsFound.resize(kept);
    for (Piece& piece : p.keptAsFound)
        if (!in.u64(piece.offset) || !in.u64(piece.length) || piece.offset > r.size ||
            piece.length > r.size - piece.offset)
            return std::nullopt;
    if (!in.atEnd()) return std::nullopt;
    return r;
}

namespace {

constexpr std::string_view LogMagic = "VZLOG\x01";

}  // namespace

std::string encodeLogEntries(const RunId& id, uint64_t store, const std::vector<LogEntry>& entries) {
    Writer w;
    w.out.append(LogMagic);
    w.out.append(reinterpret_cast<const char*>(id.data()), id.size());
    w.u64(store);
    w.u64(entries.size());
    for (const LogEntry& e : entries) {
        w.u8(e.kind);
        w.u64(e.start);
        w.u64(e.end);
        w.u64(e.sums.size());
        for (uint64_t sum : e.sums) w.u64(sum);
    }
    w.u64(XXH3_64bits(w.out.data(), w.out.size()));
    return w.out;
}

std::optional<std::vector<LogEntry>> decodeLogEntries(std::string_view bytes, const RunId& id, uint64_t store) {
    const size_t head = LogMagic.size() + id.size();
    if (bytes.size() < head + 8 || bytes.substr(0, LogMagic.size()) != LogMagic) return std::nullopt;
    if (!std::equal(id.begin(), id.end(), reinterpret_cast<const uint8_t*>(bytes.data()) + LogMagic.size()))
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader check(bytes.substr(body.size()));
    uint64_t sum = 0;
    if (!check.u64(sum) || sum != XXH3_64bits(body.data(), body.size())) return std::nullopt;
    Reader in(body.substr(head));
    uint64_t storeRead = 0, count = 0;
    if (!in.u64(storeRead) || storeRead != store || !in.u64(count) || count > body.size() / 25) return std::nullopt;
    std::vector<LogEntry> entries(count);
    for (LogEntry& e : entries) {
        uint8_t kind = 0;
        uint64_t sums = 0;
        if (!in.u8(kind) || kind < LogEntry::Before || kind > LogEntry::Done || !in.u64(e.start) || !in.u64(e.end) ||
            e.start > e.end || !in.u64(sums) || sums > body.size() / 8)
            return std::nullopt;
        e.kind = static_cast<LogEntry::Kind>(kind);
        e.sums.resize(sums);
        for (uint64_t& s : e.sums)
            if (!in.u64(s)) return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;
    return entries;
}

uint64_t pieceSum(std::span<const uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

PieceSums::~PieceSums() { secureWipe(secret_.data(), secret_.size()); }

uint64_t PieceSums::operator()(std::span<const uint8_t> bytes) const {
    if (!keyed_) return pieceSum(bytes);
    // A fast digest of the piece, then a keyed one of that digest: the
    // piece's bytes are read once at memory speed, and only the secret's
    // holder can tell which bytes a checksum stands for.
    const PieceDigest digest = pieceDigest(bytes.data(), bytes.size());
    uint8_t in[16];
    for (int i = 0; i < 8; ++i) {
        in[i] = static_cast<uint8_t>(digest.low >> (8 * i));
        in[8 + i] = static_cast<uint8_t>(digest.high >> (8 * i));
    }
    uint8_t out[crypto_shorthash_BYTES];
    crypto_shorthash(out, in, sizeof in, secret_.data());
    return getLittleEndian(out, 8);
}

PieceSums sumKeyFor(const KeyBits& key, uint16_t year, uint16_t month, const RunId& id) {
    static_assert(crypto_shorthash_KEYBYTES == 16);
    [[maybe_unused]] const int ready = sodium_init();
    crypto_generichash_state hash;
    static constexpr std::string_view Purpose = "vuzad page sums";
    crypto_generichash_init(&hash, nullptr, 0, crypto_shorthash_KEYBYTES);
    crypto_generichash_update(&hash, reinterpret_cast<const unsigned char*>(Purpose.data()), Purpose.size());
    crypto_generichash_update(&hash, id.data(), id.size());
    const uint8_t date[4] = {static_cast<uint8_t>(year), static_cast<uint8_t>(year >> 8), static_cast<uint8_t>(month),
                             static_cast<uint8_t>(month >> 8)};
    crypto_generichash_update(&hash, date, sizeof date);
    crypto_generichash_update(&hash, reinterpret_cast<const unsigned char*>(key.words()),
                              sizeof(int64_t) * KeyWordCount);
    std::array<uint8_t, 16> secret{};
    crypto_generichash_final(&hash, secret.data(), secret.size());
    PieceSums sums(secret);
    secureWipe(secret.data(), secret.size());
    secureWipe(&hash, sizeof hash);
    return sums;
}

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

PieceState classifyPiece(std::span<const uint8_t> now, std::span<const uint8_t> mask, uint64_t oldSum,
                         const PieceSums& pieceSum) {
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
