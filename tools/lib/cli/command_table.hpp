// A program made of commands (opterm-sim, opterm-emu): each command takes the arguments after its
// name and returns the process exit status: 0 done, 1 an output could not be written, 2 bad
// arguments (with a message on `err`), 3 the firmware stopped (parked the processor, or a fault).
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* synopsis;  // one usage line, after the program's name
    const char* summary;   // what it does, indented under the usage line
    int (*run)(const Args& args, std::ostream& out, std::ostream& err);
};

// Runs the command that `args` names first with the arguments after it, and returns its status.
// "--help", "-h" and "help" print the usage on `out`; no command, an unknown one, or a command that
// refuses its arguments (status 2) print it on `err` after the message.
int run_command_table(std::string_view program, std::span<const Command> commands, const Args& args,
                      std::ostream& out, std::ostream& err);

}  // namespace cli
