#include "tools/opterm-sim/call_command.hpp"

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "firmware/board/system_clock.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "tools/lib/call_monitor/call_list.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/run_outputs/bus_fault_report.hpp"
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

// The firmware compiled for the host, run on the board through the register seam.
class HostRunner final : public call_monitor::OperationRunner {
  public:
    explicit HostRunner(sim::Board& board) : board_(board) {}

    std::string reset() override {
        running_ = "mcu_clock_init() at reset";
        const std::string failed = run_for_a_call(board_, reset_entry);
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
    std::string running_;  // the step that runs or ran last, for the fault report
};

}  // namespace

command_line::ExitStatus call_command(const command_line::Args& args, std::ostream& out,
                                      std::ostream& err) {
    std::string error;
    auto options = call_monitor::parse_call(args, error);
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

    if (const command_line::ExitStatus refused =
            call_monitor::check_call_outputs(*options, "opterm-sim", {}, err);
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
    HostRunner runner(*board);
    return stop_on_signals.after_signal(
        call_monitor::run_calls(*board, *options, runner, uart_input, "opterm-sim", out, err), err,
        "opterm-sim call");
}

}  // namespace opterm_sim
