/*
 * Reads a file's creation time as a UTC date and tests it for the encryption marker.
 */
#include "engine/crypto/marker.h"

#include "base/file_time.h"

namespace vuzad {

bool hasEncryptionMarker(int64_t creationTime) {
    if (creationTime < 0) return false;
    const CivilDate date = utcDateOfFileTime(creationTime);
    return date.year < 1900 && date.month == 1 && date.day == 1;
}

}  // namespace vuzad
