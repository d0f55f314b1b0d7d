#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_result.h"

namespace vuzad {

// What a program run from a shell needs of the system: its terminal, its
// standard streams, stop requests (Ctrl-C, a termination request), the kind
// of a path without following it, and small private files.

enum class StandardStream { Input, Output, Error };

// True when the stream is a terminal (a console window on Windows).
bool isTerminal(StandardStream stream);

// The terminal's width in columns; 80 when it cannot be told.
int terminalColumns();

// Writes bytes to standard output or standard error as they are (no line
// ending is changed) and flushes them.
void writeStream(StandardStream stream, std::string_view bytes);

// Asks on the terminal and reads one line typed there, without the line's
// end. With echo false the characters typed are not shown (a secret). Empty
// when there is no terminal to ask on or the input ended. The caller wipes
// a secret once it is used.
std::optional<std::string> askTerminal(std::string_view prompt, bool echo);

// The whole content of standard input (until its end).
struct WholeRead {
    IoResult result;
    std::string bytes;
};
WholeRead readStandardInput();
// The whole content of a small file (links followed).
WholeRead readWholeFile(const std::string& path);

// Whether users other than the owner may read or write the file: a key file
// should be the owner's alone.
enum class FileAccess { OwnerOnly, OthersToo, Unknown };
FileAccess accessOf(const std::string& path);

// Creates a new file that only its owner may read and write, with the bytes
// given, flushed. Never replaces an existing file (an error then).
IoResult createPrivateFile(const std::string& path, std::string_view bytes);

// What a path is: with follow false a link at its end is a Link; with
// follow true it is what the link leads to (Missing for a broken link).
enum class PathKind { Missing, RegularFile, Folder, Link, Special, Unreadable };
PathKind pathKind(const std::string& path, bool follow = false);

// From now on Ctrl-C and termination requests (SIGINT and SIGTERM; the
// console's Ctrl-C, Ctrl-Break and close on Windows) no longer end the
// process: each is counted, for the program to stop at its next safe point.
void watchStopRequests();
// How many such requests came since watchStopRequests.
int stopRequests();

// Standard output takes bytes unchanged (Windows would otherwise turn each
// line feed into CR LF).
void useBinaryOutput();

}  // namespace vuzad
