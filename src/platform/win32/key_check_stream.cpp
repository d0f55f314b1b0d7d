/*
 * Reads, writes and removes small named streams beside an open file: each stream's path is the
 * file's current full path, taken from its handle, with the stream's colon name appended. The
 * handle-based calls first check that the volume keeps named streams, then open the stream by that
 * path. readStreamAt skips both steps and appends the name to a path it is given. Reads take one
 * byte more than MaxStreamBytes so that an oversized stream shows itself by its length.
 */
#include "platform/win32/key_check_stream.h"

#include <vector>

namespace vuzad::win32 {

namespace {

// Far more than a check needs; a larger stream is not one of ours.
constexpr DWORD MaxStreamBytes = 256;

// The stream's path, from the open file's own full path (the name the file
// was opened by may have been renamed since); empty when it cannot be told.
std::wstring streamPathOf(HANDLE file, const wchar_t* stream) {
    // With no buffer, the call answers the size needed, terminator included.
    DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    std::vector<wchar_t> path(length + 1);
    length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success the count excludes the terminator; a count as large as the buffer means the path
    // grew between the two calls, so the answer is dropped.
    if (length == 0 || length >= path.size()) return {};
    // For example, a path ending in "a.bin" with ":vuzad.run" becomes "a.bin:vuzad.run".
    return std::wstring(path.data(), length) + stream;
}

}  // namespace

bool volumeKeepsStreams(HANDLE file) {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_NAMED_STREAMS) != 0;
}

std::optional<std::string> readStream(HANDLE file, const wchar_t* name) {
    if (!volumeKeepsStreams(file)) return std::nullopt;
    const std::wstring path = streamPathOf(file, name);
    if (path.empty()) return std::nullopt;
    HANDLE stream = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) return std::nullopt;
    // The one spare byte shows an oversized stream: for a 300-byte stream, got is 257, which
    // exceeds 256, and the read is refused.
    char bytes[MaxStreamBytes + 1];
    DWORD got = 0;
    const bool read = ReadFile(stream, bytes, sizeof bytes, &got, nullptr) != 0;
    CloseHandle(stream);
    if (!read || got > MaxStreamBytes) return std::nullopt;
    return std::string(bytes, got);
}

bool writeStream(HANDLE file, const wchar_t* name, std::string_view bytes, bool flush) {
    if (bytes.size() > MaxStreamBytes || !volumeKeepsStreams(file)) return false;
    const std::wstring path = streamPathOf(file, name);
    if (path.empty()) return false;
    // CREATE_ALWAYS truncates an existing stream, so the old bytes never linger past the new ones;
    // nothing is shared while it is written.
    HANDLE stream = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    // A short write counts as failure, and the flush is only attempted when asked for.
    const bool written = WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) != 0 &&
                         put == bytes.size() && (!flush || FlushFileBuffers(stream) != 0);
    // A failed close also fails the write.
    const bool closed = CloseHandle(stream) != 0;
    return written && closed;
}

bool removeStream(HANDLE file, const wchar_t* name) {
    // No streams on the volume: there can be no stream to remove.
    if (!volumeKeepsStreams(file)) return true;
    const std::wstring path = streamPathOf(file, name);
    if (path.empty()) return false;
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    // A stream that is not there counts as removed, so removing twice is still true.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<std::string> readStreamAt(const std::wstring& filePath, const wchar_t* name) {
    HANDLE stream = CreateFileW((filePath + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) return std::nullopt;
    char bytes[MaxStreamBytes + 1];
    DWORD got = 0;
    const bool read = ReadFile(stream, bytes, sizeof bytes, &got, nullptr) != 0;
    CloseHandle(stream);
    // Unlike readStream, an oversized stream is not refused here: a 300-byte stream comes back as
    // its first 257 bytes.
    if (!read) return std::nullopt;
    return std::string(bytes, got);
}

}  // namespace vuzad::win32
