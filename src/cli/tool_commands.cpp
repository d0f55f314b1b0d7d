/*
 * Holds three utility commands. erase needs a terminal or --yes. It collects only files named
 * directly, with no folders and no links followed, opens each one for writing, and asks first,
 * giving the size and how many other names share the data. It then overwrites the file through
 * eraseOpenFile, whose callback drives the progress bar and can stop the run. stats counts one
 * file's bytes and byte pairs in 1 MiB pieces, computes the statistics, and prints them as JSON
 * fields or as a fixed-width table. random reads the clock twice, fills a random number table and
 * writes its text to standard output.
 */
#include "cli/tool_commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "base/shared_random.h"
#include "base/text.h"
#include "cli/open_target.h"
#include "engine/analysis/erase_file.h"
#include "engine/analysis/erase_passes.h"
#include "engine/analysis/random_numbers.h"
#include "engine/analysis/statistics_counter.h"
#include "engine/runs/run_session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// names is the count of names the file's data has. For example, 3 names adds "2 other name(s)".
// Only "y", "Y" or "yes" confirms; no answer at all means no.
bool confirmed(const std::string& shown, uint64_t size, uint64_t names) {
    std::string prompt = "Erase " + displayName(shown) + " (" + sizeText(size) + ")";
    if (names > 1) prompt += ", whose data " + std::to_string(names - 1) + " other name(s) share too";
    prompt += "? It cannot be undone. [y/N] ";
    const auto answer = askTerminal(prompt, true);
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

}  // namespace

void EraseCommand::define(CLI::App& command) {
    command.add_option("files", paths_, "The files to erase (folders are never erased)")->required();
    command.add_flag("-y,--yes", yes_, "Erase without asking (needed where there is no terminal to ask on)");
}

int EraseCommand::run(CliContext& context) {
    Reporter& out = context.out;
    // Checked before any path is collected, so without a terminal and without --yes nothing is
    // opened or reported, and the exit status is BadUsage.
    if (!yes_ && !isTerminal(StandardStream::Input)) {
        out.note("erase asks before each file on the terminal; without one, --yes is needed: nothing was erased");
        return static_cast<int>(ExitStatus::BadUsage);
    }
    ExitTally tally;
    // Only files named one by one: an erase never takes a folder.
    const std::vector<Target> targets =
        collectTargets(paths_, TargetRules{false, false, false}, context.origin, out, tally);
    SharedRandom random = secureSeededRandom();
    for (const Target& target : targets) {
        // A stop request ends the loop before the next file. Files not reached are left untouched,
        // and the exit code reflects only the files handled so far.
        if (stopRequests() > 0) break;
        InFolder in(target, context.origin);
        OpenedTarget opened = openTarget(in, target, false, OpenPurpose::Write);
        if (!opened.file.isOpen()) {
            out.file(target.shown, opened.state, opened.problem);
            tally.note(ExitStatus::SomeRefused);
            continue;
        }
        const uint64_t names = opened.file.nameCount();
        if (!yes_ && !confirmed(target.shown, opened.file.size(), names)) {
            out.file(target.shown, "kept", "not erased");
            continue;
        }
        // The bar's total covers every pass. In a 1000-byte file, pass 2 at position 300 reports
        // 2300 toward 1000 × OverwritePasses.
        out.startProgress(target.shown, opened.file.size() * OverwritePasses);
        const uint64_t size = opened.file.size();
        const EraseResult erased = eraseOpenFile(opened.file, target.name, random, [&](int pass, uint64_t position) {
            // Returning false asks eraseOpenFile to stop partway.
            if (stopRequests() > 0) return false;
            out.progress(static_cast<uint64_t>(pass) * size + position);
            return true;
        });
        out.endProgress();
        // The file counts as gone even if its date was not changed or its deletion was not
        // flushed. The text from eraseResultText still says which outcome it was.
        const bool gone = erased == EraseOutcome::Erased || erased == EraseOutcome::DateNotChanged ||
                          erased == EraseOutcome::DeletionNotFlushed;
        out.file(target.shown, gone ? "erased" : "failed", eraseResultText(erased));
        if (!gone) tally.note(ExitStatus::SomeRefused);
    }
    return tally.code();
}

void StatsCommand::define(CLI::App& command) {
    command.add_option("file", path_, "The file")->required();
    command.add_flag("--follow", follow_, "Follow a symbolic link");
    command.add_flag("--bytes", bytes_, "Also list how often each byte value occurs");
}

int StatsCommand::run(CliContext& context) {
    Reporter& out = context.out;
    ExitTally tally;
    const std::vector<Target> targets =
        collectTargets({path_}, TargetRules{false, follow_, false}, context.origin, out, tally);
    // Anything other than exactly one target means the path was skipped or refused, and that has
    // already been reported.
    if (targets.size() != 1) return static_cast<int>(ExitStatus::SomeRefused);
    const Target& target = targets.front();
    InFolder in(target, context.origin);
    OpenedTarget opened = openTarget(in, target, follow_, OpenPurpose::Read);
    if (!opened.file.isOpen()) {
        out.file(target.shown, opened.state, opened.problem);
        return static_cast<int>(ExitStatus::SomeRefused);
    }
    DataFile& file = opened.file;
    const uint64_t size = file.size();
    // Read in even pieces, so that every pair lies within one; a short read
    // ends the count with the bytes that came, as in the window.
    StatisticsCounter counter(countingThreadsForThisMachine());
    std::vector<uint8_t> buffer(uint64_t{1} << 20);
    uint64_t position = 0;
    out.startProgress(target.shown, size);
    bool shortRead = false;
    while (position < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - position));
        const int64_t got = file.readAt(position, buffer.data(), want);
        if (got <= 0) {
            shortRead = true;
            break;
        }
        const auto n = static_cast<size_t>(got);
        // The buffer size is even and every full read leaves position even, so byte pairs never
        // straddle two pieces. For example, a read of 5 bytes counts 4 as pairs and the last one
        // alone.
        counter.count(buffer.data(), n & ~size_t{1});
        position += n;
        if (n % 2 == 1) {
            counter.countSingleByte(buffer[n - 1]);
            // An odd read before the end would push the next piece to an odd offset and misalign
            // the pairs, so counting stops there as a short read.
            if (position < size) {
                shortRead = true;  // only the file's last byte stands alone
                break;
            }
        }
        out.progress(position);
        // A stop request returns at once, with no output for the file.
        if (stopRequests() > 0) return static_cast<int>(ExitStatus::SomeRefused);
    }
    out.endProgress();
    secureWipe(buffer.data(), buffer.size());
    file.close();
    const FileStatistics stats = computeStatistics(counter.totals(), static_cast<int64_t>(size));

    if (out.json()) {
        JsonObject fields;
        fields.add("size", size)
            .addReal("entropy", stats.entropy)
            .addReal("chi_square", stats.chiSquare)
            .addReal("mean", stats.mean)
            .addReal("monte_carlo_pi", stats.monteCarloPi)
            .addReal("serial_correlation", stats.hasPairs ? stats.serialCorrelation : NAN)
            .add("bits_off", stats.bitsOff)
            .add("bits_on", stats.bitsOn);
        std::vector<JsonObject> rows;
        // The first SummaryRows rows are the summary figures. The 256 rows after them, one per
        // byte value, are printed in text only with --bytes, while JSON always carries
        // byte_counts.
        for (int r = 0; r < SummaryRows; ++r) {
            const StatsRow& row = stats.rows[static_cast<size_t>(r)];
            rows.push_back(JsonObject().add("label", row.label).add("value", row.value).add("passed", row.passed));
        }
        fields.addObjects("rows", rows);
        fields.addNumbers("byte_counts", std::vector<int64_t>(stats.byteCounts.begin(), stats.byteCounts.end()));
        out.file(target.shown, "counted", shortRead ? "the file ended early: its bytes read were counted" : "", fields);
    } else {
        std::string text = displayName(target.shown) + "\n";
        auto line = [&](const StatsRow& row) {
            char formatted[160];
            // The label is left-aligned and the value right-aligned, each in 24 columns. snprintf
            // cuts any line longer than the 160-character buffer.
            std::snprintf(formatted, sizeof formatted, "  %-24s %24s  %s\n", row.label.c_str(), row.value.c_str(),
                          row.passed ? "pass" : "-");
            text += formatted;
        };
        for (int r = 0; r < SummaryRows; ++r) line(stats.rows[static_cast<size_t>(r)]);
        if (bytes_)
            for (int v = 0; v < 256; ++v) line(stats.rows[static_cast<size_t>(SummaryRows + v)]);
        if (shortRead) text += "  (the file ended early: the bytes read were counted)\n";
        out.text(text);
    }
    // A short read still prints the figures but exits as SomeRefused.
    return static_cast<int>(shortRead ? ExitStatus::SomeRefused : ExitStatus::AllDone);
}

void RandomCommand::define(CLI::App&) {}

int RandomCommand::run(CliContext&) {
    // Two readings of the time of day, as the window takes them: the first
    // starts the running sum, the second decides the warm-up passes.
    SystemClock clock;
    const long double first = clock.secondsSinceMidnight();
    const long double second = clock.secondsSinceMidnight();
    RandomNumberTable table;
    std::string text;
    generateRandomNumbers(table, first, second, text, {});
    useBinaryOutput();
    // The whole table text is written to standard output in one call, after the switch to binary
    // output.
    writeStream(StandardStream::Output, text);
    return static_cast<int>(ExitStatus::AllDone);
}

}  // namespace vuzad
