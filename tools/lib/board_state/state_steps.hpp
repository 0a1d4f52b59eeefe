// The state options' steps in a command of either runner: the state put back before anything
// watches the board, and written after the command's last step, each failure one line with the
// command's exit status.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/processor_state.hpp"
#include "tools/lib/board_state/state_options.hpp"
#include "tools/lib/command_line/exit_status.hpp"

namespace board_state {

// "12.500 s"
std::string state_seconds_text(double seconds);

// With --load-state, puts the file's state on the board and into the processor and checks that
// the run still has time to go (the state's second before `deadline_cycle`, when one is given,
// and before the second of --save-state FILE@S). Success, or Failed (unreadable) or BadArguments
// (not a state of this firmware and board) with one line on `err`.
command_line::ExitStatus load_state_option(const StateOptions& states, ProcessorState& processor,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle = {});

// With --save-state, writes the state now; false with one line on `err` when it cannot.
bool save_state_option(const StateOptions& states, ProcessorState& processor, sim::Board& board,
                       const std::string& command, std::ostream& err);

// The end of `call` in either runner: after calls that succeeded, --save-state writes the state
// and names it on `out` ("state: FILE"); the status to end with (Failed when it cannot be written).
command_line::ExitStatus save_after_calls(command_line::ExitStatus status,
                                          const StateOptions& states, ProcessorState& processor,
                                          sim::Board& board, const std::string& command,
                                          std::ostream& out, std::ostream& err);

}  // namespace board_state
