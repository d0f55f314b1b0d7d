#pragma once
#include <string>
#include <vector>

#include "cli/command.h"

namespace vuzad {

// erase: the window's secure erase of each file named (ten passes, each
// flushed, a random date, then the name removed and its folder flushed),
// after a confirmation on the terminal unless --yes. Links are never
// followed: a link's target is not the link's to erase.
class EraseCommand final : public Command {
public:
    const char* name() const override { return "erase"; }
    const char* summary() const override { return "Overwrite files ten times, then delete them"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    std::vector<std::string> paths_;
    bool yes_ = false;
};

// stats: the statistics panel's figures for a file, as text or as JSON.
class StatsCommand final : public Command {
public:
    const char* name() const override { return "stats"; }
    const char* summary() const override {
        return "Entropy, chi-square, mean, pi, serial correlation and bits of a file";
    }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;

private:
    std::string path_;
    bool follow_ = false;
    bool bytes_ = false;
};

// random: the window's 50,000 random numbers, on standard output.
class RandomCommand final : public Command {
public:
    const char* name() const override { return "random"; }
    const char* summary() const override { return "Write 50,000 random numbers to standard output"; }
    void define(CLI::App& command) override;
    int run(CliContext& context) override;
};

}  // namespace vuzad
