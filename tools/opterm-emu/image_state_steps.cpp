#include "tools/opterm-emu/image_state_steps.hpp"

#include "tools/lib/board_state/image_state.hpp"

namespace opterm_emu {

std::string state_options_problem(const StateOptions& states, double seconds,
                                  const std::optional<gdb_server::ListenAddress>& gdb) {
    if (states.save && gdb) {
        return "--save-state does not go with --gdb: GDB's 'monitor save FILE' saves the state "
               "where the debugger holds the run";
    }
    if (states.save_at && *states.save_at >= seconds) {
        return "--save-state @" + board_state::state_seconds_text(*states.save_at) +
               " is not before the run's end (" + board_state::state_seconds_text(seconds) + ")";
    }
    return "";
}

command_line::ExitStatus load_state_option(const StateOptions& states, emulator::Emulator& emulator,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle) {
    board_state::ImageProcessorState processor(emulator);
    return board_state::load_state_option(states, processor, board, command, err, deadline_cycle);
}

bool save_state_option(const StateOptions& states, emulator::Emulator& emulator, sim::Board& board,
                       const std::string& command, std::ostream& err) {
    board_state::ImageProcessorState processor(emulator);
    return board_state::save_state_option(states, processor, board, command, err);
}

}  // namespace opterm_emu
