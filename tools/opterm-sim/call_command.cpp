#include "tools/opterm-sim/call_command.hpp"

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "firmware/board/system_clock.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "tools/lib/board_state/state_options.hpp"
#include "tools/lib/board_state/state_steps.hpp"
#include "tools/lib/call_monitor/call_list.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/run_outputs/bus_fault_report.hpp"
#include "tools/opterm-sim/host_state.hpp"
#include "tools/opterm-sim/operation_thunks.hpp"

namespace opterm_sim {

namespace {

// What the firmware run does; the runner takes a plain function as entry, so it reaches its call
// through these.
const call_monitor::OperationCall* g_call = nullptr;
std::uint32_t g_result = 0;

// The reset of the board as the firmware sees it: its variables zeroed, then the system clock.
void reset_entry() {
    zero_firmware_ram();
    mcu_clock_init();
}

void call_entry() {
    g_result = call_firmware_operation(*g_call->operation, g_call->arguments);
}

// Runs `entry` on the board for at most kCallDeadlineSeconds; "" when it returned, else why not.
std::string run_for_a_call(sim::Board& board, void (*entry)()) {
    const std::uint64_t deadline =
        board.clock.now() + sim::Clock::cycles_from_seconds(call_monitor::kCallDeadlineSeconds);
    switch (sim::run_until(board, deadline, entry)) {
        case sim::RunEnd::Returned:
            return "";
        case sim::RunEnd::Parked:
            return "the firmware parked the processor in a fault handler";
        case sim::RunEnd::Fault:
            return "stopped by a fault";
        case sim::RunEnd::Interrupted:
            return command_line::interrupted_text(board.clock.now());
        case sim::RunEnd::Deadline:
            break;
    }
    return call_monitor::not_returned_text();
}

// The firmware compiled for the host, run on the board through the register seam. From a saved
// state (`firmware` says the firmware was reset before it), the calls start where the state left
// the firmware, without a reset.
class HostRunner final : public call_monitor::OperationRunner {
  public:
    HostRunner(sim::Board& board, HostFirmwareState& firmware)
        : board_(board), firmware_(firmware) {}

    std::string reset() override {
        if (firmware_.reset_done()) {
            return "";
        }
        running_ = "mcu_clock_init() at reset";
        const std::string failed = run_for_a_call(board_, reset_entry);
        firmware_.set_reset_done(failed.empty());
        return failed.empty() ? "" : running_ + ": " + failed;
    }

    std::string call(const call_monitor::OperationCall& call, std::uint32_t& result) override {
        running_ = call_monitor::call_text(call);
        g_call = &call;
        const std::string failed = run_for_a_call(board_, call_entry);
        g_call = nullptr;
        result = g_result;
        return failed;
    }

    void write_failure_details(std::ostream& err) const override {
        if (board_.bus_fault) {
            run_outputs::write_bus_fault_report(err, "opterm-sim", board_, *board_.bus_fault,
                                                running_);
        }
    }

  private:
    sim::Board& board_;
    HostFirmwareState& firmware_;
    std::string running_;  // the step that runs or ran last, for the fault report
};

}  // namespace

command_line::ExitStatus call_command(const command_line::Args& args, std::ostream& out,
                                      std::ostream& err) {
    std::string error;
    command_line::Args rest = args;
    board_state::StateOptions states;
    if (!board_state::take_call_state_options(rest, states, error)) {
        return command_line::fail(err, "opterm-sim call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    auto options = call_monitor::parse_call(rest, error);
    if (!options) {
        return command_line::fail(err, "opterm-sim call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    if (const command_line::ExitStatus unread =
            call_monitor::load_call_script(*options, std::cin, error);
        unread != command_line::ExitStatus::Success) {
        return command_line::fail(err, "opterm-sim call", error, unread);
    }
    if (options->list) {
        call_monitor::write_operation_list(out);
        return command_line::ExitStatus::Success;
    }

    command_line::CommandPaths state_paths;
    board_state::add_state_paths(states, state_paths);
    if (const command_line::ExitStatus refused =
            call_monitor::check_call_outputs(*options, "opterm-sim", std::move(state_paths), err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    const command_line::StopOnSignals stop_on_signals;
    sim::set_vector_table(g_pfnVectors.handlers.data(), g_pfnVectors.handlers.size());
    auto board = std::make_unique<sim::Board>();
    std::shared_ptr<board_setup::UartInput> uart_input;
    if (const command_line::ExitStatus refused =
            call_monitor::open_call_input(*options, "opterm-sim", err, uart_input);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    if (const command_line::ExitStatus refused = board_setup::attach_memory_images(
            *board, call_monitor::memory_image_files(*options), "opterm-sim", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    // Before anything watches the board, as a reset would be.
    HostFirmwareState firmware(false);
    if (const command_line::ExitStatus refused =
            board_state::load_state_option(states, firmware, *board, "opterm-sim call", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    HostRunner runner(*board, firmware);
    return board_state::save_after_calls(
        stop_on_signals.after_signal(
            call_monitor::run_calls(*board, *options, runner, uart_input, "opterm-sim", out, err),
            err, "opterm-sim call"),
        states, firmware, *board, "opterm-sim call", out, err);
}

}  // namespace opterm_sim
