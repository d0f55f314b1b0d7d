/*
 * Builds the single-line JSON text used for --json output. jsonString escapes a byte string: valid
 * UTF-8 sequences pass through unchanged, and each byte that does not start one becomes U+FFFD.
 * JsonObject appends comma-separated name:value pairs to fields_ in call order, and text() wraps
 * them in braces. Arrays hold either numbers or the complete text of other objects.
 */
#include "cli/json.h"

#include <cmath>
#include <cstdio>

namespace vuzad {

namespace {

// The length of the valid UTF-8 sequence at the start of s, or 0.
size_t utf8Length(std::string_view s) {
    // s is never empty here, because jsonString calls this only while bytes is not empty.
    const auto b = static_cast<unsigned char>(s[0]);
    size_t n;
    uint32_t code;
    if (b < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would
    // exceed U+10FFFF, so all of these fall to the else and give 0. For example, 0xE2 gives n = 3
    // with code starting at 0x02.
    if (b >= 0xC2 && b <= 0xDF) n = 2, code = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, code = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, code = b & 0x07;
    else return 0;
    // A sequence cut short by the end of the string counts as invalid.
    if (s.size() < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // Three- and four-byte forms that encode a smaller code point are refused, as are UTF-16
    // surrogates. For example, E0 80 80 decodes to 0, which is below 0x800.
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : n;
}

}  // namespace

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    while (!bytes.empty()) {
        const char c = bytes[0];
        const size_t n = utf8Length(bytes);
        // Only the first byte is replaced, and scanning resumes at the next one, so a valid
        // sequence right after a bad byte is still kept.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
            continue;
        }
        if (n == 1) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
            }
        } else {
            // JSON allows raw UTF-8 inside strings, so a valid multibyte sequence is copied
            // unchanged.
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out + "\"";
}

void JsonObject::key(std::string_view name) {
    // Every field after the first is preceded by a comma.
    if (!fields_.empty()) fields_ += ",";
    fields_ += jsonString(name) + ":";
}

JsonObject& JsonObject::add(std::string_view name, std::string_view text) {
    key(name);
    fields_ += jsonString(text);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, int64_t number) {
    key(name);
    fields_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, uint64_t number) {
    key(name);
    fields_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, bool value) {
    key(name);
    fields_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::addReal(std::string_view name, long double value) {
    key(name);
    // JSON has no NaN or infinity, so such values are written as null.
    if (!std::isfinite(value)) {
        fields_ += "null";
        return *this;
    }
    char text[40];
    // %Lg drops trailing zeros and switches to exponent form for very large or very small values.
    std::snprintf(text, sizeof text, "%.17Lg", value);
    fields_ += text;
    return *this;
}

JsonObject& JsonObject::addNumbers(std::string_view name, const std::vector<int64_t>& numbers) {
    key(name);
    fields_ += "[";
    for (size_t k = 0; k < numbers.size(); ++k) fields_ += (k ? "," : "") + std::to_string(numbers[k]);
    fields_ += "]";
    return *this;
}

JsonObject& JsonObject::addObjects(std::string_view name, const std::vector<JsonObject>& objects) {
    key(name);
    fields_ += "[";
    // Each object's text is already a complete {...}, so it is inserted as it is.
    for (size_t k = 0; k < objects.size(); ++k) fields_ += (k ? "," : "") + objects[k].text();
    fields_ += "]";
    return *this;
}

}  // namespace vuzad
