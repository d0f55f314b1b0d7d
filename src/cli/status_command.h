#pragma once
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/targets.h"

namespace vuzad {

// status: for each file, plain, encrypted (with its marker's year), holding
// an unfinished run (its direction, how far its record says it got, whether
// the record is found), or encrypted with its marker lost and known from
// the record of encrypted files; then a summary line. Reads only.
class StatusCommand final : public Command {
public:
    const char* name() const override { return "status"; }
    const char* summary() const override { return "Say which files are plain, encrypted or unfinished"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    std::vector<std::string> paths_;
    TargetRules rules_;
};

}  // namespace vuzad
