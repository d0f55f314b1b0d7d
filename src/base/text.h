#pragma once
#include <array>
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

// A single-byte code page: the character of each byte, U+FFFD where the
// page has none.
using CodePageTable = std::array<char32_t, 256>;
// Windows-1252, the code page used where the system names no single-byte
// one (Linux, and Windows set to UTF-8 or to a multi-byte page); its five
// unassigned codes are U+FFFD.
const CodePageTable& windows1252();
// Makes a table the code page that shows bytes as characters, names byte
// values and converts typed characters to bytes. Start-up sets it once,
// before anything is drawn; until then, and unless set, it is Windows-1252.
void useCodePage(const CodePageTable& table);
const CodePageTable& currentCodePage();
// Counts the changes of code page, so that tables built from it know when
// to build again.
unsigned codePageGeneration();

// The character a byte shows in the current code page.
char32_t codePageChar(unsigned char byte);
// The reverse, for typed characters: a code point to its byte, or -1.
int codePageByte(char32_t c);

// A text followed by n blanks, the way the status lines paint over longer text.
std::string withBlanks(std::string_view text, int n);

}  // namespace vuzad
