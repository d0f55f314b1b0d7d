/*
 * Reads the key a command will use into KeyPositions, from a file, standard input or the terminal.
 * Every buffer that held the key's text is a WipedText, so it is wiped when the function leaves on
 * any path. The parsed positions are wiped on any refusal that follows parsing. obtainKey chooses
 * the source from keyFile. typedKey asks on the terminal and, when confirming, asks a second time
 * and compares the two answers.
 */
#include "cli/key_source.h"

#include <CLI/CLI.hpp>

#include "base/text.h"
#include "cli/reporter.h"
#include "platform/console.h"
#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// Wipes a text that held a key, whatever path leaves the function.
struct WipedText {
    std::string bytes;
    // Only the current size is wiped, which covers all of the text that was swapped in.
    ~WipedText() { secureWipe(bytes.data(), bytes.size()); }
};

// A line number of 0 stands for the text as a whole, such as a key with no positions, and then no
// line is named.
std::string problemText(const std::string& where, const KeyTextProblem& problem) {
    return problem.line > 0
               ? "the key in " + where + " is refused: line " + std::to_string(problem.line) + ": " + problem.reason
               : "the key in " + where + " is refused: " + problem.reason;
}

std::string typedKey(bool confirm, KeyPositions& positions) {
    WipedText first;
    auto answer = askTerminal("Key (positions separated by blanks or commas): ", false);
    // The stop count is checked before the answer, so a Ctrl-C at the prompt is reported as a stop
    // even when no answer came back.
    if (stopRequests() > 0) return "stopped: nothing was done";
    if (!answer) return "no key: give --key-file FILE, --key-file - for standard input, or run on a terminal";
    // The answer is swapped rather than copied, so the buffer holding it is the one WipedText
    // wipes.
    first.bytes.swap(*answer);
    if (auto problem = readKeyText(first.bytes, positions)) return problemText("what was typed", *problem);
    if (!confirm) return {};
    WipedText second;
    answer = askTerminal("The same key again: ", false);
    if (stopRequests() > 0) {
        positions.wipe();
        return "stopped: nothing was done";
    }
    if (!answer) return "the key was not confirmed";
    second.bytes.swap(*answer);
    KeyPositions again;
    // Vector equality also compares order, so the same positions typed in a different order count
    // as a different key.
    if (readKeyText(second.bytes, again) || again.list() != positions.list()) {
        positions.wipe();
        return "the two keys typed differ: nothing was done";
    }
    return {};
}

}  // namespace

void KeySource::define(CLI::App& command) {
    command.add_option("-k,--key-file", keyFile,
                       "The key: a file of decimal positions (0 to 4063231) separated by blanks, commas or new "
                       "lines, # starts a comment; - reads it from standard input. Without it the key is asked "
                       "on the terminal, not shown as it is typed.");
}

std::string obtainKey(const KeySource& source, bool confirm, KeyPositions& positions, Reporter& out) {
    if (source.keyFile.empty()) return typedKey(confirm, positions);
    const bool standardInput = source.keyFile == "-";
    const std::string where = standardInput ? std::string("standard input") : displayName(source.keyFile);
    WipedText text;
    // The bytes are swapped into the wiped text before the result is checked, so even a partial
    // read is wiped.
    WholeRead read = standardInput ? readStandardInput() : readWholeFile(source.keyFile);
    text.bytes.swap(read.bytes);
    if (!read.result) return "the key file " + where + " cannot be read: " + errorText(read.result.error);
    // Loose permissions only bring a warning and the key is still used; standard input is never
    // checked.
    if (!standardInput && accessOf(source.keyFile) == FileAccess::OthersToo)
        out.note("warning: other users may read or change the key file " + where + " (chmod 600 makes it yours alone)");
    if (auto problem = readKeyText(text.bytes, positions)) return problemText(where, *problem);
    return {};
}

}  // namespace vuzad
