#pragma once
#include <map>
#include <optional>
#include <string>

#include "cli/targets.h"
#include "engine/runs/run_plan.h"
#include "platform/files.h"

namespace vuzad {

// A target opened in its folder (entered with InFolder), locked against
// every other open that locks, or why it could not be: state is "refused"
// or "skipped" and problem says why, in words for the user.
struct OpenedTarget {
    DataFile file;
    std::string state;
    std::string problem;
};

OpenedTarget openTarget(const InFolder& in, const Target& target, bool follow, OpenPurpose purpose);

// What a target carries before a run, read without changing anything (the
// file is closed again); empty where it cannot be opened, which is said,
// counted under its state and noted in the tally.
std::optional<RunFacts> readTargetFacts(const Target& target, const std::string& origin, bool follow,
                                        RecordNotice& notice, Reporter& out, ExitTally& tally,
                                        std::map<std::string, int>& counts);

}  // namespace vuzad
