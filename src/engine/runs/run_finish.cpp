#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/runs/run_pass.h"
#include "platform/files.h"

namespace vuzad {

// The finish of a run by the file's own bytes (see finishOpenFile): a first
// pass over every piece the log describes judges them all and decides
// whether anything may be written; a second pass, over the same keystream,
// brings each piece to its transformed bytes; the run then goes on past the
// log as a run does.

namespace {

// A piece of the file as the log describes it.
struct BookPiece {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t before = 0;
    std::optional<uint64_t> after;
};

// What the log says of the file, put in order.
struct Book {
    std::vector<BookPiece> pieces;                     // every piece a Before entry describes, by offset
    uint64_t doneEnd = 0;                              // every byte before is transformed (a run of the earlier layout)
    uint64_t coverEnd = 0;                             // the log describes [0, coverEnd), without gaps
    uint64_t lastZoneStart = 0;                        // the last zone it describes
    bool ended = false;                                // the log describes every zone (End)
    bool consistent = true;                            // no two entries disagree, none lies outside the run
    std::vector<std::pair<uint64_t, uint64_t>> zones;  // the zones of Before entries, in order

    const BookPiece* at(uint64_t offset) const {
        auto it = std::lower_bound(pieces.begin(), pieces.end(), offset,
                                   [](const BookPiece& p, uint64_t o) { return p.offset < o; });
        return it != pieces.end() && it->offset == offset ? &*it : nullptr;
    }
};

Book bookOf(const std::vector<LogEntry>& log, const ChunkLayout& layout) {
    Book book;
    std::map<uint64_t, const LogEntry*> befores;
    for (const LogEntry& e : log) {
        if (e.end > layout.size || e.start > e.end) {
            book.consistent = false;
            continue;
        }
        switch (e.kind) {
        case LogEntry::Done: book.doneEnd = std::max(book.doneEnd, e.end); break;
        case LogEntry::End: book.ended = true; break;
        case LogEntry::Before: {
            auto [it, added] = befores.emplace(e.start, &e);
            // The same zone logged twice (by two finishes) must say the same.
            if (!added && (it->second->end != e.end || it->second->sums != e.sums)) book.consistent = false;
            break;
        }
        case LogEntry::After: break;
        }
    }
    book.coverEnd = book.doneEnd;
    for (const auto& [start, e] : befores) {
        const std::vector<Piece> pieces = piecesOf(e->start, e->end, layout.chunk);
        // Zones are whole chunks, one after the other from the end of the
        // bytes done (or the start).
        if (e->start != book.coverEnd || e->start % layout.chunk != 0 || pieces.size() != e->sums.size() ||
            (e->end != layout.size && e->end % layout.chunk != 0)) {
            book.consistent = false;
            break;
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            book.pieces.push_back({pieces[i].offset, pieces[i].length, e->sums[i], std::nullopt});
        book.zones.emplace_back(e->start, e->end);
        book.lastZoneStart = e->start;
        book.coverEnd = e->end;
    }
    for (const LogEntry& e : log) {
        if (e.kind != LogEntry::After || e.end > layout.size) continue;
        const std::vector<Piece> pieces = piecesOf(e.start, e.end, layout.chunk);
        if (pieces.size() != e.sums.size()) {
            book.consistent = false;
            continue;
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            auto it = std::lower_bound(book.pieces.begin(), book.pieces.end(), pieces[i].offset,
                                       [](const BookPiece& p, uint64_t o) { return p.offset < o; });
            if (it != book.pieces.end() && it->offset == pieces[i].offset) it->after = e.sums[i];
        }
    }
    return book;
}

// What a piece holds now, against the state the record describes it in.
struct Judged {
    enum Kind {
        Old,      // as described: all of what was still to do is still to do
        New,      // done
        Part,     // part of it done (torn once, or the chunk's keystream done and the tail's not)
        Neither,  // changed by something else
    } kind = Neither;
    PieceRange chunk{0, 0};  // still to do with the chunk's keystream
    PieceRange tail{0, 0};   // still to do with the tail's keystream
    bool disagrees = false;  // its after-checksum does not fit what the keystream makes of it
};

PieceRange intersect(PieceRange range, std::pair<size_t, size_t> part) {
    const size_t from = std::max<size_t>(range.from, part.first), to = std::min<size_t>(range.to, part.second);
    return from < to ? PieceRange{static_cast<uint16_t>(from), static_cast<uint16_t>(to)} : PieceRange{0, 0};
}

bool empty(PieceRange r) { return r.from >= r.to; }

// The bytes of a piece with a mask applied over a range of it.
void applyOver(uint8_t* bytes, const uint8_t* mask, PieceRange range) {
    for (size_t k = range.from; k < range.to; ++k) bytes[k] ^= mask[k];
}

// Pieces searched for a split point in one pass. Pages torn by one cut are
// few; beyond this many pieces that fit no whole state, the rest count as
// changed by something else without a search, so that a zone overwritten
// by something else costs a moment, not minutes.
constexpr size_t SearchedPieces = 64;

// Judges a piece: now its bytes, chunkMask and tailMask the keystreams over
// it (tailMask zero where the tail does not reach), ref the checksum of the
// state it is described in and what of it was still to do then.
class Judge {
public:
    explicit Judge(const PieceSums& sums) : sums_(sums), x_(PageBytes), y_(PageBytes), z_(PageBytes) {}
    void newPass() { searches_ = 0; }

    Judged operator()(const uint8_t* now, size_t n, const uint8_t* chunkMask, const uint8_t* tailMask, uint64_t ref,
                      PieceRange chunk, PieceRange tail, std::optional<uint64_t> after) {
        Judged j;
        if (sums_({now, n}) == ref) {
            j = {Judged::Old, chunk, tail};
            if (after && empty(tail)) {
                std::copy_n(now, n, x_.data());
                applyOver(x_.data(), chunkMask, chunk);
                j.disagrees = sums_({x_.data(), n}) != *after;
            }
            return j;
        }
        std::copy_n(now, n, x_.data());
        applyOver(x_.data(), chunkMask, chunk);
        if (sums_({x_.data(), n}) == ref) {
            if (empty(tail)) {
                j = {Judged::New};
                if (after) j.disagrees = sums_({now, n}) != *after;
                return j;
            }
            return {Judged::Part, {0, 0}, tail};
        }
        if (!empty(tail)) {
            std::copy_n(x_.data(), n, y_.data());
            applyOver(y_.data(), tailMask, tail);
            if (sums_({y_.data(), n}) == ref) return {Judged::New};
        }
        if (searches_ >= SearchedPieces) return j;
        ++searches_;
        // Torn once while the chunk's keystream was written...
        std::fill_n(z_.data(), n, uint8_t{0});
        applyOver(z_.data(), chunkMask, chunk);
        if (!empty(chunk)) {
            const PieceState split = classifyPiece({now, n}, {z_.data(), n}, ref, sums_);
            if (split.kind == PieceState::Torn || split.kind == PieceState::TornAfter)
                return {Judged::Part, intersect(chunk, split.stillToTransform(n)), tail};
        }
        // ... or while both were, in one write (a finish writes the last
        // chunk and the tail together) ...
        if (!empty(tail)) {
            applyOver(z_.data(), tailMask, tail);
            const PieceState split = classifyPiece({now, n}, {z_.data(), n}, ref, sums_);
            if (split.kind == PieceState::Torn || split.kind == PieceState::TornAfter) {
                const auto part = split.stillToTransform(n);
                return {Judged::Part, intersect(chunk, part), intersect(tail, part)};
            }
        }
        // ... or while the tail's was, once the chunk's was done.
        if (!empty(tail)) {
            std::fill_n(z_.data(), n, uint8_t{0});
            applyOver(z_.data(), tailMask, tail);
            const PieceState split = classifyPiece({x_.data(), n}, {z_.data(), n}, ref, sums_);
            if (split.kind == PieceState::Torn || split.kind == PieceState::TornAfter)
                return {Judged::Part, {0, 0}, intersect(tail, split.stillToTransform(n))};
        }
        return j;
    }

private:
    const PieceSums& sums_;
    WipedBuffer x_, y_, z_;
    size_t searches_ = 0;
};

// The part of a piece the tail covers, counted from the piece's start.
PieceRange tailRangeOf(const Piece& piece, uint64_t tailAt, uint64_t end) {
    const uint64_t from = std::max(piece.offset, tailAt), to = std::min(piece.offset + piece.length, end);
    if (from >= to) return {0, 0};
    return {static_cast<uint16_t>(from - piece.offset), static_cast<uint16_t>(to - piece.offset)};
}

// Why the first pass found that nothing may be written, or that all is well.
struct Verdict {
    size_t described = 0;  // pieces with checksums
    size_t matched = 0;    // of which match a state
    size_t shown = 0;      // matched pieces beyond the first page
    bool stale = false;    // the last zone the log describes is not untouched
    bool disagrees = false;
};

}  // namespace

FileRunOutcome finishByPieces(RandomAccessFile& file, KeystreamState& state, const RunProgress& saved,
                              const std::vector<LogEntry>& log, const ChunkObserver& beforeChunk,
                              const ProgressJournal& journal, const ChunkLayout& layout, const PieceSums& sums,
                              KeyVerdict keyCheck) {
    Book book = bookOf(log, layout);
    if (!book.consistent) return FileRunResult::RecordDisagrees;
    for (const Piece& piece : saved.keptAsFound)
        if (piece.offset > layout.size || piece.length > layout.size - piece.offset)
            return FileRunResult::RecordDisagrees;
    std::map<uint64_t, FoundPiece> found;
    for (const FoundPiece& f : saved.found) found[f.offset] = f;
    // The chunks the log describes (the last one may end short of a zone's end).
    const uint64_t coverChunks = book.coverEnd == 0 ? 0 : (book.coverEnd - 1) / layout.chunk + 1;
    const uint64_t tailAt = layout.tailAt();
    // The tail belongs to the pieces of the last chunk once every zone is
    // logged: the run writes the tail only after its End is stored.
    const bool tailInBook = book.coverEnd == layout.size;

    KeystreamSnapshot atStart(state);
    // Chunks are judged and written one at a time, but for the last two
    // where the last is shorter than the tail: the tail reaches back into
    // the chunk before, and its keystream follows the last chunk's.
    const bool tailSpansTwo = tailInBook && layout.lastChunk > 0 && tailAt < layout.offset(layout.lastChunk);
    struct Segment {
        uint64_t first, last;
    };
    auto segmentAt = [&](uint64_t m) { return Segment{m, tailSpansTwo && m + 1 == layout.lastChunk ? m + 1 : m}; };
    const size_t longest = layout.chunk + TailBytes;
    WipedBuffer bytes(longest), mask(longest), tailMask(longest);
    Judge judge(sums);

    // Judges every described piece of a segment (its bytes and keystream in
    // place); calls each(piece, judged, described) in order.
    auto judgeSegment = [&](const Segment& seg, auto&& each) {
        const uint64_t at = layout.offset(seg.first);
        const bool withTail = tailInBook && seg.last == layout.lastChunk;
        for (const Piece& piece : piecesOf(at, layout.end(seg.last), layout.chunk)) {
            const size_t n = static_cast<size_t>(piece.length);
            const uint8_t* now = bytes.data() + (piece.offset - at);
            const uint8_t* cm = mask.data() + (piece.offset - at);
            const uint8_t* tm = tailMask.data() + (piece.offset - at);
            const PieceRange tailPart = withTail ? tailRangeOf(piece, tailAt, layout.size) : PieceRange{0, 0};
            if (piece.offset + piece.length <= book.doneEnd) {
                // Done by a run of the earlier layout, which logged Done
                // over the last chunk only once its tail was done too.
                each(piece, Judged{Judged::New}, false);
                continue;
            }
            const BookPiece* described = book.at(piece.offset);
            if (!described) continue;
            const PieceRange whole{0, static_cast<uint16_t>(n)};
            Judged j;
            auto foundHere = found.find(piece.offset);
            if (foundHere != found.end())
                j = judge(now, n, cm, tm, foundHere->second.sum, foundHere->second.chunk, foundHere->second.tail,
                          std::nullopt);
            // Against the bytes before the run, where no finish described
            // the piece again, or where that description was another
            // copy's (two copies of one run finished one after the other).
            if (j.kind == Judged::Neither)
                j = judge(now, n, cm, tm, described->before, whole, tailPart,
                          foundHere == found.end() ? described->after : std::nullopt);
            each(piece, j, true);
        }
    };
    auto lengthOf = [&](const Segment& seg) {
        return static_cast<size_t>(layout.end(seg.last) - layout.offset(seg.first));
    };
    // The keystream of a segment's chunks (and of the tail after the last chunk).
    auto maskOf = [&](const Segment& seg) {
        const uint64_t at = layout.offset(seg.first);
        std::fill_n(mask.data(), lengthOf(seg), uint8_t{0});
        for (uint64_t m = seg.first; m <= seg.last; ++m)
            transformChunk(state, mask.data() + (layout.offset(m) - at), layout.length(m), static_cast<uint32_t>(m));
        if (seg.last == layout.lastChunk && tailInBook) {
            std::fill_n(tailMask.data(), lengthOf(seg), uint8_t{0});
            transformTail(state, tailMask.data() + (tailAt - at));
        }
    };
    auto readSegment = [&](const Segment& seg) {
        const size_t n = lengthOf(seg);
        return file.readAt(layout.offset(seg.first), bytes.data(), n) == static_cast<int64_t>(n);
    };

    // The first pass: nothing is written.
    Verdict verdict;
    for (Segment seg = segmentAt(0); seg.first < coverChunks; seg = segmentAt(seg.last + 1)) {
        maskOf(seg);
        if (layout.end(seg.last) <= book.doneEnd) continue;
        if (!readSegment(seg)) return FileRunResult::ReadFailedPartly;
        judgeSegment(seg, [&](const Piece& piece, const Judged& j, bool described) {
            if (!described) return;
            ++verdict.described;
            verdict.disagrees = verdict.disagrees || j.disagrees;
            if (j.kind == Judged::Neither) return;
            ++verdict.matched;
            if (piece.offset >= PageBytes) ++verdict.shown;
            // The run writes a zone only once the next one is logged: the
            // last zone the log describes is untouched, unless the log is
            // older than the file.
            if (!book.ended && piece.offset >= book.lastZoneStart && j.kind != Judged::Old) verdict.stale = true;
        });
    }
    // The key's checksums are keyed with a secret digested from every word
    // of the key: another key matches no piece at all. The first page alone
    // never decides, as the first page's keystream agrees between many keys.
    if (keyCheck != KeyVerdict::Matches && verdict.shown == 0) return FileRunResult::KeyNotShown;
    if (verdict.disagrees) return FileRunResult::RecordDisagrees;
    // The file is the run's when more than half of the pieces the log
    // describes match one of their states. Another program that rewrote more
    // than half of them has left little of the run's file to finish, and a
    // mark put on unrelated bytes matches next to nothing (each piece by
    // chance once in 2^64): either way, refusing keeps every byte.
    if (verdict.matched * 2 <= verdict.described && verdict.described > 0) return FileRunResult::NotTheRunsBytes;
    if (verdict.stale) return FileRunResult::RecordBehindFile;

    // The second pass, over the same keystream.
    atStart.restore(state);
    judge.newPass();
    PassProgress pass{journal, {}};
    RunProgress& progress = pass.progress;
    progress.keptAsFound = saved.keptAsFound;
    progress.found = saved.found;
    bool ended = book.ended;
    size_t zone = 0;
    for (Segment seg = segmentAt(0); seg.first < coverChunks; seg = segmentAt(seg.last + 1)) {
        const uint64_t from = layout.offset(seg.first);
        if (beforeChunk)
            for (uint64_t m = seg.first; m <= seg.last; ++m) beforeChunk(m);
        maskOf(seg);
        if (layout.end(seg.last) <= book.doneEnd) continue;
        // Before the first byte of the last zone the log describes is
        // written, the log must reach one zone further, as the run's does.
        while (zone + 1 < book.zones.size() && book.zones[zone].second <= from) ++zone;
        const bool lastZone = zone + 1 >= book.zones.size();
        if (!ended && lastZone && !book.zones.empty() && from == book.zones[zone].first) {
            std::vector<LogEntry> entries;
            const uint64_t next = book.coverEnd / layout.chunk;
            if (book.coverEnd >= layout.size) {
                entries.push_back({LogEntry::End, layout.size, layout.size, {}});
            } else {
                auto before = readBefore(file, layout, sums, book.coverEnd, layout.end(layout.zoneLast(next)));
                if (!before) return FileRunResult::ReadFailedPartly;
                entries.push_back(std::move(*before));
            }
            if (!pass.store(RunPhase::Chunks, book.zones[zone].first, book.zones[zone].second, std::move(entries)))
                return FileRunResult::RecordFailed;
            ended = true;
        }
        if (!readSegment(seg)) return FileRunResult::ReadFailedPartly;
        // What each piece still needs; pieces torn, or changed by something
        // else, are described in the record before the chunk is written.
        struct Still {
            uint64_t offset;
            PieceRange chunk, tail;
        };
        std::vector<Still> still;
        bool describe = false;
        judgeSegment(seg, [&](const Piece& piece, const Judged& j, bool) {
            if (j.kind == Judged::Neither) {
                describe = keepAsFound(progress.keptAsFound, piece) || describe;
                return;
            }
            if (j.kind == Judged::New) return;
            still.push_back({piece.offset, j.chunk, j.tail});
            if (j.kind != Judged::Part) return;
            const uint64_t sum = sums({bytes.data() + (piece.offset - from), piece.length});
            std::erase_if(progress.found, [&](const FoundPiece& f) { return f.offset == piece.offset; });
            progress.found.push_back({piece.offset, sum, j.chunk, j.tail});
            describe = true;
        });
        if (describe && !pass.store(RunPhase::Chunks, from, layout.end(seg.last), {}))
            return FileRunResult::RecordFailed;
        if (still.empty()) continue;
        for (const Still& s : still) {
            const size_t at = static_cast<size_t>(s.offset - from);
            applyOver(bytes.data() + at, mask.data() + at, s.chunk);
            applyOver(bytes.data() + at, tailMask.data() + at, s.tail);
        }
        if (IoResult io = file.writeAt(from, bytes.data(), lengthOf(seg)); !io)
            return FileRunOutcome{FileRunResult::WriteFailed, io.error};
    }
    if (!tailInBook) {
        PassStart next;
        next.firstChunk = coverChunks;
        next.written = true;
        next.firstZoneLogged = !book.zones.empty();
        next.found = std::move(progress.found);
        next.kept = std::move(progress.keptAsFound);
        return runFrom(file, state, layout, sums, std::move(next), beforeChunk, journal);
    }
    if (IoResult io = file.syncData(); !io) return FileRunOutcome{FileRunResult::WriteFailed, io.error};
    if (!pass.store(RunPhase::Marker, layout.size, layout.size, {})) return FileRunResult::RecordFailed;
    FileRunOutcome done(FileRunResult::Done);
    done.keptAsFound = std::move(progress.keptAsFound);
    return done;
}

}  // namespace vuzad
