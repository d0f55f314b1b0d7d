#include "base/digit_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vuzad {

namespace {

bool isDigitPosition(char c) { return c == '0' || c == '#'; }

struct Section {
    std::string_view integerPart;   // the mask before the point
    std::string_view fractionPart;  // the mask after the point (empty without one)
    int decimals = 0;               // digit positions after the point
    int requiredDecimals = 0;       // up to and including the last '0' after the point
};

Section parseSection(std::string_view mask) {
    Section s;
    size_t point = mask.find('.');
    s.integerPart = mask.substr(0, point);
    if (point != std::string_view::npos) s.fractionPart = mask.substr(point + 1);
    for (char c : s.fractionPart) {
        if (!isDigitPosition(c)) continue;
        ++s.decimals;
        if (c == '0') s.requiredDecimals = s.decimals;
    }
    return s;
}

// The value (not negative, finite) rounded to the section's decimals, as the
// digits before and after the point. glibc's printf rounds the exact binary
// value correctly, ties to even, which is what the masks promise.
void roundedDigits(long double value, int decimals, std::string& integerDigits, std::string& fractionDigits) {
    char small[128];
    int length = std::snprintf(small, sizeof small, "%.*Lf", decimals, value);
    std::string text;
    if (length < static_cast<int>(sizeof small)) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        // Only a huge value needs more room: a long double reaches 4933 digits.
        text.resize(static_cast<size_t>(length));
        std::snprintf(text.data(), text.size() + 1, "%.*Lf", decimals, value);
    }
    size_t point = text.find('.');
    integerDigits = text.substr(0, point);
    fractionDigits = point == std::string::npos ? std::string() : text.substr(point + 1);
}

bool allZeros(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

std::string render(const Section& section, const std::string& integerDigits, const std::string& fractionDigits) {
    // Integer part: the significant digits, widened to the first '0' of the mask.
    std::string significant =
        integerDigits.substr(std::min(integerDigits.find_first_not_of('0'), integerDigits.size()));
    int positions = 0;
    int firstZero = -1;
    for (char c : section.integerPart) {
        if (!isDigitPosition(c)) continue;
        if (c == '0' && firstZero < 0) firstZero = positions;
        ++positions;
    }
    // Every position from the first '0' rightwards is written.
    int forced = firstZero < 0 ? 0 : positions - firstZero;
    int count = std::max(static_cast<int>(significant.size()), forced);
    std::string digits = std::string(static_cast<size_t>(count) - significant.size(), '0') + significant;

    std::string out;
    if (positions == 0) out += digits;
    int index = 0;
    for (char c : section.integerPart) {
        if (!isDigitPosition(c)) {
            out += c;
            continue;
        }
        int fromRight = positions - 1 - index;
        if (index == 0 && count > positions) {
            out.append(digits, 0, static_cast<size_t>(count - positions + 1));
        } else if (fromRight < count) {
            out += digits[static_cast<size_t>(count - 1 - fromRight)];
        }
        ++index;
    }

    // Fraction: trailing zeros go, except where the mask has a '0'.
    int kept = section.decimals;
    while (kept > section.requiredDecimals && fractionDigits[static_cast<size_t>(kept) - 1] == '0') --kept;
    if (kept > 0) out += '.';
    int written = 0;
    for (char c : section.fractionPart) {
        if (!isDigitPosition(c)) {
            if (kept > 0) out += c;
            continue;
        }
        if (written < kept) out += fractionDigits[static_cast<size_t>(written)];
        ++written;
    }
    return out;
}

}  // namespace

std::string formatMask(long double value, std::string_view mask) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    size_t separator = mask.find(';');
    Section positive = parseSection(mask.substr(0, separator));
    bool hasNegative = separator != std::string_view::npos;
    Section negative = hasNegative
                           ? parseSection(mask.substr(separator + 1, mask.find(';', separator + 1) - separator - 1))
                           : positive;
    if (hasNegative && negative.integerPart.empty() && negative.fractionPart.empty()) {
        hasNegative = false;  // an empty negative section means "use the positive one"
        negative = positive;
    }

    bool isNegative = value < 0;
    const Section& section = isNegative ? negative : positive;
    std::string integerDigits, fractionDigits;
    roundedDigits(std::fabs(value), section.decimals, integerDigits, fractionDigits);

    // A small negative value keeps its negative section even when it rounds
    // to zero, so the sign of a measure such as a correlation still shows.
    // Without a negative section it takes the positive one, without a sign.
    if (isNegative && !hasNegative && allZeros(integerDigits) && allZeros(fractionDigits)) {
        roundedDigits(0.0L, positive.decimals, integerDigits, fractionDigits);
        return render(positive, integerDigits, fractionDigits);
    }
    std::string text = render(section, integerDigits, fractionDigits);
    if (isNegative && !hasNegative) text.insert(0, 1, '-');
    return text;
}

std::string trimLeadingBlanks(std::string text) {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

std::string formatCount(uint64_t n, std::string_view mask) {
    // Every 64-bit count is exact in a long double's 64-bit significand.
    std::string text = trimLeadingBlanks(formatMask(static_cast<long double>(n), mask));
    return text.empty() ? "0" : text;
}

}  // namespace vuzad
