#pragma once
#include <cstdint>

namespace vuzad {

// The only mark of an encrypted file: its creation time falls on 1 January of
// a year before 1900, read in UTC. The time of day is not looked at, so the
// rule is the same in every time zone.
//
// Negative file times (before 1601) never carry the marker: no file system
// the program writes to can hold them as a creation time, and the cipher's
// marker year is never below 1601.
bool hasEncryptionMarker(int64_t creationTime);

}  // namespace vuzad
