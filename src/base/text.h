#pragma once
#include <string>
#include <string_view>

namespace vuzad {

// Decodes UTF-8 into code points; every byte that does not start a valid
// sequence becomes U+FFFD, so any byte string can be shown.
std::u32string decodeUtf8(std::string_view bytes);
std::string encodeUtf8(std::u32string_view text);
// Appends one code point in UTF-8. A lone surrogate (U+D800..U+DFFF) is
// written as its three bytes all the same (as WTF-8 does), so that a Windows
// name holding one survives the trip to bytes and back.
void appendUtf8(std::string& out, char32_t c);

// A file name as the user sees it: invalid UTF-8 and control characters
// (a newline in a name, say) become U+FFFD. The bytes themselves are kept
// elsewhere for every system call.
std::string displayName(std::string_view nameBytes);

// The single-byte code page used to show bytes as characters (Windows-1252,
// with the five unassigned codes shown as their Latin-1 controls' U+FFFD).
char32_t codePageChar(unsigned char byte);
// The reverse, for typed characters: a code point to its byte, or -1.
int codePageByte(char32_t c);

// A text followed by n blanks, the way the status lines paint over longer text.
std::string withBlanks(std::string_view text, int n);

}  // namespace vuzad
