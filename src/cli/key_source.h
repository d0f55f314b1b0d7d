#pragma once
#include <string>

#include "cli/key_text.h"

namespace CLI {
class App;
}

namespace vuzad {

class Reporter;

// Where a command takes its key from. Never the command line itself, which
// every user of the machine can read in the process list: a key file
// (--key-file FILE), standard input (--key-file -), or else a question on
// the terminal whose answer is not shown.
struct KeySource {
    std::string keyFile;  // empty: ask on the terminal

    void define(CLI::App& command);
};

// Reads the key. A key file that others may read is used, with a warning.
// When the key is typed and confirm is true (a key that encrypts), it is
// asked twice and must be the same. Empty problem: the key is in positions.
std::string obtainKey(const KeySource& source, bool confirm, KeyPositions& positions, Reporter& out);

}  // namespace vuzad
