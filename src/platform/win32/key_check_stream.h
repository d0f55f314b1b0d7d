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

// The mark of a run in progress (see engine/run_mark.h), in a stream of
// its own: it travels with the file as the check does.
inline constexpr const wchar_t* RunMarkStream = L":vuzad.run";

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

// The same for any of the program's named streams (name: ":vuzad.run"). A
// stream written with flush is on the disk when the call returns.
std::optional<std::string> readStream(HANDLE file, const wchar_t* name);
bool writeStream(HANDLE file, const wchar_t* name, std::string_view bytes, bool flush);
bool removeStream(HANDLE file, const wchar_t* name);
// A stream of the file at a path, for the folder scan (the caller knows
// that the volume keeps streams); a stream longer than any of the program's
// reads as its first bytes and one more.
std::optional<std::string> readStreamAt(const std::wstring& filePath, const wchar_t* name);

}  // namespace vuzad::win32
