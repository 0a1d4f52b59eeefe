#include "tools/lib/board_state/state_steps.hpp"

#include <cstdio>
#include <ostream>

namespace board_state {

std::string state_seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

command_line::ExitStatus load_state_option(const StateOptions& states, ProcessorState& processor,
                                           sim::Board& board, const std::string& command,
                                           std::ostream& err,
                                           std::optional<std::uint64_t> deadline_cycle) {
    if (!states.load) {
        return command_line::ExitStatus::Success;
    }
    Refusal refusal = Refusal::Unreadable;
    if (const std::string error = load_state(*states.load, processor, board, refusal);
        !error.empty()) {
        return command_line::fail(err, command, "--load-state: " + error,
                                  refusal == Refusal::Unreadable
                                      ? command_line::ExitStatus::Failed
                                      : command_line::ExitStatus::BadArguments);
    }
    const std::uint64_t now = board.clock.now();
    if (deadline_cycle && now >= *deadline_cycle) {
        return command_line::fail(err, command,
                                  "--load-state: the state is at " +
                                      state_seconds_text(sim::Clock::seconds(now)) +
                                      ", not before the run's end",
                                  command_line::ExitStatus::BadArguments);
    }
    if (states.save_at && sim::Clock::cycles_from_seconds(*states.save_at) <= now) {
        return command_line::fail(err, command,
                                  "--save-state @" + state_seconds_text(*states.save_at) +
                                      " is not after the loaded state's " +
                                      state_seconds_text(sim::Clock::seconds(now)),
                                  command_line::ExitStatus::BadArguments);
    }
    return command_line::ExitStatus::Success;
}

bool save_state_option(const StateOptions& states, ProcessorState& processor, sim::Board& board,
                       const std::string& command, std::ostream& err) {
    if (!states.save) {
        return true;
    }
    if (const std::string error = save_state(*states.save, processor, board); !error.empty()) {
        command_line::write_error(err, command, "--save-state: " + error);
        return false;
    }
    return true;
}

command_line::ExitStatus save_after_calls(command_line::ExitStatus status,
                                          const StateOptions& states, ProcessorState& processor,
                                          sim::Board& board, const std::string& command,
                                          std::ostream& out, std::ostream& err) {
    if (status != command_line::ExitStatus::Success || !states.save) {
        return status;
    }
    if (!save_state_option(states, processor, board, command, err)) {
        return command_line::ExitStatus::Failed;
    }
    out << "state: " << *states.save << "\n";
    return status;
}

}  // namespace board_state
