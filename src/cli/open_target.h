#pragma once
#include <string>

#include "cli/targets.h"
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

}  // namespace vuzad
