#pragma once
#include <string>
#include <string_view>

namespace vuzad {

// Windows names files in UTF-16 that need not be valid: a name may hold a
// surrogate without its partner. Inside the program names are byte strings,
// so they are carried in WTF-8, the superset of UTF-8 that also encodes a
// lone surrogate as a three-byte sequence. Every UTF-16 name then survives
// the trip to bytes and back unchanged, and a name that is valid UTF-16 is
// plain UTF-8 (shown and compared as any other text).
std::string utf8FromUtf16(std::u16string_view wide);

// The reverse. Bytes that are not WTF-8 (a stray continuation byte, an
// overlong form, a paired surrogate written as two sequences) cannot have
// come from a Windows name; each such byte becomes U+FFFD so that the
// result never names a different existing file by accident.
std::u16string utf16FromUtf8(std::string_view bytes);

}  // namespace vuzad
