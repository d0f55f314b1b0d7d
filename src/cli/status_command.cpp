/*
 * For each target the status command reads the file's run facts, turns them into a one-word state,
 * a sentence and JSON fields, reports them, and counts each state for the summary line. fileStatus
 * chooses the case. A run mark means an unfinished run and goes to unfinishedStatus. Otherwise the
 * encryption marker in the creation time decides between plain and encrypted, and markerLost
 * separates the encrypted files whose marker is known only from the record. A notice gathered
 * while reading facts is printed as a note after that file's line, and the exit code comes from
 * the tally shared with target collection.
 */
#include "cli/status_command.h"

#include <CLI/CLI.hpp>
#include <map>

#include "base/file_time.h"
#include "cli/open_target.h"
#include "engine/crypto/marker.h"
#include "engine/runs/run_plan.h"
#include "engine/runs/safeguards.h"

namespace vuzad {

namespace {

// The percentage is truncated, not rounded: 999 of 1000 gives "99%". An empty whole counts as
// 100%, so a zero size never divides. The long double keeps part * 100 from overflowing 64 bits.
std::string percentOf(uint64_t part, uint64_t whole) {
    return std::to_string(whole == 0 ? 100 : static_cast<int>(static_cast<long double>(part) * 100 / whole)) + "%";
}

struct Status {
    std::string state;
    std::string message;
    JsonObject fields;
};

Status unfinishedStatus(const RunFacts& facts) {
    Status status;
    status.state = "unfinished";
    const RunMarkReading reading = decodeRunMark(*facts.runMark);
    // A newer or damaged mark gives only a state and a message, with no direction, size or record
    // fields.
    if (reading.kind != RunMarkReading::Mark) {
        status.message = reading.kind == RunMarkReading::Newer ? "holds an unfinished run of a newer version of Vuzad"
                                                               : "holds an unfinished run whose mark is damaged";
        return status;
    }
    const RunMark& mark = reading.mark;
    const char* direction = mark.encrypting ? "encryption" : "decryption";
    status.fields.add("direction", direction)
        .add("bytes", mark.size)
        .add("record", facts.record.kind == RunRecordSearch::Found);
    status.message = std::string("holds an unfinished ") + direction + " of " + std::to_string(mark.size) + " bytes";
    if (facts.record.kind == RunRecordSearch::Found && facts.record.record) {
        const RunProgress& progress = facts.record.record->progress;
        // Only a record in the chunk phase bounds the progress, by its zoneStart. Any other phase
        // counts the run as done to the full size. Example: a size of 1000 with zoneStart 250 says
        // "done to at least 25%".
        const uint64_t done = progress.phase == RunPhase::Chunks ? progress.zoneStart : mark.size;
        status.fields.add("done", done);
        status.message += ", done to at least " + percentOf(done, mark.size) + "; its record is found (\"vuzad-cli " +
                          (mark.encrypting ? "encrypt" : "decrypt") + "\" with the same key finishes it)";
    } else {
        // If the search reports Found but holds no record, the kind is neither Missing nor
        // Damaged, so the run is said to have a record that "cannot be read".
        status.message += facts.record.kind == RunRecordSearch::Missing   ? "; its record is not found"
                          : facts.record.kind == RunRecordSearch::Damaged ? "; its record is damaged"
                                                                          : "; its record cannot be read";
    }
    return status;
}

Status fileStatus(const RunFacts& facts) {
    // The run mark outranks the encryption marker, so a file with an unfinished run is reported as
    // unfinished whatever its creation time says.
    if (facts.runMark) return unfinishedStatus(facts);
    Status status;
    if (!hasEncryptionMarker(facts.creation)) {
        status.state = "plain";
        status.message = "plain";
        return status;
    }
    const int year = utcDateOfFileTime(facts.creation).year;
    // A key check counts if the facts carry one, or if the record of encrypted files holds a
    // non-empty one.
    const bool checked = facts.keyCheck.has_value() || (facts.recorded && !facts.recorded->keyCheck.empty());
    status.fields.add("year", year).add("key_check", checked);
    if (facts.markerLost) {
        status.state = "marker-lost";
        status.message = "encrypted (marker year " + std::to_string(year) +
                         "), its marker lost and known from the record of encrypted files";
    } else {
        status.state = "encrypted";
        status.message = "encrypted, marker year " + std::to_string(year) + (checked ? "" : ", no key check");
    }
    return status;
}

}  // namespace

void StatusCommand::define(CLI::App& command) { defineTargetOptions(command, paths_, rules_); }

int StatusCommand::run(CliContext& context) {
    Reporter& out = context.out;
    ExitTally tally;
    const std::vector<Target> targets = collectTargets(paths_, rules_, context.origin, out, tally);
    RecordNotice notice;
    std::map<std::string, int> counts;
    for (const Target& target : targets) {
        const auto read = readTargetFacts(target, context.origin, rules_.follow, notice, out, tally, counts);
        // A target whose facts cannot be read gets no line or count from this loop.
        if (!read) continue;
        const RunFacts& facts = *read;
        const Status status = fileStatus(facts);
        out.file(target.shown, status.state, status.message, status.fields);
        // The note comes after the file's own line, so it reads as belonging to that file.
        if (const auto said = notice.take()) out.note(*said);
        ++counts[status.state];
    }
    // The file count is every collected target, so the counts may add up to less when some facts
    // could not be read.
    out.summary(countsLine(targets.size(), counts));
    return tally.code();
}

}  // namespace vuzad
