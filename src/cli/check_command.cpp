/*
 * Implements two commands. The first tests a key against each target file and reports a state for
 * each; the second makes a random key and writes its key-file text. CheckCommand::run collects the
 * targets first, then obtains the key once. For each file it reads the facts, fills a fresh
 * KeyBits from the positions, probes and clears it, then prints the result. The result also goes
 * into the exit tally and into a per-state count for the closing summary line.
 */
#include "cli/check_command.h"

#include <CLI/CLI.hpp>
#include <map>

#include "base/text.h"
#include "cli/open_target.h"
#include "engine/crypto/key_bits.h"
#include "engine/runs/key_probe.h"
#include "engine/runs/run_plan.h"
#include "engine/runs/safeguards.h"
#include "platform/console.h"
#include "platform/secure_wipe.h"

namespace vuzad {

namespace {

// NoCheck and CannotTell share the text "cannot-check", so the summary counts them together,
// although statusOf gives them different exit statuses.
const char* stateOf(KeyProbe probe) {
    switch (probe) {
    case KeyProbe::Opens: return "opens";
    case KeyProbe::WrongKey: return "wrong-key";
    case KeyProbe::NoCheck: return "cannot-check";
    case KeyProbe::NotEncrypted: return "plain";
    case KeyProbe::Damaged: return "damaged";
    case KeyProbe::CannotTell: return "cannot-check";
    }
    return "";
}

ExitStatus statusOf(KeyProbe probe) {
    switch (probe) {
    case KeyProbe::Opens:
    // A plain file counts as done, just like one the key opens; only NoCheck gets its own status.
    case KeyProbe::NotEncrypted: return ExitStatus::AllDone;
    case KeyProbe::NoCheck: return ExitStatus::CannotCheck;
    case KeyProbe::WrongKey:
    case KeyProbe::Damaged:
    case KeyProbe::CannotTell: return ExitStatus::SomeRefused;
    }
    return ExitStatus::SomeRefused;
}

}  // namespace

void CheckCommand::define(CLI::App& command) {
    defineTargetOptions(command, paths_, rules_);
    key_.define(command);
}

int CheckCommand::run(CliContext& context) {
    Reporter& out = context.out;
    ExitTally tally;
    const std::vector<Target> targets = collectTargets(paths_, rules_, context.origin, out, tally);
    // With no targets the key is never asked for; the tally holds whatever collecting the targets
    // recorded.
    if (targets.empty()) return tally.code();
    KeyPositions positions;
    // A non-empty text from obtainKey names a problem, and the run ends as bad usage before any
    // file is read.
    if (const std::string problem = obtainKey(key_, false, positions, out); !problem.empty()) {
        out.note(problem);
        return static_cast<int>(ExitStatus::BadUsage);
    }
    RecordNotice notice;
    std::map<std::string, int> counts;
    for (const Target& target : targets) {
        // Checked before each file, so a stop leaves the remaining files unread; the note after
        // the loop says so.
        if (stopRequests() > 0) break;
        const auto read = readTargetFacts(target, context.origin, rules_.follow, notice, out, tally, counts);
        // An empty result skips the file without a probe, an output line or a count from this
        // loop.
        if (!read) continue;
        const RunFacts& facts = *read;
        KeyBits key;
        // The key bits are rebuilt from the positions for each file and cleared right after the
        // probe, so they are held for one probe at a time.
        positions.fill(key);
        const KeyProbe probe = probeKey(facts, key);
        key.clear();
        out.file(target.shown, stateOf(probe), keyProbeText(probe));
        // notice is shared by every file; whatever it holds after this file is printed here and
        // taken.
        if (const auto said = notice.take()) out.note(*said);
        tally.note(statusOf(probe));
        ++counts[stateOf(probe)];
    }
    // Wiped once after the loop, including when a stop ended it early.
    positions.wipe();
    out.summary(countsLine(targets.size(), counts));
    if (stopRequests() > 0) out.note("stopped: the files after the last one said were not checked");
    return tally.code();
}

void KeyNewCommand::define(CLI::App& command) {
    command.add_option("file", file_, "The new key file (it must not exist yet; - writes the key to standard output)")
        ->required();
    // CLI11 rejects a count outside 1..KeyBitCount before run is reached.
    command
        .add_option("-n,--positions", positions_,
                    "How many positions the key switches on (default 256; at most 4063232)")
        ->check(CLI::Range(1u, static_cast<uint32_t>(KeyBitCount)));
}

int KeyNewCommand::run(CliContext& context) {
    std::vector<int32_t> positions = newRandomKey(positions_);
    // A shorter result than asked for means no random key could be made, and nothing is written.
    if (positions.size() != positions_) {
        context.out.note("the system's secure random source cannot be used: no key was made");
        return static_cast<int>(ExitStatus::SomeRefused);
    }
    std::string text = keyFileText(std::move(positions));
    int status = static_cast<int>(ExitStatus::AllDone);
    if (file_ == "-") {
        writeStream(StandardStream::Output, text);
    } else if (IoResult made = createPrivateFile(file_, text); !made) {
        context.out.note("the key file " + displayName(file_) + " cannot be made: " + errorText(made.error) +
                         (made.error == EEXIST ? " (an existing file is never replaced)" : ""));
        status = static_cast<int>(ExitStatus::SomeRefused);
    } else {
        context.out.note("a new key of " + std::to_string(positions_) + " positions is in " + displayName(file_) +
                         ", readable by you alone");
    }
    // The key text is wiped on every path, whether it was written or refused.
    secureWipe(text.data(), text.size());
    return status;
}

}  // namespace vuzad
