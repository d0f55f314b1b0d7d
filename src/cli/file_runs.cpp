/*
 * Runs encrypt or decrypt over each collected target, one after the other. run resolves the
 * targets, reads the key once and notes the key file's identity, then calls runOne for each file.
 * runOne opens the file exclusively for writing and reads its run facts. It then skips the file,
 * refuses it, or plans and executes a run, using a CommandLineSink that feeds the progress bar and
 * passes stop requests on. Each FileResult becomes one report line, a count under its state and a
 * status in an ExitTally; the gravest status becomes the exit code.
 */
#include "cli/file_runs.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "base/shared_random.h"
#include "base/text.h"
#include "cli/open_target.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "engine/runs/recorded_run.h"
#include "engine/runs/run_plan.h"
#include "engine/runs/run_session.h"
#include "engine/runs/safeguards.h"
#include "platform/console.h"
#include "platform/files.h"

namespace vuzad {

namespace {

// What the run reports to the command line: the progress bar, a stop asked
// by Ctrl-C or a termination request, and the new marker's date.
class CommandLineSink final : public RunSink {
public:
    // chunk_ comes from the same chunkSizeFor(size) rule, so beforeChunk can turn a chunk index
    // into a byte count.
    CommandLineSink(Reporter& out, SharedRandom& random, int64_t lastWrite, uint64_t size)
        : out_(out), random_(random), lastWrite_(lastWrite), size_(size), chunk_(chunkSizeFor(size)) {}
    // Bytes done before chunk m are m whole chunks, capped at the size. For example, a chunk of
    // 4096 bytes and a size of 10000 give min(12288, 10000) = 10000 for m = 3.
    void beforeChunk(uint64_t m) override { out_.progress(std::min<uint64_t>(m * chunk_, size_)); }
    // The marker date is derived from the plan, this file's own random source and the last write
    // time that was read before the run began.
    int64_t newCreationTime(const RunPlan& plan) override { return finishedRunCreationTime(plan, random_, lastWrite_); }
    // The stop count is never reset here, so once it is nonzero every later file in run() is also
    // reported as stopped.
    bool stopAsked() override { return stopRequests() > 0; }

private:
    Reporter& out_;
    SharedRandom& random_;
    int64_t lastWrite_;
    uint64_t size_;
    uint64_t chunk_;
};

// state is the one-word outcome used in JSON and in the summary counts, message is the text for
// people, status goes into the tally, and fields adds extra JSON members.
struct FileResult {
    std::string state;
    std::string message;
    ExitStatus status = ExitStatus::AllDone;
    JsonObject fields;
};

FileResult result(std::string state, std::string message, ExitStatus status) {
    return {std::move(state), std::move(message), status, {}};
}

const char* directionName(bool encrypting) { return encrypting ? "encryption" : "decryption"; }
const char* commandName(bool encrypting) { return encrypting ? "encrypt" : "decrypt"; }

// Handles one file from opening to its outcome. Every early return happens before planRun, so
// nothing in the file has changed on those paths.
FileResult runOne(const Target& target, const std::string& origin, bool encrypting, bool follow,
                  const KeyPositions& positions, const std::optional<FileIdentity>& keyFile, RecordNotice& notice,
                  Reporter& out) {
    InFolder in(target, origin);
    OpenedTarget opened = openTarget(in, target, follow, OpenPurpose::Write);
    // openTarget already chose "refused" or "skipped" and wrote the reason; either way the tally
    // counts it as SomeRefused.
    if (!opened.file.isOpen()) return result(opened.state, opened.problem, ExitStatus::SomeRefused);
    DataFile& file = opened.file;
    // Encrypting the key file with itself would lose the key.
    if (keyFile && file.identity() == *keyFile)
        return result("skipped", "the key file itself: skipped", ExitStatus::SomeRefused);

    const int64_t lastWrite = file.lastWriteTime();
    RunFacts facts = gatherRunFacts(file, notice, false);
    // Whether the file reads as encrypted is taken from the marker carried in its creation time.
    facts.shownEncrypted = hasEncryptionMarker(facts.creation);
    // A run mark takes precedence over the marker. A mark in the other direction is refused
    // untouched, naming the command that finishes it. A mark in this direction, or any other
    // reading of the mark, goes on to planning, so the run is finished. Without a mark, a file
    // already in the asked state is skipped with AllDone; for example, encrypting a file that
    // already shows as encrypted.
    if (facts.runMark) {
        const RunMarkReading reading = decodeRunMark(*facts.runMark);
        if (reading.kind == RunMarkReading::Mark && reading.mark.encrypting != encrypting)
            return result("refused",
                          std::string("the file holds an unfinished ") + directionName(!encrypting) + ": \"vuzad-cli " +
                              commandName(!encrypting) + "\" with the same key finishes it; nothing was changed",
                          ExitStatus::RunUnfinished);
    } else if (facts.shownEncrypted == encrypting) {
        return result("skipped", encrypting ? "already encrypted" : "not encrypted", ExitStatus::AllDone);
    }

    KeyBits key;
    positions.fill(key);
    RunDecision decision = planRun(facts, key);
    // planRun gives a reason instead of a plan; the status is RunUnfinished only when the file
    // still holds a run mark.
    if (!decision.plan) {
        key.clear();
        // A refused finish leaves the file with its unfinished run, as it was.
        return result("refused", decision.refusal, facts.runMark ? ExitStatus::RunUnfinished : ExitStatus::SomeRefused);
    }
    RunPlan& plan = *decision.plan;
    // finishing only changes the wording of the success message.
    const bool finishing = plan.kind == RunPlan::Finish;
    // Each file draws its own marker year: a year shared by two files under
    // one key would give both the same keystream.
    SharedRandom random = secureSeededRandom();
    // The session and the sink share this random source, so the new marker's date comes from the
    // same per-file draw.
    startRunSession(plan, random);
    out.startProgress(target.shown, plan.mark.size);
    // The bar and the sink both use plan.mark.size, so progress and total are in the same bytes.
    CommandLineSink sink(out, random, lastWrite, plan.mark.size);
    const RunEnd end = executePlan(file, target.name, plan, key, notice, sink);
    out.endProgress();
    // This is asked before close, while the file handle is still held.
    const bool stillNamed = file.isStillNamed(target.name);
    file.close();

    FileResult done;
    // bytes is always reported; year is reported only when the plan encrypts.
    done.fields.add("bytes", plan.mark.size);
    if (plan.mark.encrypting) done.fields.add("year", static_cast<int>(plan.mark.year));
    // There are three endings: done maps to AllDone, unfinished maps to RunUnfinished with the
    // command to run again, and a stop or refusal maps to SomeRefused.
    if (end.done) {
        done.state = encrypting ? "encrypted" : "decrypted";
        done.message = std::string(finishing ? "unfinished run finished: " : "") + done.state;
        if (const std::string kept = keptAsFoundText(end.keptAsFound); !kept.empty()) done.message += "; " + kept;
        done.status = ExitStatus::AllDone;
    } else if (end.unfinished) {
        done.state = "unfinished";
        done.message = end.problem + " (\"vuzad-cli " + commandName(encrypting) + "\")";
        done.status = ExitStatus::RunUnfinished;
    } else {
        done.state = end.stopped ? "stopped" : "refused";
        done.message = end.problem;
        done.status = ExitStatus::SomeRefused;
    }
    // This is appended whatever the outcome, so a success can still carry the warning.
    if (!stillNamed) done.message += "; the file no longer exists under its name (another program moved it)";
    return done;
}

}  // namespace

void FileRunCommand::define(CLI::App& command) {
    defineTargetOptions(command, paths_, rules_);
    key_.define(command);
}

// Resolves targets, gets the key and processes each file in order, then prints the summary and the
// notes for unfinished runs.
int FileRunCommand::run(CliContext& context) {
    Reporter& out = context.out;
    ExitTally tally;
    const std::vector<Target> targets = collectTargets(paths_, rules_, context.origin, out, tally);
    // With no targets, the tally holds only what collectTargets noted about the paths it could not
    // use.
    if (targets.empty()) {
        out.summary("no file to " + std::string(name()));
        return tally.code();
    }
    KeyPositions positions;
    // encrypting_ is passed as confirm, so a key typed at the terminal for encryption is asked
    // twice.
    if (const std::string problem = obtainKey(key_, encrypting_, positions, out); !problem.empty()) {
        out.note(problem);
        return static_cast<int>(ExitStatus::BadUsage);
    }

    // The identity is what lets runOne skip the key file itself. Standard input and typed keys
    // have no file, and a key file that cannot be opened here is not compared.
    std::optional<FileIdentity> keyFile;
    if (!key_.keyFile.empty() && key_.keyFile != "-") {
        DataFile file = DataFile::openForReading(key_.keyFile);
        if (file.isOpen()) keyFile = file.identity();
    }
    RecordNotice notice;
    std::map<std::string, int> counts;
    std::vector<std::string> unfinished;
    for (const Target& target : targets) {
        // Once a stop is asked, each remaining file is reported, counted and tallied as stopped
        // without being opened.
        if (stopRequests() > 0) {
            out.file(target.shown, "stopped", "stopped before this file: nothing was changed");
            tally.note(ExitStatus::SomeRefused);
            ++counts["stopped"];
            continue;
        }
        FileResult done = runOne(target, context.origin, encrypting_, rules_.follow, positions, keyFile, notice, out);
        out.file(target.shown, done.state, done.message, done.fields);
        // Whatever the record handling noted during this file is printed right after the file's
        // own line.
        if (const auto said = notice.take()) out.note(*said);
        tally.note(done.status);
        ++counts[done.state];
        if (done.status == ExitStatus::RunUnfinished) unfinished.push_back(target.shown);
    }
    // The positions are wiped only after the last file, because every file uses the same key.
    positions.wipe();

    // counts is a std::map, so the states are listed alphabetically, for example "3 files: 2
    // encrypted, 1 skipped".
    out.summary(countsLine(targets.size(), counts));
    if (stopRequests() > 0) out.note("stopped at a safe point");
    // These are repeated at the end so they are seen even after many lines of output.
    for (const std::string& path : unfinished)
        out.note(displayName(path) + " holds an unfinished run, which the same key finishes (see above)");
    return tally.code();
}

}  // namespace vuzad
