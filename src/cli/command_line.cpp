/*
 * Builds the vuzad-cli command line with CLI11 and runs the one subcommand that was parsed. Each
 * command object gets its own subcommand; the one named "new" goes under a "key" group, and every
 * other one hangs off the top level. Help and version end with 0, and any other parse error ends
 * with the bad-usage status. After parsing, it sets up a Reporter for --json or plain text, starts
 * watching stop requests and captures the current folder. The parsed command then runs with that
 * context, and its return value becomes the exit status.
 */
#include <CLI/CLI.hpp>

#include "cli/check_command.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/file_runs.h"
#include "cli/status_command.h"
#include "cli/tool_commands.h"
#include "platform/console.h"
#include "platform/files.h"

namespace vuzad {

namespace {

// The app and every subcommand share this footer, so help on any of them lists the same codes that
// ExitStatus defines.
constexpr const char* ExitStatusHelp =
    "Exit status: 0 every file is as asked; 1 some files were refused, skipped or failed, nothing was lost; "
    "2 a file holds an unfinished run, which the same command with the same key finishes; 3 (check) some files "
    "carry no key check; 64 bad usage or a key refused. Ctrl-C stops at the next safe point.";

}  // namespace

// This order fixes the order in which subcommands are added, so it is also the order they appear
// in help and the order the dispatch loop checks them.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<EncryptCommand>());
    commands.push_back(std::make_unique<DecryptCommand>());
    commands.push_back(std::make_unique<StatusCommand>());
    commands.push_back(std::make_unique<CheckCommand>());
    commands.push_back(std::make_unique<KeyNewCommand>());
    commands.push_back(std::make_unique<EraseCommand>());
    commands.push_back(std::make_unique<StatsCommand>());
    commands.push_back(std::make_unique<RandomCommand>());
    return commands;
}

int runCommandLine(int argc, char** argv) {
    CLI::App app(
        "Vuzad on the command line: encrypts and decrypts files in place with a key of switched-on "
        "positions, with the same runs, records and marks as the window.",
        "vuzad-cli");
    app.footer(ExitStatusHelp);
    app.require_subcommand(1);
    app.set_version_flag("--version", "vuzad-cli 1.0.0");
    bool json = false;
    app.add_flag("--json", json, "One JSON object per file on standard output")->configurable(false);

    std::vector<std::unique_ptr<Command>> commands = allCommands();
    std::vector<std::pair<CLI::App*, Command*>> parsed;
    CLI::App* keyGroup = app.add_subcommand("key", "Keys: key new FILE makes a new random key");
    keyGroup->require_subcommand(1);
    for (const auto& command : commands) {
        // Only the command named "new" is nested, so it is reached as "key new"; all the others
        // are direct subcommands of the app.
        const bool isKey = std::string(command->name()) == "new";
        CLI::App* sub = (isKey ? keyGroup : &app)->add_subcommand(command->name(), command->summary());
        // --json is taken after the command's name too.
        sub->fallthrough();
        sub->footer(ExitStatusHelp);
        command->define(*sub);
        parsed.emplace_back(sub, command.get());
    }
    // Fallthrough on the group as well lets an option such as --json that comes after "key new"
    // pass up to the top-level app.
    keyGroup->fallthrough();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, version or error and returns CLI11's code: 0 for --help and
        // --version, nonzero otherwise, and every nonzero code becomes 64.
        const int code = app.exit(error);
        return code == 0 ? 0 : static_cast<int>(ExitStatus::BadUsage);
    }
    Reporter out(json);
    // Watching starts before any command runs, so stopRequests(), which the commands poll, counts
    // a Ctrl-C from here on.
    watchStopRequests();
    CliContext context{out, currentDirectory()};
    // Commands resolve their targets against this folder, so an empty origin stops everything
    // before any file is touched.
    if (context.origin.empty()) {
        out.note("the current folder cannot be named (was it removed?)");
        return static_cast<int>(ExitStatus::BadUsage);
    }
    // require_subcommand(1) admits a single command, so the first parsed entry is the one to run;
    // the bad-usage return after the loop is only a fallback.
    for (const auto& [sub, command] : parsed)
        if (sub->parsed()) return command->run(context);
    return static_cast<int>(ExitStatus::BadUsage);
}

}  // namespace vuzad
