#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vuzad {

class DataFile;

// The program's own record of the files it encrypted, kept in the per-user
// state folder, one small file per encrypted file. It lets a file that lost
// its extended attributes (a plain copy, an archive, a USB stick) still be
// known as encrypted on this machine. No file names are kept: an entry is
// found by the ciphertext's size and a fingerprint of its bytes.

using Fingerprint = std::array<uint8_t, 32>;

struct RecordEntry {
    uint64_t size = 0;
    Fingerprint fingerprint{};
    uint16_t year = 0;
    uint16_t month = 1;
    std::string keyCheck;  // the encoded key check; empty when the file got none
};

// Bytes hashed at each end of a file: enough to tell files apart, little
// enough that fingerprinting a file of any size stays cheap.
inline constexpr uint64_t FingerprintEndBytes = 64 * 1024;

// A BLAKE2b hash of the size and the first and last FingerprintEndBytes of an
// open file (the whole file when it is shorter); empty when it cannot be read
// or has changed size since it was opened.
std::optional<Fingerprint> fingerprintOf(DataFile& file);

// An entry's file name, "<size>-<fingerprint in hex>", so that the sizes can
// be had from a listing of the folder, without reading an entry.
std::string recordEntryName(uint64_t size, const Fingerprint& fingerprint);
std::optional<uint64_t> sizeInRecordEntryName(std::string_view name);

std::string encodeRecordEntry(const RecordEntry& entry);
// Empty when the bytes are not a well-formed entry.
std::optional<RecordEntry> decodeRecordEntry(std::string_view bytes);

enum class RecordLookup { Found, Absent, Damaged };

// The record as it stands when read: its folder and the sizes of its
// entries. Cheap to make (one folder listing), so it is made afresh for each
// use rather than kept in step with other processes.
class EncryptionRecord {
public:
    static EncryptionRecord read();

    // False when the folder could not be made or read, or holds a name that
    // is no entry: the record is then of no help, but never in the way.
    bool intact() const { return intact_; }
    bool mayHold(uint64_t size) const { return sizes_.count(size) != 0; }
    bool empty() const { return sizes_.empty(); }

    RecordLookup find(uint64_t size, const Fingerprint& fingerprint, RecordEntry& found) const;
    [[nodiscard]] bool add(const RecordEntry& entry);
    [[nodiscard]] bool remove(uint64_t size, const Fingerprint& fingerprint);

private:
    std::optional<std::string> folder_;
    std::unordered_set<uint64_t> sizes_;
    bool intact_ = false;
};

}  // namespace vuzad
