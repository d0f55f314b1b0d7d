#include "platform/win32/code_page.h"

#include <windows.h>

namespace vuzad {

std::optional<CodePageTable> codePageTable(unsigned codePage) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize != 1) return std::nullopt;
    CodePageTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[2] = {};
        // MB_ERR_INVALID_CHARS: a byte the page leaves out fails instead of
        // becoming the page's default character.
        const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        char32_t c = n == 1 ? static_cast<char32_t>(out[0]) : 0xFFFD;
        if (byte >= 0x80 && ((c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF))) c = 0xFFFD;
        table[byte] = c;
    }
    // The ASCII half is the same in every single-byte ANSI page; a page
    // that differs there (an EBCDIC one) would show the wrong text everywhere.
    for (int byte = 0; byte < 0x80; ++byte)
        if (table[byte] != static_cast<char32_t>(byte)) return std::nullopt;
    return table;
}

std::optional<CodePageTable> activeCodePageTable() { return codePageTable(GetACP()); }

}  // namespace vuzad
