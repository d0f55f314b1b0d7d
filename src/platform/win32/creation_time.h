#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace vuzad::win32 {

// On Windows the encryption marker is the file's own creation time, which
// NTFS keeps in the same unit as the program's file times. These play the
// part that the extended attributes play on Linux. (The Windows tests link
// a double of them, test_carrier.cpp, in place of creation_time.cpp.)

std::optional<int64_t> readCreationTime(HANDLE file);

// Stores the creation time and reads it back: SetFileTime reports success
// on file systems that drop the creation time (Wine on Linux file systems
// does exactly that), so only the read-back tells. File time 0 and times
// before it cannot be stored: SetFileTime takes 0 as "leave unchanged".
bool writeCreationTime(HANDLE file, int64_t fileTime);

// Whether writeCreationTime can succeed on this file, told before a byte of
// it is changed: a neighbouring time is stored and read back, then the old
// one is put back. False when either step fails.
bool canStoreCreationTime(HANDLE file);

// The creation time of a file as a folder's listing shows it, from the time
// the listing gave (listed) and the file's identity there; the same time,
// read the way readCreationTime reads it.
int64_t listedCreationTime(const FileIdentity& file, int64_t listed);

}  // namespace vuzad::win32
