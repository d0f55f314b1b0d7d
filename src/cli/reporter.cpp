/*
 * Writes everything commands report. File lines go to standard output, either as plain text or as
 * JSON objects under --json. Notes go to standard error with the program's name in front. The
 * summary moves to standard error under --json, so standard output holds only JSON lines. When
 * standard error is a terminal, a progress bar is redrawn in place on it, and every other write
 * clears the bar first. startProgress sets the bar's name and total, progress draws it, and
 * endProgress clears it.
 */
#include "cli/reporter.h"

#include <cstdio>

#include "base/text.h"
#include "platform/console.h"

namespace vuzad {

namespace {

std::string minutesAndSeconds(double seconds) {
    // Seconds are rounded to the nearest whole second, so 125.6 gives 126 and prints as "2:06".
    const auto whole = static_cast<int64_t>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

}  // namespace

std::string countsLine(size_t files, const std::map<std::string, int>& counts) {
    std::string line;
    // The map keeps its states in alphabetical order; with no counts, the line is only "N files".
    for (const auto& [state, count] : counts) line += (line.empty() ? "" : ", ") + std::to_string(count) + " " + state;
    return std::to_string(files) + (files == 1 ? " file" : " files") + (line.empty() ? "" : ": " + line);
}

std::string sizeText(uint64_t bytes) {
    // For example, 1536 bytes give 1.5 KiB; the unit stops rising at PiB.
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 4) value /= 1024, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// The bar is drawn only when standard error is a terminal.
Reporter::Reporter(bool json) : json_(json), bar_(isTerminal(StandardStream::Error)) {}

void Reporter::file(std::string_view path, std::string_view state, std::string_view message, const JsonObject& fields) {
    clearBar();
    if (json_) {
        JsonObject object;
        object.add("path", path).add("state", state).add("message", message);
        std::string line = object.text();
        const std::string more = fields.text();
        // The closing brace of the first object and the opening brace of the extra fields are
        // dropped. For example, {"path":"a"} and {"bytes":5} become {"path":"a","bytes":5}. "{}"
        // has size 2, which means there are no extra fields.
        if (more.size() > 2) line = line.substr(0, line.size() - 1) + "," + more.substr(1);
        writeStream(StandardStream::Output, line + "\n");
        return;
    }
    // Plain output shows the name and the message only; the state word appears only in JSON.
    writeStream(StandardStream::Output, displayName(path) + ": " + std::string(message) + "\n");
}

void Reporter::text(std::string_view text) {
    clearBar();
    writeStream(StandardStream::Output, text);
}

void Reporter::note(std::string_view text) {
    clearBar();
    writeStream(StandardStream::Error, "vuzad-cli: " + std::string(text) + "\n");
}

void Reporter::summary(std::string_view text) {
    clearBar();
    writeStream(json_ ? StandardStream::Error : StandardStream::Output, std::string(text) + "\n");
}

void Reporter::startProgress(std::string_view path, uint64_t total) {
    barName_ = displayName(path);
    total_ = total;
    started_ = std::chrono::steady_clock::now();
    drawn_ = {};
}

void Reporter::progress(uint64_t done) {
    // Nothing is drawn without a terminal or when the total is zero.
    if (!bar_ || total_ == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is enough for the eye, and costs the run nothing.
    if (barShown_ && now - drawn_ < std::chrono::milliseconds(200)) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double share = static_cast<double>(done) / static_cast<double>(total_);
    // The percentage is truncated toward zero, so 999 of 1000 bytes shows 99%.
    std::string tail = "  " + std::to_string(static_cast<int>(share * 100)) + "%";
    // Speed and time left appear only once more than half a second has passed and some bytes are
    // done, which keeps the speed above zero. For example, 50 MiB in 10 s is 5.0 MiB/s, and 100
    // MiB left then reads "0:20 left".
    if (seconds > 0.5 && done > 0) {
        const double speed = static_cast<double>(done) / seconds;
        tail += "  " + sizeText(static_cast<uint64_t>(speed)) + "/s  " +
                minutesAndSeconds(static_cast<double>(total_ - done) / speed) + " left";
    }
    // The line is kept one column narrower than the terminal's width.
    const int columns = terminalColumns() - 1;
    std::string name = barName_;
    const int room = columns - static_cast<int>(tail.size());
    // With fewer than 4 columns of room the name is dropped. Otherwise a name that is too long
    // keeps its end behind "...", so a room of 10 keeps the last 7 characters.
    if (room < 4) name.clear();
    else if (static_cast<int>(name.size()) > room)
        name = "..." + name.substr(name.size() - static_cast<size_t>(room - 3));
    std::string line = name + tail;
    // Padding to full width overwrites whatever a longer previous line left behind.
    if (static_cast<int>(line.size()) < columns) line.append(static_cast<size_t>(columns) - line.size(), ' ');
    writeStream(StandardStream::Error, "\r" + line);
    barShown_ = true;
}

void Reporter::endProgress() { clearBar(); }

void Reporter::clearBar() {
    if (!barShown_) return;
    // The bar's line is overwritten with spaces and the cursor goes back to the start, ready for
    // the next write.
    writeStream(StandardStream::Error, "\r" + std::string(static_cast<size_t>(terminalColumns() - 1), ' ') + "\r");
    barShown_ = false;
}

}  // namespace vuzad
