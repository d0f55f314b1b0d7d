/*
 * Fingerprints an open file with libsodium's BLAKE2b over its size and both ends, turns the size
 * and fingerprint into an entry's file name and back, and encodes an entry in a fixed binary
 * layout. EncryptionRecord::read lists the folder once and keeps only the sizes parsed from the
 * names. find uses them to answer Absent for any unlisted size without touching the disk, and
 * reads and checks an entry only when the size is listed. add writes the entry durably and then
 * adds its size to the set.
 */
#include "engine/runs/encryption_record.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/little_endian.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/state_folder.h"

namespace vuzad {

namespace {

constexpr std::string_view EntryMagic = "VZR1";
// Magic 4, size 8, fingerprint 32, year 2, month 2 and the key check's length 1: 49 bytes before
// the key check itself.
constexpr size_t FixedEntryBytes = 4 + 8 + 32 + 2 + 2 + 1;
constexpr const char* RecordFolderName = "encrypted";

std::string hexOf(const Fingerprint& fingerprint) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : fingerprint) {
        hex.push_back(Digits[b >> 4]);
        hex.push_back(Digits[b & 15]);
    }
    return hex;
}

bool hashRange(DataFile& file, crypto_generichash_state& state, uint64_t pos, uint64_t n) {
    std::vector<unsigned char> buffer(n);
    if (file.readAt(pos, buffer.data(), n) != static_cast<int64_t>(n)) return false;
    crypto_generichash_update(&state, buffer.data(), n);
    return true;
}

}  // namespace

std::optional<Fingerprint> fingerprintOf(DataFile& file) {
    if (sodium_init() < 0) return std::nullopt;
    const uint64_t size = file.size();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof(Fingerprint));
    std::string sizeBytes;
    // The size goes in first as 8 little-endian bytes, so files whose first and last bytes agree
    // but whose lengths differ still get different fingerprints.
    putLittleEndian(sizeBytes, size, 8);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(sizeBytes.data()), sizeBytes.size());
    // For a 100 KiB file the two 64 KiB ranges overlap; for a 10-byte file both are the whole
    // file, hashed twice.
    const uint64_t head = std::min(size, FingerprintEndBytes);
    const uint64_t tail = std::min(size, FingerprintEndBytes);
    if (!hashRange(file, state, 0, head) || !hashRange(file, state, size - tail, tail)) return std::nullopt;
    // A file that grew since it was opened would hash a tail that is not its end.
    char beyond;
    // Any answer other than 0 bytes past the end (more data, or a failed read) gives no
    // fingerprint.
    if (file.readAt(size, &beyond, 1) != 0) return std::nullopt;
    Fingerprint fingerprint;
    crypto_generichash_final(&state, fingerprint.data(), fingerprint.size());
    return fingerprint;
}

std::string recordEntryName(uint64_t size, const Fingerprint& fingerprint) {
    return std::to_string(size) + "-" + hexOf(fingerprint);
}

std::optional<uint64_t> sizeInRecordEntryName(std::string_view name) {
    const size_t dash = name.find('-');
    // Exactly 64 characters must follow the dash, two per fingerprint byte, and at least one digit
    // must precede it.
    if (dash == std::string_view::npos || dash == 0 || name.size() - dash - 1 != 2 * sizeof(Fingerprint))
        return std::nullopt;
    uint64_t size = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, size);
    // from_chars must stop exactly at the dash, so "12a-…" or a size too large for 64 bits is
    // rejected.
    if (error != std::errc() || end != name.data() + dash) return std::nullopt;
    // Only lowercase hex is accepted, the form hexOf writes.
    for (char c : name.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return size;
}

std::string encodeRecordEntry(const RecordEntry& entry) {
    std::string out(EntryMagic);
    putLittleEndian(out, entry.size, 8);
    out.append(reinterpret_cast<const char*>(entry.fingerprint.data()), entry.fingerprint.size());
    putLittleEndian(out, entry.year, 2);
    putLittleEndian(out, entry.month, 2);
    putLittleEndian(out, entry.keyCheck.size(), 1);
    out += entry.keyCheck;
    return out;
}

std::optional<RecordEntry> decodeRecordEntry(std::string_view bytes) {
    if (bytes.size() < FixedEntryBytes || bytes.substr(0, EntryMagic.size()) != EntryMagic) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + EntryMagic.size();
    RecordEntry entry;
    entry.size = getLittleEndian(p, 8);
    std::memcpy(entry.fingerprint.data(), p + 8, entry.fingerprint.size());
    // Offsets count from the end of the magic: size at 0, fingerprint at 8, year at 40, month at
    // 42, key check length at 44.
    entry.year = static_cast<uint16_t>(getLittleEndian(p + 40, 2));
    entry.month = static_cast<uint16_t>(getLittleEndian(p + 42, 2));
    const size_t checkBytes = p[44];
    // The whole entry must be exactly 49 bytes plus the stated check length; extra or missing
    // bytes make it no entry.
    if (bytes.size() != FixedEntryBytes + checkBytes) return std::nullopt;
    if (entry.month < 1 || entry.month > 12) return std::nullopt;
    entry.keyCheck = std::string(bytes.substr(FixedEntryBytes));
    return entry;
}

EncryptionRecord EncryptionRecord::read() {
    EncryptionRecord record;
    record.folder_ = stateSubfolder(RecordFolderName);
    if (!record.folder_) return record;
    record.intact_ = true;
    for (const std::string& name : filesIn(*record.folder_)) {
        if (auto size = sizeInRecordEntryName(name)) record.sizes_.insert(*size);
        else record.intact_ = false;
    }
    return record;
}

RecordLookup EncryptionRecord::find(uint64_t size, const Fingerprint& fingerprint, RecordEntry& found) const {
    if (!folder_ || !mayHold(size)) return RecordLookup::Absent;
    const std::optional<std::string> bytes = readStateFile(childOf(*folder_, recordEntryName(size, fingerprint)));
    if (!bytes) return RecordLookup::Absent;
    std::optional<RecordEntry> entry = decodeRecordEntry(*bytes);
    // An entry must be what its name says: anything else is damage, not a match.
    if (!entry || entry->size != size || entry->fingerprint != fingerprint) return RecordLookup::Damaged;
    found = std::move(*entry);
    return RecordLookup::Found;
}

bool EncryptionRecord::add(const RecordEntry& entry) {
    if (!folder_) return false;
    if (!writeFileDurably(childOf(*folder_, recordEntryName(entry.size, entry.fingerprint)), encodeRecordEntry(entry)))
        return false;
    // The size is added only after the durable write succeeds, so this object's later finds can
    // reach the new entry.
    sizes_.insert(entry.size);
    return true;
}

bool EncryptionRecord::remove(uint64_t size, const Fingerprint& fingerprint) {
    return folder_ && removeFileDurably(childOf(*folder_, recordEntryName(size, fingerprint)));
}

}  // namespace vuzad
