#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/reporter.h"

namespace CLI {
class App;
}

namespace vuzad {

// What every command is given when it runs.
struct CliContext {
    Reporter& out;
    std::string origin;  // the current folder when the program started
};

// One command of vuzad-cli: its name and one-line summary, its own options
// and arguments on its CLI11 subcommand, and its work. run returns the exit
// status (see exit_status.h).
class Command {
public:
    virtual ~Command() = default;
    virtual const char* name() const = 0;
    virtual const char* summary() const = 0;
    virtual void define(CLI::App& command) = 0;
    virtual int run(CliContext& context) = 0;
};

// Every command, in the order --help lists them.
std::vector<std::unique_ptr<Command>> allCommands();

// The whole program on its arguments (argv as main has it); the exit status.
int runCommandLine(int argc, char** argv);

}  // namespace vuzad
