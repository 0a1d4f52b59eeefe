// The state options' steps in a command of opterm-emu: checked before the run, the state put back
// before anything watches the board, the state written at its second or at the end.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "sim/board/board.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/listen_address.hpp"
#include "tools/opterm-emu/state_options.hpp"

namespace opterm_emu {

// "" when the options fit a run of `seconds` (a second of the state within the run, no --gdb with
// --save-state, where GDB's monitor save is the way), else why not.
std::string state_options_problem(const StateOptions& states, double seconds,
                                  const std::optional<gdb_server::ListenAddress>& gdb);

// The state files among the paths the command checks together (command_paths.hpp).
void add_state_paths(const StateOptions& states, command_line::CommandPaths& paths);

// With --load-state, puts the file's state on the board and into the emulator and checks that the
// run still has time to go (the state's second before `deadline_cycle`, when one is given).
// Success, or Failed (unreadable) or BadArguments (not a state of this image and board) with one
// line on `err`.
command_line::ExitStatus load_state_option(const StateOptions& states, emulator::Emulator& emulator,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle = {});

// With --save-state, writes the state now; false with one line on `err` when it cannot.
bool save_state_option(const StateOptions& states, emulator::Emulator& emulator, sim::Board& board,
                       const std::string& command, std::ostream& err);

}  // namespace opterm_emu
