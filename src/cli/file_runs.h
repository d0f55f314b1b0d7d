#pragma once
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/key_source.h"
#include "cli/targets.h"

namespace vuzad {

// encrypt and decrypt: the window's run (planner, executor, records, marks,
// marker rule, key check) on each file named, one after the other. A file
// already in the asked state is skipped and said; a file that holds an
// unfinished run of this direction is finished first; one of the other
// direction is refused with the command that finishes it. Ctrl-C or a
// termination request stops the run at its next durable point.
class FileRunCommand : public Command {
public:
    explicit FileRunCommand(bool encrypting) : encrypting_(encrypting) {}
    const char* name() const override { return encrypting_ ? "encrypt" : "decrypt"; }
    const char* summary() const override { return encrypting_ ? "Encrypt files in place" : "Decrypt files in place"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    bool encrypting_;
    std::vector<std::string> paths_;
    TargetRules rules_;
    KeySource key_;
};

class EncryptCommand final : public FileRunCommand {
public:
    EncryptCommand() : FileRunCommand(true) {}
};

class DecryptCommand final : public FileRunCommand {
public:
    DecryptCommand() : FileRunCommand(false) {}
};

}  // namespace vuzad
