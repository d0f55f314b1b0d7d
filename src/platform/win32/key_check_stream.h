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

// These are the counterparts of the extended attributes on Linux; the
// Windows tests link a double of them (test_carrier.cpp) in place of
// key_check_stream.cpp.

// Whether the volume of the open file keeps named streams at all. Where it
// does not (FAT, exFAT, Wine's view of a Linux folder), a name with a colon
// is not a stream, so the calls below never make one there.
bool volumeKeepsStreams(HANDLE file);

// One of the program's named streams (name: ":vuzad.run"): its bytes, empty
// when the file has none or it cannot be read. A stream written with flush
// is on the disk when the call returns; removing is true when the file has
// none afterwards.
std::optional<std::string> readStream(HANDLE file, const wchar_t* name);
bool writeStream(HANDLE file, const wchar_t* name, std::string_view bytes, bool flush);
bool removeStream(HANDLE file, const wchar_t* name);
// A stream of the file at a path, for the folder scan (the caller knows
// that the volume keeps streams); a stream longer than any of the program's
// reads as its first bytes and one more.
std::optional<std::string> readStreamAt(const std::wstring& filePath, const wchar_t* name);

// The key check's stream. Storing it does not flush: the marker's write
// right after it flushes the file.
inline std::optional<std::string> readKeyCheckStream(HANDLE file) { return readStream(file, KeyCheckStream); }
inline bool writeKeyCheckStream(HANDLE file, std::string_view bytes) {
    return writeStream(file, KeyCheckStream, bytes, false);
}
inline bool removeKeyCheckStream(HANDLE file) { return removeStream(file, KeyCheckStream); }

}  // namespace vuzad::win32
