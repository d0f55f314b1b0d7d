/*
 * Parses key text, writes key-file text and keeps the parsed positions in a list that is wiped.
 * readKeyText splits the text into decimal words and checks each against KeyMaxPosition and
 * against a KeyBits of positions already seen. It appends each position to a KeyPositions whose
 * room was reserved up front, and any refusal wipes what had been read. fill switches the
 * positions on in a KeyBits, and keyFileText sorts positions and renders them back as file text.
 */
#include "cli/key_text.h"

#include <algorithm>

#include "engine/crypto/key_bits.h"
#include "platform/secure_wipe.h"

namespace vuzad {

KeyPositions::~KeyPositions() { wipe(); }

void KeyPositions::fill(KeyBits& key) const {
    for (const int32_t p : positions_)
        if (!key.bit(p)) key.toggle(p);
}

void KeyPositions::wipe() {
    // The whole capacity is wiped, not just the current size, which covers slots left over from
    // earlier contents.
    if (positions_.capacity() != 0) secureWipe(positions_.data(), positions_.capacity() * sizeof(int32_t));
    positions_.clear();
}

namespace {

// '\n' is not a separator here, because the loop counts it to keep line numbers.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\f' || c == '\v'; }

// A word of the text shown in a message: printable ASCII as it is, anything
// else as a question mark, and cut after 20 characters.
std::string shown(std::string_view word) {
    std::string text;
    for (const char c : word.substr(0, 20)) text.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    if (word.size() > 20) text += "...";
    return text;
}

}  // namespace

std::optional<KeyTextProblem> readKeyText(std::string_view text, KeyPositions& key) {
    // Earlier contents are wiped first, so a refusal leaves nothing from either the old key or the
    // new one.
    key.wipe();
    // No key has more positions than the text has characters halved (each
    // needs a digit and a separator), so the list never moves.
    key.reserve(text.size() / 2 + 1);
    KeyBits seen;
    int line = 1;
    size_t i = 0;
    auto refuse = [&](std::string reason) {
        key.wipe();
        return KeyTextProblem{line, std::move(reason)};
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (isSeparator(c)) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != '\n' && text[end] != '#' && !isSeparator(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            int64_t value = 0;
            for (const char d : word) {
                if (d < '0' || d > '9') return refuse("\"" + shown(word) + "\" is not a position (a decimal number)");
                // The value is clamped at KeyMaxPosition+1, so a digit string of any length cannot
                // overflow, yet it is still refused below as out of range.
                value = std::min<int64_t>(value * 10 + (d - '0'), int64_t{KeyMaxPosition} + 1);
            }
            if (value > KeyMaxPosition)
                return refuse("position " + shown(word) + " is out of range (0 to " + std::to_string(KeyMaxPosition) +
                              ")");
            const auto position = static_cast<int32_t>(value);
            // seen is indexed by position, so a repeat anywhere in the text is caught in a single
            // pass.
            if (seen.bit(position)) return refuse("position " + std::to_string(position) + " is given twice");
            seen.toggle(position);
            key.add(position);
            i = end;
        }
    }
    if (key.size() == 0) {
        line = 0;
        return refuse("the key holds no position");
    }
    return std::nullopt;
}

std::string keyFileText(std::vector<int32_t> positions) {
    std::sort(positions.begin(), positions.end());
    std::string text;
    text.reserve(64 + positions.size() * 9);  // never moved, so no copy is left unwiped
    text = "# Vuzad key: " + std::to_string(positions.size()) + " positions\n";
    for (size_t k = 0; k < positions.size(); ++k) {
        text += std::to_string(positions[k]);
        // A line break follows every eighth position and the last one, so 10 positions give a line
        // of 8 and a line of 2.
        text += (k % 8 == 7 || k + 1 == positions.size()) ? "\n" : " ";
    }
    // This wipes the sorted copy that was taken by value; the caller's own vector is separate.
    secureWipe(positions.data(), positions.size() * sizeof(int32_t));
    return text;
}

}  // namespace vuzad
