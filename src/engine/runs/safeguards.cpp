/*
 * Looks files up in the record of encrypted files and keeps that record, the marker and the key
 * check in step around a run. A lookup matches by size first, then by fingerprint, and accepts an
 * entry only when its recorded year and month make a marker. The folder scan marks the files it
 * finds this way. A run restores a lost marker, places or removes the key check, and then adds or
 * removes the record entry. Record failures are noted on the RecordNotice and the work goes on.
 */
#include "engine/runs/safeguards.h"

#include <utility>

#include "base/file_time.h"
#include "engine/crypto/marker.h"
#include "platform/files.h"

namespace vuzad {

namespace {

// A recorded entry stands for an encrypted file only if its year and month
// make a marker.
bool makesMarker(const RecordEntry& entry) { return hasEncryptionMarker(recordedMarkerTime(entry)); }

// No notice is given when the size cannot match, no fingerprint can be taken, or the entry is
// absent. A damaged lookup, or a found entry whose date makes no marker, notes the record as
// unreadable.
std::optional<RecordEntry> lookUp(RecordNotice& notice, const EncryptionRecord& record, DataFile& file) {
    if (!record.mayHold(file.size())) return std::nullopt;
    const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
    if (!fingerprint) return std::nullopt;
    RecordEntry found;
    switch (record.find(file.size(), *fingerprint, found)) {
    case RecordLookup::Absent: return std::nullopt;
    case RecordLookup::Damaged: break;
    case RecordLookup::Found:
        if (makesMarker(found)) return found;
        break;
    }
    notice.note(RecordUnreadableText);
    return std::nullopt;
}

EncryptionRecord readRecord(RecordNotice& notice) {
    EncryptionRecord record = EncryptionRecord::read();
    if (!record.intact()) notice.note(RecordUnreadableText);
    return record;
}

}  // namespace

void markRecordedEntries(FileList& files, int64_t& encryptedCount, RecordNotice& notice) {
    const EncryptionRecord record = readRecord(notice);
    // An empty record can mark nothing, so no file is opened.
    if (record.empty()) return;
    for (ListEntry& entry : files.entries) {
        if (entry.isFolder || entry.encrypted || !record.mayHold(entry.size)) continue;
        DataFile file = DataFile::openForReading(entry.name);
        // A size different from the listed one means the file changed since it was listed, so it
        // is skipped.
        if (!file.isOpen() || file.size() != entry.size) continue;
        if (auto found = lookUp(notice, record, file)) {
            // Year Y and month M give midnight UTC on the first of M, which the list then reads as
            // the marker.
            entry.creationTime = recordedMarkerTime(*found);
            entry.encrypted = true;
            ++encryptedCount;
        }
    }
}

std::optional<RecordEntry> recordedEntryOf(RecordNotice& notice, DataFile& file) {
    return lookUp(notice, readRecord(notice), file);
}

int64_t recordedMarkerTime(const RecordEntry& entry) { return fileTimeOfUtcMidnight(entry.year, entry.month, 1); }

bool restoreRecordedMarker(DataFile& file, const RecordEntry& recorded) {
    // The key check is written only when it decodes; the result is that of the creation-time write
    // alone.
    if (decodeKeyCheck(recorded.keyCheck)) file.writeKeyCheck(recorded.keyCheck);
    return file.writeCreationTime(recordedMarkerTime(recorded));
}

void placeKeyCheck(DataFile& file, const std::optional<KeyCheck>& check) {
    // With no check, or a failed write, the old check is removed.
    if (check && file.writeKeyCheck(encodeKeyCheck(*check))) return;
    file.removeKeyCheck();
}

void updateRecord(RecordNotice& notice, DataFile& file, bool encrypting, uint16_t year, uint16_t month,
                  const std::optional<KeyCheck>& check, const std::optional<RecordEntry>& recorded) {
    if (!encrypting) {
        // Decrypting a file the record never held leaves the record untouched.
        if (!recorded) return;
        EncryptionRecord record = readRecord(notice);
        if (!record.remove(recorded->size, recorded->fingerprint)) notice.note(RecordUnwritableText);
        return;
    }
    EncryptionRecord record = readRecord(notice);
    const std::optional<Fingerprint> fingerprint = fingerprintOf(file);
    RecordEntry entry{file.size(), fingerprint.value_or(Fingerprint{}), year, month,
                      check ? encodeKeyCheck(*check) : std::string()};
    // Without a fingerprint the entry is not added, and the failure is noted.
    if (!fingerprint || !record.add(entry)) notice.note(RecordUnwritableText);
}

}  // namespace vuzad
