#include "tools/opterm-emu/image_state_steps.hpp"

#include <cstdio>
#include <ostream>

#include "tools/lib/board_state/image_state.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/output_paths.hpp"

namespace opterm_emu {

namespace {

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

std::string state_options_problem(const StateOptions& states, double seconds,
                                  const std::optional<gdb_server::ListenAddress>& gdb) {
    if (states.save && gdb) {
        return "--save-state does not go with --gdb: GDB's 'monitor save FILE' saves the state "
               "where the debugger holds the run";
    }
    if (states.save_at && *states.save_at >= seconds) {
        return "--save-state @" + seconds_text(*states.save_at) + " is not before the run's end (" +
               seconds_text(seconds) + ")";
    }
    return "";
}

void add_state_paths(const StateOptions& states, command_line::CommandPaths& paths) {
    if (states.load) {
        paths.read("--load-state", *states.load);
    }
    if (states.save) {
        paths.written("--save-state", *states.save);
    }
}

command_line::ExitStatus load_state_option(const StateOptions& states, emulator::Emulator& emulator,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle) {
    if (!states.load) {
        return command_line::ExitStatus::Success;
    }
    board_state::Refusal refusal = board_state::Refusal::Unreadable;
    if (const std::string error =
            board_state::load_image_state(*states.load, emulator, board, refusal);
        !error.empty()) {
        return command_line::fail(err, command, "--load-state: " + error,
                                  refusal == board_state::Refusal::Unreadable
                                      ? command_line::ExitStatus::Failed
                                      : command_line::ExitStatus::BadArguments);
    }
    const std::uint64_t now = board.clock.now();
    if (deadline_cycle && now >= *deadline_cycle) {
        return command_line::fail(err, command,
                                  "--load-state: the state is at " +
                                      seconds_text(sim::Clock::seconds(now)) +
                                      ", not before the run's end",
                                  command_line::ExitStatus::BadArguments);
    }
    if (states.save_at && sim::Clock::cycles_from_seconds(*states.save_at) <= now) {
        return command_line::fail(err, command,
                                  "--save-state @" + seconds_text(*states.save_at) +
                                      " is not after the loaded state's " +
                                      seconds_text(sim::Clock::seconds(now)),
                                  command_line::ExitStatus::BadArguments);
    }
    return command_line::ExitStatus::Success;
}

bool save_state_option(const StateOptions& states, emulator::Emulator& emulator, sim::Board& board,
                       const std::string& command, std::ostream& err) {
    if (!states.save) {
        return true;
    }
    if (const std::string error = board_state::save_image_state(*states.save, emulator, board);
        !error.empty()) {
        command_line::write_error(err, command, "--save-state: " + error);
        return false;
    }
    return true;
}

}  // namespace opterm_emu
