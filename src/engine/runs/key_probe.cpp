/*
 * Answers whether a key opens a file by trying a stored key check, and draws new random keys.
 * probeKey takes one of two paths: a file with a run mark is checked against its run's record,
 * dated by the mark's year and month. Any other file must carry the encryption marker in its
 * creation time, whose UTC year and month date the check. Both paths end in verdictOf.
 */
#include "engine/runs/key_probe.h"

#include <sodium.h>

#include "base/file_time.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/key_check.h"
#include "engine/crypto/marker.h"
#include "engine/runs/run_mark.h"
#include "engine/runs/run_plan.h"

namespace vuzad {

namespace {

KeyProbe verdictOf(const KeyCheck& check, const KeyBits& key, uint16_t year, uint16_t month) {
    switch (checkKey(check, key, year, month)) {
    case KeyVerdict::Matches: return KeyProbe::Opens;
    case KeyVerdict::Differs: return KeyProbe::WrongKey;
    case KeyVerdict::CannotTell: return KeyProbe::CannotTell;
    }
    // Reached only if checkKey returns a value outside the three cases, which is then treated as
    // CannotTell.
    return KeyProbe::CannotTell;
}

}  // namespace

KeyProbe probeKey(const RunFacts& facts, const KeyBits& key) {
    if (facts.runMark) {
        // An unfinished run is judged by its record's check, as a finish is.
        const RunMarkReading reading = decodeRunMark(*facts.runMark);
        // The check is dated by the mark's year and month, so a mark that fails to decode leaves
        // nothing to check against.
        if (reading.kind != RunMarkReading::Mark) return KeyProbe::Damaged;
        if (facts.record.kind != RunRecordSearch::Found || !facts.record.record) return KeyProbe::NoCheck;
        const auto check = decodeKeyCheck(facts.record.record->keyCheck);
        if (!check) return KeyProbe::NoCheck;
        return verdictOf(*check, key, reading.mark.year, reading.mark.month);
    }
    if (!hasEncryptionMarker(facts.creation)) return KeyProbe::NotEncrypted;
    const CivilDate marker = utcDateOfFileTime(facts.creation);
    const auto year = static_cast<uint16_t>(marker.year);
    const auto month = static_cast<uint16_t>(marker.month);
    const MarkerKeyCheck found = markerKeyCheck(facts, year, month);
    if (found.damaged) return KeyProbe::Damaged;
    if (!found.check) return KeyProbe::NoCheck;
    return verdictOf(*found.check, key, year, month);
}

const char* keyProbeText(KeyProbe probe) {
    switch (probe) {
    case KeyProbe::Opens: return "the key opens this file";
    case KeyProbe::WrongKey: return "wrong key: it does not open this file";
    case KeyProbe::NoCheck: return "the file carries no key check: the key cannot be checked";
    case KeyProbe::NotEncrypted: return "not encrypted";
    case KeyProbe::Damaged: return "the file's key check or mark is damaged: the key cannot be checked";
    case KeyProbe::CannotTell: return "not enough memory to check the key";
    }
    return "";
}

std::vector<int32_t> newRandomKey(uint32_t count) {
    std::vector<int32_t> positions;
    // An empty vector is the only failure signal: libsodium failed to start, or count is 0 or
    // above KeyBitCount.
    if (sodium_init() < 0 || count == 0 || count > static_cast<uint32_t>(KeyBitCount)) return positions;
    positions.reserve(count);
    KeyBits taken;
    while (positions.size() < count) {
        const auto p = static_cast<int32_t>(randombytes_uniform(static_cast<uint32_t>(KeyBitCount)));
        // A position already taken is drawn again, so the result holds count distinct positions,
        // in draw order.
        if (taken.bit(p)) continue;
        taken.toggle(p);
        positions.push_back(p);
    }
    return positions;
}

}  // namespace vuzad
