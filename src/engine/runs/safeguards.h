#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/crypto/key_check.h"
#include "engine/file_list.h"
#include "engine/runs/encryption_record.h"

namespace vuzad {

class DataFile;

// What keeps a wrong key or a lost marker from losing a file: the key check
// beside the marker, and the program's record of what it encrypted. Each
// failure of the record is tolerated (the program then works without it) and
// said once per session on the status lines.

inline constexpr const char* RecordUnreadableText = "The record of encrypted files could not be read";
inline constexpr const char* RecordUnwritableText = "The record of encrypted files could not be updated";
inline constexpr const char* WrongKeyText = "Wrong key: nothing was changed";
inline constexpr const char* KeyCheckImpossibleText = "Not enough memory to check the key: nothing was changed";

// The record problem of this session, said once: the first one noted is
// handed out once, and later ones are not repeated.
class RecordNotice {
public:
    void note(const char* text) {
        if (given_) return;
        given_ = true;
        text_ = text;
    }
    std::optional<std::string> take() {
        if (text_.empty()) return std::nullopt;
        return std::exchange(text_, std::string());
    }

private:
    std::string text_;  // waiting to be shown on a status line
    bool given_ = false;
};

// The folder scan's part: files without a marker that the record knows are
// marked as encrypted with the recorded marker, and counted. Only files
// whose size is that of an entry are read, and only their ends.
void markRecordedEntries(FileList& files, int64_t& encryptedCount, RecordNotice& notice);

// The record's entry for an open file, if it holds one.
std::optional<RecordEntry> recordedEntryOf(RecordNotice& notice, DataFile& file);

// The creation time the marker of a recorded file had.
int64_t recordedMarkerTime(const RecordEntry& entry);

// A recorded file that lost its marker gets it back, with its key check,
// before a byte of it changes, so that a run cut short leaves it marked.
bool restoreRecordedMarker(DataFile& file, const RecordEntry& recorded);

// Just before the new marker is written (which flushes both): an encryption
// leaves its check beside it, a decryption removes the old one. A check that
// cannot be stored must not leave an earlier file's check in its place.
void placeKeyCheck(DataFile& file, const std::optional<KeyCheck>& check);

// After the marker was written: an encryption enters the file in the record,
// a decryption takes its entry out.
void updateRecord(RecordNotice& notice, DataFile& file, bool encrypting, uint16_t year, uint16_t month,
                  const std::optional<KeyCheck>& check, const std::optional<RecordEntry>& recorded);

}  // namespace vuzad
