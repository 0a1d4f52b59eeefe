// --save-state FILE[@S] and --load-state FILE of the commands that save the board's and the
// processor's whole state (both runners' call, opterm-emu's run and screens): the grammar's rules,
// the options taken out of the arguments, the refusal of @S where a command saves only at its end,
// and the files among the paths the command checks together (docs/snapshots.md).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/option_grammar.hpp"

namespace board_state {

struct StateOptions {
    std::optional<std::string> load;
    std::optional<std::string> save;
    std::optional<double> save_at;  // the simulated second; none: at the end of the run
};

// The two options as the grammar of options reads them.
inline constexpr std::array<command_line::OptionRule, 2> kStateOptionRules{
    {{"--save-state", command_line::OptionForm::File},
     {"--load-state", command_line::OptionForm::File}}};

// Takes the state options out of `args`; false with `error` on a bad one (a missing or empty file
// name, a second that is no number above 0).
bool take_state_options(std::vector<std::string>& args, StateOptions& options, std::string& error);

// take_state_options for `call` of either runner, which saves only after its last operation: a
// second (FILE@S) is refused too.
bool take_call_state_options(std::vector<std::string>& args, StateOptions& options,
                             std::string& error);

// The state files among the paths the command checks together (command_paths.hpp).
void add_state_paths(const StateOptions& options, command_line::CommandPaths& paths);

}  // namespace board_state
