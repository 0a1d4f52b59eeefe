// The state options' steps in a command of opterm-emu: checked before the run, the state put back
// before anything watches the board, the state written at its second or at the end; the steps of
// both runners (tools/lib/board_state/state_steps.hpp) with the emulator as the processor.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/state_steps.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/listen_address.hpp"
#include "tools/opterm-emu/state_options.hpp"

namespace opterm_emu {

using board_state::add_state_paths;

// "" when the options fit a run of `seconds` (a second of the state within the run, no --gdb with
// --save-state, where GDB's monitor save is the way), else why not.
std::string state_options_problem(const StateOptions& states, double seconds,
                                  const std::optional<gdb_server::ListenAddress>& gdb);

// board_state::load_state_option with the image in `emulator` as the processor.
command_line::ExitStatus load_state_option(const StateOptions& states, emulator::Emulator& emulator,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle = {});

// board_state::save_state_option with the image in `emulator` as the processor.
bool save_state_option(const StateOptions& states, emulator::Emulator& emulator, sim::Board& board,
                       const std::string& command, std::ostream& err);

}  // namespace opterm_emu
