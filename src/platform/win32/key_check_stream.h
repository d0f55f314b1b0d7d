#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vuzad::win32 {

// On Windows the key check travels beside the marker in an NTFS alternate
// data stream of the encrypted file, "name:vuzad.keycheck": the counterpart
// of the extended attribute on Linux, kept by copies between NTFS volumes
// and gone with the file. A stream has its own share mode, so it can be
// read and written while the file itself is held with nothing shared.
inline constexpr const wchar_t* KeyCheckStream = L":vuzad.keycheck";

// Whether the volume of the open file keeps named streams at all. Where it
// does not (FAT, exFAT, Wine's view of a Linux folder), a name with a colon
// is not a stream, so the calls below never make one there.
bool volumeKeepsStreams(HANDLE file);

// The stream's bytes; empty when the file has none or it cannot be read.
std::optional<std::string> readKeyCheckStream(HANDLE file);

// Stores the stream (replacing any earlier one). Does not flush: the
// marker's write right after it flushes the file.
bool writeKeyCheckStream(HANDLE file, std::string_view bytes);

// Removes the stream; true when the file has none afterwards.
bool removeKeyCheckStream(HANDLE file);

}  // namespace vuzad::win32
