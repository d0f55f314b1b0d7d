#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vuzad {

class KeyBits;

// A key as the command line reads it: the switched-on positions, in the
// order given. Wiped when it goes; neither copied nor moved, so there is
// only ever one copy to wipe.
class KeyPositions {
public:
    KeyPositions() = default;
    ~KeyPositions();
    KeyPositions(const KeyPositions&) = delete;
    KeyPositions& operator=(const KeyPositions&) = delete;

    // Room for this many positions at once, so that adding them never moves
    // the list (which would leave a copy behind, unwiped).
    void reserve(size_t count) { positions_.reserve(count); }
    void add(int32_t position) { positions_.push_back(position); }
    size_t size() const { return positions_.size(); }
    const std::vector<int32_t>& list() const { return positions_; }
    // Switches the positions on in a cleared key.
    void fill(KeyBits& key) const;
    void wipe();

private:
    std::vector<int32_t> positions_;
};

// Why a key's text was refused: the line (from 1; 0 for the text as a
// whole) and the reason.
struct KeyTextProblem {
    int line = 0;
    std::string reason;
};

// Reads a key's text: decimal positions from 0 to 4063231, separated by
// blanks, commas or line ends; a '#' starts a comment to the end of its
// line. Refused, with the line and the reason: anything that is not such a
// position, a position given twice, and a text with no position at all.
// The text itself is left to the caller to wipe.
std::optional<KeyTextProblem> readKeyText(std::string_view text, KeyPositions& key);

// The text of a key file for these positions: a comment line, then the
// positions in increasing order, eight to a line.
std::string keyFileText(std::vector<int32_t> positions);

}  // namespace vuzad
