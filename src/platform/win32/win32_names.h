#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/utf16_names.h"

namespace vuzad::win32 {

// The program's byte-string names at the Windows edge: UTF-16 for every
// "W" call, and back.
inline std::wstring wide(std::string_view bytes) {
    const std::u16string text = utf16FromUtf8(bytes);
    return std::wstring(text.begin(), text.end());
}

inline std::string narrow(std::wstring_view text) {
    return utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

inline int64_t ticksOf(const FILETIME& t) {
    return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

inline FILETIME fileTimeOf(int64_t ticks) {
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
    t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return t;
}

}  // namespace vuzad::win32
