/*
 * Converts between UTF-16 and WTF-8 so that lone surrogates survive both ways. utf8FromUtf16 joins
 * only proper surrogate pairs and passes every other unit to appendUtf8 as a code point;
 * utf16FromUtf8 decodes by lead byte and checks each sequence before appendUtf16 writes it.
 */
#include "platform/utf16_names.h"

#include "base/text.h"

namespace vuzad {

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// From 0x10000 a pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D
// and 0xDC00 + 0x200 = 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

std::string utf8FromUtf16(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // Only a high surrogate directly followed by a low one is joined: 0xD83D 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (isHighSurrogate(c) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    bool afterHighSurrogate = false;  // the last character was a lone high surrogate
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        // Leads 0x80–0xC1 and 0xF5 and up keep length 0 and are invalid: stray continuation bytes,
        // or starts of overlong or too-large forms.
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            c = lead & 0x07;
            smallest = 0x10000;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800) and values past U+10FFFF (F4
        // 90 80 80); surrogates pass.
        valid = valid && c >= smallest && c <= 0x10FFFF;
        // A low surrogate right after a lone high one would pair up in
        // UTF-16 and name another character; WTF-8 never writes that.
        if (valid && isLowSurrogate(c) && afterHighSurrogate) valid = false;
        // Only the lead byte is replaced and skipped, so C3 41 gives U+FFFD then 'A'.
        if (!valid) {
            out.push_back(Replacement);
            afterHighSurrogate = false;
            ++i;
            continue;
        }
        appendUtf16(out, c);
        afterHighSurrogate = isHighSurrogate(c);
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace vuzad
