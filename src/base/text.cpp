/*
 * Converts between UTF-8 bytes and code points, and keeps one single-byte code page that maps each
 * byte to a character and back. decodeUtf8 and appendUtf8 (through encodeUtf8) are the two
 * directions; displayName decodes a name, replaces control characters and encodes it again. The
 * active table starts as Windows-1252 and changes only through useCodePage, which copies the given
 * table and then bumps a counter. Code that built something from the table can compare
 * codePageGeneration with the value it saw to learn that it must build again.
 */
#include "base/text.h"

#include <array>
#include <atomic>

namespace vuzad {

namespace {
// Used for every undecodable byte, for control characters in names and for the five unassigned
// Windows-1252 codes.
constexpr char32_t Replacement = 0xFFFD;

// Windows-1252 codes 0x80..0x9F; 0 marks the five that have no character.
constexpr std::array<char32_t, 32> Cp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

CodePageTable buildWindows1252() {
    CodePageTable table{};
    // Bytes 0x00..0x7F and 0xA0..0xFF keep the code point of the same value; only 0x80..0x9F are
    // overwritten below. For example, 0x80 becomes U+20AC and 0x81, marked 0, becomes U+FFFD.
    for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<char32_t>(byte);
    for (int i = 0; i < 32; ++i) table[0x80 + i] = Cp1252High[i] ? Cp1252High[i] : Replacement;
    return table;
}

// The table in use: set once at start-up, read by the logic thread.
CodePageTable activeTable = buildWindows1252();
// The number of calls to useCodePage so far, starting at 0.
std::atomic<unsigned> generation{0};
}  // namespace

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        // len stays 0 for a continuation byte (10xxxxxx) or for 0xF8..0xFF in lead position, and a
        // sequence cut off by the end of the input also fails.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            // For example, C3 A9 starts with cp 0x03 and gives (0x03 << 6) | 0x29 = 0xE9.
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogates. With C0 80, cp is 0, below
        // min 0x80, so C0 becomes U+FFFD; the loop then steps one byte, and 80 alone has len 0,
        // which gives a second U+FFFD.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.push_back(cp);
            i += len;
        } else {
            out.push_back(Replacement);
            // Only the lead byte is consumed, so the bytes after it are tried again as the start
            // of new sequences.
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string displayName(std::string_view nameBytes) {
    std::string out;
    for (char32_t c : decodeUtf8(nameBytes)) {
        // Catches the C0 controls, DEL and the C1 controls; invalid bytes already arrive as
        // U+FFFD.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = Replacement;
        appendUtf8(out, c);
    }
    return out;
}

const CodePageTable& windows1252() {
    static const CodePageTable table = buildWindows1252();
    return table;
}

void useCodePage(const CodePageTable& table) {
    activeTable = table;
    // The counter moves only after the copy, with release order, paired with the acquire load in
    // codePageGeneration.
    generation.fetch_add(1, std::memory_order_release);
}

const CodePageTable& currentCodePage() { return activeTable; }

unsigned codePageGeneration() { return generation.load(std::memory_order_acquire); }

char32_t codePageChar(unsigned char byte) { return activeTable[byte]; }

int codePageByte(char32_t c) {
    // Codes below 0x80 map to themselves without reading the table; above that, the first matching
    // byte from 0x80 up wins.
    if (c < 0x80) return static_cast<int>(c);
    // Refused up front, so it never matches the slots the table marks as unassigned.
    if (c == Replacement) return -1;
    for (int byte = 0x80; byte < 256; ++byte)
        if (activeTable[byte] == c) return byte;
    return -1;
}

std::string withBlanks(std::string_view text, int n) {
    std::string out(text);
    out.append(static_cast<size_t>(n), ' ');
    return out;
}

}  // namespace vuzad
