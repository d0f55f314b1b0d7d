/*
 * Opens a target inside its folder, turns each open outcome into a state and a message for the
 * user, and reads a target's run facts without writing. openTarget takes an InFolder built by the
 * caller and opens target.name only if that folder was entered. readTargetFacts builds the
 * InFolder itself, reports and counts any failure, and closes the file once its facts are
 * gathered.
 */
#include "cli/open_target.h"

#include "cli/reporter.h"

namespace vuzad {

OpenedTarget openTarget(const InFolder& in, const Target& target, bool follow, OpenPurpose purpose) {
    OpenedTarget opened;
    // "refused" is the default; only NotRegular and NotLocal change the state to "skipped".
    opened.state = "refused";
    if (!in.entered()) {
        opened.problem = "its folder cannot be entered (" + errorText(in.errorNumber()) + "): nothing was changed";
        return opened;
    }
    OpenStatus status = OpenStatus::Denied;
    opened.file =
        DataFile::openExclusive(target.name, follow ? LinkPolicy::Follow : LinkPolicy::Refuse, status, purpose);
    switch (status) {
    case OpenStatus::Opened:
        // A file opened for writing that turns out not to be writable is closed, so the caller
        // sees it as not open and refuses it.
        if (purpose == OpenPurpose::Write && !opened.file.writable()) {
            opened.file.close();
            opened.problem = "the file cannot be written: nothing was changed";
        }
        break;
    case OpenStatus::Locked: opened.problem = "the file is held open by another program: nothing was changed"; break;
    case OpenStatus::Missing: opened.problem = "the file vanished before it could be opened"; break;
    case OpenStatus::NotRegular:
        opened.state = "skipped";
        opened.problem = "no longer a regular file (a link, folder, device, FIFO or socket): skipped";
        break;
    case OpenStatus::Denied:
        opened.problem = "the file cannot be opened (permission denied): nothing was changed";
        break;
    case OpenStatus::NotLocal:
        opened.state = "skipped";
        opened.problem = "a cloud placeholder or another reparse point, never opened: skipped";
        break;
    }
    return opened;
}

std::optional<RunFacts> readTargetFacts(const Target& target, const std::string& origin, bool follow,
                                        RecordNotice& notice, Reporter& out, ExitTally& tally,
                                        std::map<std::string, int>& counts) {
    InFolder in(target, origin);
    OpenedTarget opened = openTarget(in, target, follow, OpenPurpose::Read);
    // Each failure becomes one output line, one SomeRefused in the tally and one count under its
    // state.
    if (!opened.file.isOpen()) {
        out.file(target.shown, opened.state, opened.problem);
        tally.note(ExitStatus::SomeRefused);
        ++counts[opened.state];
        return std::nullopt;
    }
    RunFacts facts = gatherRunFacts(opened.file, notice, false);
    opened.file.close();
    return facts;
}

}  // namespace vuzad
