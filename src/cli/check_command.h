#pragma once
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/key_source.h"
#include "cli/targets.h"

namespace vuzad {

// check: whether the key opens each file, judged by the file's key check
// alone (one slow derivation per file); nothing is written. A file without
// a check cannot be checked, and says so with its own exit status.
class CheckCommand final : public Command {
public:
    const char* name() const override { return "check"; }
    const char* summary() const override { return "Check that a key opens encrypted files (nothing is written)"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    std::vector<std::string> paths_;
    TargetRules rules_;
    KeySource key_;
};

// key new: a new key of random positions, written to a new file that only
// its owner may read.
class KeyNewCommand final : public Command {
public:
    const char* name() const override { return "new"; }
    const char* summary() const override { return "Make a new random key in a new file only you can read"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    std::string file_;
    uint32_t positions_ = 256;
};

}  // namespace vuzad
