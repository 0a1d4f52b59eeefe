// A program made of commands (opterm-sim, opterm-emu): each command takes the arguments after its
// name and returns the process exit status (exit_status.hpp), each error with one line on `err`.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/command_line/exit_status.hpp"

namespace command_line {

using Args = std::vector<std::string>;

struct OptionRule;

struct Command {
    const char* name;
    const char* synopsis;  // one usage line, after the program's name
    const char* summary;   // what it does, indented under the usage line
    ExitStatus (*run)(const Args& args, std::ostream& out, std::ostream& err);
    // The command's options as the grammar reads them (option_grammar.hpp); none for a command
    // without options.
    std::span<const OptionRule> options;
};

// Runs the command that `args` names first with the arguments after it, read by the grammar of
// options, and returns its status. "--help", "-h" and "help" print the usage on `out`, "help CMD"
// and "CMD ... --help" (anywhere after the command) that command's alone; "--version" anywhere
// prints the version line. Errors are one line on `err`, "PROGRAM: [COMMAND: ]what went wrong",
// without the usage: no command or an unknown one, or arguments the grammar refuses
// (BadArguments) here, the rest from the commands themselves.
ExitStatus run_command_table(std::string_view program, std::span<const Command> commands,
                             const Args& args, std::ostream& out, std::ostream& err);

}  // namespace command_line
