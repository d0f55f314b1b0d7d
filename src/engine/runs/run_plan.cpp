#include "engine/runs/run_plan.h"

#include <functional>

#include "base/file_time.h"
#include "base/text.h"
#include "engine/crypto/key_bits.h"
#include "engine/crypto/keystream.h"
#include "engine/crypto/marker.h"
#include "engine/runs/recorded_run.h"
#include "engine/runs/safeguards.h"
#include "platform/files.h"

namespace vuzad {

namespace {

std::string where(const std::string& folder) {
    return folder.empty() ? std::string("no state folder can be named") : displayName(folder);
}

// Why a file with a mark but no usable record is left alone.
std::string recordProblem(const RunRecordSearch& search) {
    switch (search.kind) {
    case RunRecordSearch::Missing:
        return "The file holds an unfinished run whose record is lost (looked for in " + where(search.folder) +
               "): nothing was changed";
    case RunRecordSearch::Damaged:
        return "The file holds an unfinished run whose record is damaged (in " + where(search.folder) +
               "): nothing was changed";
    case RunRecordSearch::Unreadable:
        return "The record of the file's unfinished run cannot be read (in " + where(search.folder) +
               "): nothing was changed";
    case RunRecordSearch::Pruned:
        return "The file holds an unfinished run whose record was pruned (kept " + std::to_string(FinishedRunDays) +
               " days after its run finished, in " + where(search.folder) + "): nothing was changed";
    case RunRecordSearch::Found: break;
    }
    return {};
}

// Why a run whose record is older than the file is left alone.
std::string staleRecordText(const std::string& folder) {
    return "The record of the file's unfinished run in " + where(folder) +
           " is older than the file (a newer record would finish it): nothing was changed";
}

RunDecision refused(std::string text) {
    RunDecision decision;
    decision.refusal = std::move(text);
    return decision;
}

RunDecision planned(RunPlan plan) {
    RunDecision decision;
    decision.plan = std::move(plan);
    return decision;
}

RunDecision planFinish(const RunFacts& facts, const KeyBits& key) {
    const RunMarkReading reading = decodeRunMark(*facts.runMark);
    if (reading.kind == RunMarkReading::Newer)
        return refused("The file holds an unfinished run of a newer version of Vuzad: nothing was changed");
    if (reading.kind == RunMarkReading::Damaged)
        return refused("The file's mark of an unfinished run is damaged: nothing was changed");
    const RunMark& mark = reading.mark;
    if (facts.record.kind != RunRecordSearch::Found || !facts.record.record)
        return refused(recordProblem(facts.record));
    const RunRecord& record = *facts.record.record;
    if (record.runId != mark.id || record.size != mark.size || record.encrypting != mark.encrypting ||
        record.year != mark.year || record.month != mark.month)
        return refused("The file's unfinished run disagrees with its record: nothing was changed");
    if (record.layout != RunRecord::LegacyLayout) {
        if (facts.log.damaged)
            return refused("The log of the file's unfinished run is damaged (in " + where(facts.record.folder) +
                           "): nothing was changed");
        // The mark counts the log's stores as the run made them: a log with
        // fewer is older than the file (a backup of the state folder put
        // back, say), and would have the finish transform pages twice.
        if (facts.log.stores < mark.logStores) return refused(staleRecordText(facts.record.folder));
    }
    if (facts.size < mark.size)
        return refused("The file is shorter than when its run began: once it is restored, the same key finishes it");
    if (!facts.writable) return refused("The file cannot be written: nothing was changed");

    RunPlan plan;
    plan.kind = RunPlan::Finish;
    plan.mark = mark;
    plan.creation = facts.creation;
    plan.unfinished = record;
    plan.log = facts.log.entries;
    plan.recordFolder = facts.record.folder;
    plan.recorded = facts.recorded;
    // The record's own check (made by this program with its own limits):
    // where the key fails it, or it cannot be computed, nothing is changed;
    // where it matches, it settles the key for the finish. Without one, the
    // record's checksums, keyed from the key, tell a wrong key.
    plan.knownCheck = decodeKeyCheck(record.keyCheck);
    if (plan.knownCheck) {
        switch (checkKey(*plan.knownCheck, key, mark.year, mark.month)) {
        case KeyVerdict::Matches: plan.recordCheck = KeyVerdict::Matches; break;
        case KeyVerdict::Differs: return refused(recordedRunFailureText(FileRunResult::NotTheRunsKey));
        case KeyVerdict::CannotTell: return refused(KeyCheckImpossibleText);
        }
    }
    return planned(std::move(plan));
}

constexpr const char* DamagedCheckText =
    "The file's key check is damaged (it asks for too much work): nothing was changed";

}  // namespace

RunFacts gatherRunFacts(DataFile& file, RecordNotice& notice, bool shownEncrypted) {
    RunFacts facts;
    facts.size = file.size();
    facts.writable = file.writable();
    if (facts.writable) {
        facts.canStoreMarker = file.canStoreCreationTime();
        facts.canStoreMark = file.canStoreRunMark(RunMarkEncodedSize);
    }
    facts.shownEncrypted = shownEncrypted;
    const int64_t markerOnFile = file.creationTime().value_or(file.lastWriteTime());
    // A file that lost its marker (copied without its attributes) but that
    // this program encrypted is still encrypted, with the recorded marker.
    facts.recorded = recordedEntryOf(notice, file);
    facts.markerLost = !hasEncryptionMarker(markerOnFile) && facts.recorded;
    facts.creation = facts.markerLost ? recordedMarkerTime(*facts.recorded) : markerOnFile;
    facts.keyCheck = file.keyCheck();
    facts.runMark = file.runMark();
    if (!facts.runMark) return facts;
    const RunMarkReading reading = decodeRunMark(*facts.runMark);
    if (reading.kind != RunMarkReading::Mark) return facts;
    facts.record = findRunRecord(reading.mark.id);
    // Each file is judged by its own bytes against the log, whichever copy
    // of a run it is, so the log is all a finish needs besides the record.
    if (facts.record.record && facts.record.record->layout != RunRecord::LegacyLayout)
        facts.log = readRunLog(reading.mark.id, facts.record.record->logStores);
    return facts;
}

MarkerKeyCheck markerKeyCheck(const RunFacts& facts, uint16_t year, uint16_t month) {
    MarkerKeyCheck found;
    auto forThisMarker = [&](const std::string& bytes) {
        const KeyCheckReading reading = readKeyCheck(bytes);
        if (reading.kind == KeyCheckReading::Damaged) return false;
        if (reading.check && reading.check->year == year && reading.check->month == month) found.check = reading.check;
        return true;
    };
    if (facts.keyCheck && !forThisMarker(*facts.keyCheck)) found.damaged = true;
    else if (!found.check && facts.recorded && facts.recorded->year == year && facts.recorded->month == month &&
             !forThisMarker(facts.recorded->keyCheck))
        found.damaged = true;
    return found;
}

RunDecision planRun(const RunFacts& facts, const KeyBits& key) {
    // A run cut short on this file is finished first, in its own direction
    // and with its own year and month, whatever the marker says now.
    if (facts.runMark) return planFinish(facts, key);

    // The run's direction comes from the mark the user saw. If the file's
    // marker no longer agrees (changed since the folder was read), running
    // would decrypt a plain file with a date that is no marker, and lose it.
    const bool markerNow = hasEncryptionMarker(facts.creation);
    if (markerNow != facts.shownEncrypted) {
        RunDecision decision = refused("The file's mark changed since the folder was read: nothing was changed");
        decision.markerChanged = true;
        decision.markerNow = markerNow;
        return decision;
    }
    const bool encrypting = !markerNow;
    if (facts.size < TailBytes)
        return refused(std::string(encrypting ? "File too short to encrypt" : "File too short to decrypt") +
                       " (fewer than 7 bytes): nothing was changed");
    if (!facts.writable) return refused("The file cannot be written: nothing was changed");
    if (!facts.canStoreMarker) return refused("Cannot store the encryption mark on this file system");
    if (!facts.canStoreMark) return refused("Cannot store the mark of a run on this file system: nothing was changed");

    RunPlan plan;
    plan.mark.id = newRunId();
    plan.mark.encrypting = encrypting;
    plan.mark.size = facts.size;
    plan.creation = facts.creation;
    plan.recorded = facts.recorded;
    if (encrypting) {
        plan.kind = RunPlan::Encrypt;
        return planned(std::move(plan));
    }

    plan.kind = RunPlan::Decrypt;
    const CivilDate marker = utcDateOfFileTime(facts.creation);
    plan.mark.year = static_cast<uint16_t>(marker.year);
    plan.mark.month = static_cast<uint16_t>(marker.month);
    plan.restoreMarker = facts.markerLost;
    const MarkerKeyCheck found = markerKeyCheck(facts, plan.mark.year, plan.mark.month);
    if (found.damaged) return refused(DamagedCheckText);
    const std::optional<KeyCheck>& check = found.check;
    if (check) {
        // A file whose marker must go back first is judged now, before
        // anything of it changes; any other is judged beside the run's
        // first reads, before its first write.
        if (facts.markerLost) {
            switch (checkKey(*check, key, plan.mark.year, plan.mark.month)) {
            case KeyVerdict::Matches: break;
            case KeyVerdict::Differs: return refused(WrongKeyText);
            case KeyVerdict::CannotTell: return refused(KeyCheckImpossibleText);
            }
        } else {
            plan.keyToBeTried = true;
        }
        // The encryption transformed this many bytes; any after them were
        // appended while it ran, and stay as they are.
        if (check->runSize > facts.size)
            return refused("The file is shorter than when it was encrypted: nothing was changed");
        if (check->runSize != 0) plan.mark.size = check->runSize;
        if (plan.mark.size < TailBytes) return refused("The file's key check is damaged: nothing was changed");
        plan.knownCheck = check;
    }
    return planned(std::move(plan));
}

RunEnd executePlan(DataFile& file, const std::string& name, const RunPlan& plan, KeyBits& key, RecordNotice& notice,
                   RunSink& sink) {
    RunEnd end;
    const RunMark& mark = plan.mark;
    const bool finishing = plan.kind == RunPlan::Finish;
    // The blocks the run overwrites are reserved first, so that a full disk
    // refuses the run before it starts rather than stopping it halfway.
    if (!file.reserveSpace()) {
        key.clear();
        end.problem = finishing ? "Not enough disk space: once there is, the same key finishes the file"
                                : "Not enough disk space for the run: nothing was changed";
        end.unfinished = finishing;
        return end;
    }
    // The key check is made from the key's positions, before the words are
    // mixed, once per run, on a thread of its own beside the run: it goes
    // into the run's record and, after an encryption, beside the marker. A
    // file without a check of its own gets one in the run's record too, so
    // that only this key finishes an interrupted run.
    RunKeyCheck check;
    if (plan.knownCheck) check.useKnown(*plan.knownCheck);
    else check.startMaking(key, mark.year, mark.month, mark.size);
    if (plan.restoreMarker && (!plan.recorded || !restoreRecordedMarker(file, *plan.recorded))) {
        key.clear();
        end.problem = "Write failed: the file's mark could not be written back: nothing was changed";
        return end;
    }

    // The key is digested for its trial before the words are mixed.
    KeyCheckTrial trial;
    std::optional<KeyVerdict> verdict;
    std::function<bool()> mayWrite;
    if (plan.keyToBeTried && plan.knownCheck) {
        trial.start(*plan.knownCheck, key);
        mayWrite = [&] {
            verdict = trial.verdict();
            return *verdict == KeyVerdict::Matches;
        };
    }
    // The record's checksums are keyed from the key's words before they are mixed.
    const PieceSums sums = sumKeyFor(key, mark.year, mark.month, mark.id);
    KeystreamState state{key.words()};
    prepareKeyWords(state, mark.year, mark.month);
    bool markFailed = false;
    bool stopped = false;
    const FileRunOutcome outcome = runWithRecord(
        file, name, state, sums, mark, check, plan.unfinished, plan.log, plan.recordCheck,
        [&](uint64_t m) { sink.beforeChunk(m); }, markFailed, mayWrite, [&] { return stopped = sink.stopAsked(); });
    state = KeystreamState{nullptr};
    key.clear();

    if (outcome != FileRunResult::Done) {
        // The marker stays as it was; a run that changed bytes keeps its
        // mark and its record, and the file counts as unfinished.
        end.unfinished = file.runMark().has_value();
        if (markFailed) end.problem = "The mark of the run could not be stored on the file: nothing was changed";
        else if (stopped) {
            end.stopped = true;
            end.problem = end.unfinished ? "Stopped: the same key finishes the file" : "Stopped: nothing was changed";
        } else if (verdict == KeyVerdict::Differs) end.problem = WrongKeyText;
        else if (verdict == KeyVerdict::CannotTell) end.problem = KeyCheckImpossibleText;
        else if (outcome == FileRunResult::RecordBehindFile) end.problem = staleRecordText(plan.recordFolder);
        else end.problem = recordedRunFailureText(outcome);
        return end;
    }

    const int64_t newCreation = sink.newCreationTime(plan);
    const std::optional<KeyCheck> made = check.wait();
    placeKeyCheck(file, mark.encrypting ? made : std::nullopt);
    if (!file.writeCreationTime(newCreation)) {
        // The run's mark and record stay, so finishing the run writes the
        // marker again; the record of encrypted files knows the file meanwhile.
        if (mark.encrypting) updateRecord(notice, file, true, mark.year, mark.month, made, plan.recorded);
        end.problem = mark.encrypting
                          ? "The mark could not be stored: once the cause is fixed, the same key finishes the file"
                          : "The mark could not be removed: once the cause is fixed, the same key finishes the file";
        end.unfinished = true;
        return end;
    }
    end.newCreation = newCreation;
    updateRecord(notice, file, mark.encrypting, mark.year, mark.month, made, plan.recorded);
    if (!forgetRun(file, mark.id)) {
        // Every byte and the marker are done; the mark that says the run is
        // unfinished could not come off, and finishing it again only
        // removes it.
        end.problem = "The mark of the run could not be removed: the same key finishes the file";
        end.unfinished = true;
        return end;
    }
    end.done = true;
    end.keptAsFound = outcome.keptAsFound;
    return end;
}

}  // namespace vuzad
