#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cli/json.h"

namespace vuzad {

// What the command line says about each file, as a line of text or, with
// --json, as one JSON object per line on standard output; warnings and the
// summary go to standard error. A progress bar (name, percent, speed, time
// left) is drawn on standard error only when it is a terminal.
class Reporter {
public:
    explicit Reporter(bool json);

    bool json() const { return json_; }

    // One file's result: its path as the user named it, a one-word state
    // ("encrypted", "refused", ...) and the sentence that says it; fields
    // adds to the JSON object (path, state and message come first).
    void file(std::string_view path, std::string_view state, std::string_view message, const JsonObject& fields = {});
    // Text for standard output as it is (a command's own output).
    void text(std::string_view text);
    // A warning or a note, on standard error.
    void note(std::string_view text);
    // The summary line: standard output in text mode, standard error with --json.
    void summary(std::string_view text);

    // The progress of one file's work.
    void startProgress(std::string_view path, uint64_t total);
    void progress(uint64_t done);
    void endProgress();

private:
    void clearBar();

    bool json_;
    bool bar_;
    bool barShown_ = false;
    std::string barName_;
    uint64_t total_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point drawn_;
};

// The summary of a command over files: "5 files: 3 encrypted, 2 skipped".
std::string countsLine(size_t files, const std::map<std::string, int>& counts);

// A size as people read it: "512 bytes", "3.2 MiB".
std::string sizeText(uint64_t bytes);

}  // namespace vuzad
