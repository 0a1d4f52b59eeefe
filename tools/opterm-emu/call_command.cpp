#include "tools/opterm-emu/call_command.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/image_state.hpp"
#include "tools/lib/call_monitor/call_list.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/session.hpp"
#include "tools/opterm-emu/coverage_option.hpp"
#include "tools/opterm-emu/fast_forward_option.hpp"
#include "tools/opterm-emu/gdb_option.hpp"
#include "tools/opterm-emu/gdb_wait.hpp"
#include "tools/opterm-emu/image_argument.hpp"
#include "tools/opterm-emu/image_state_steps.hpp"
#include "tools/opterm-emu/state_options.hpp"

namespace opterm_emu {

namespace {

constexpr const char* kStartUpEnd = "main";
constexpr const char* kClockSetUp = "mcu_clock_init";

// The image in the emulator: each step entered by its symbol, with kCallDeadlineSeconds of
// simulated time. From a saved state (`from_state`), the calls start where the state left the
// image, without a reset.
class ImageRunner final : public call_monitor::OperationRunner {
  public:
    ImageRunner(sim::Board& board, emulator::Emulator& emulator, const GdbWait* gdb,
                std::ostream& err, bool from_state)
        : board_(board), emulator_(emulator), gdb_(gdb), err_(err), from_state_(from_state) {}

    std::string reset() override {
        if (!from_state_) {
            emulator_.reset();
        }
        if (gdb_ != nullptr && !debugger_) {
            if (const std::string held = hold_for_gdb(); !held.empty()) {
                return held;
            }
        }
        if (from_state_) {
            return "";
        }
        const emulator::RunEnd to_main =
            emulator_.run_to(*emulator_.symbols().address_of(kStartUpEnd), deadline());
        if (to_main == emulator::RunEnd::Deadline) {
            return std::string("the start-up did not reach ") + kStartUpEnd + " within " +
                   std::to_string(static_cast<int>(call_monitor::kCallDeadlineSeconds)) +
                   " s of simulated time";
        }
        if (to_main != emulator::RunEnd::Reached) {
            return std::string("the start-up up to ") + kStartUpEnd + ": " + failure(to_main);
        }
        const emulator::RunEnd clock =
            emulator_.call(*emulator_.symbols().address_of(kClockSetUp), {}, deadline());
        return clock == emulator::RunEnd::Returned
                   ? ""
                   : std::string(kClockSetUp) + "() at reset: " + failure(clock);
    }

    std::string call(const call_monitor::OperationCall& call, std::uint32_t& result) override {
        const std::span<const std::uint32_t> arguments(call.arguments.data(),
                                                       call.operation->arity);
        const emulator::RunEnd end = emulator_.call(
            *emulator_.symbols().address_of(call.operation->name), arguments, deadline());
        if (end != emulator::RunEnd::Returned) {
            return failure(end);
        }
        // R0 holds the result in the bits of its type, as the host's cast to a word keeps them.
        result = emulator_.cpu().reg(UC_ARM_REG_R0) & call.operation->result_mask;
        return "";
    }

    void write_failure_details(std::ostream& err) const override {
        emulator_.write_fault_report(err);
    }

  private:
    // Waits for GDB and lets it hold the image at its reset entry; "" once GDB continues it.
    std::string hold_for_gdb() {
        auto connection = await_gdb(*gdb_, "opterm-emu call", emulator_.pc(), err_);
        if (connection) {
            debugger_ = std::make_unique<gdb_server::Attachment>(std::move(connection), emulator_,
                                                                 board_, err_);
        }
        if (!debugger_ || !debugger_->hold()) {
            return "reset: " + command_line::interrupted_text(board_.clock.now());
        }
        return "";
    }

    std::uint64_t deadline() const {
        return board_.clock.now() +
               sim::Clock::cycles_from_seconds(call_monitor::kCallDeadlineSeconds);
    }
    std::string failure(emulator::RunEnd end) const {
        if (end == emulator::RunEnd::Interrupted) {
            return command_line::interrupted_text(board_.clock.now());
        }
        return end == emulator::RunEnd::Fault ? "stopped by a fault"
                                              : call_monitor::not_returned_text();
    }

    sim::Board& board_;
    emulator::Emulator& emulator_;
    const GdbWait* gdb_;
    std::ostream& err_;
    bool from_state_ = false;
    std::unique_ptr<gdb_server::Attachment> debugger_;
};

// The first function the run needs that the image lacks, or "".
std::string missing_function(const emulator::Emulator& emulator,
                             const call_monitor::CallOptions& options) {
    std::vector<std::string_view> needed(options.calls.size());
    std::transform(options.calls.begin(), options.calls.end(), needed.begin(),
                   [](const call_monitor::OperationCall& call) { return call.operation->name; });
    needed.insert(needed.begin(), {kStartUpEnd, kClockSetUp});
    const auto missing = std::find_if(
        needed.begin(), needed.end(),
        [&emulator](std::string_view name) { return !emulator.symbols().address_of(name); });
    return missing == needed.end() ? "" : std::string(*missing);
}

}  // namespace

command_line::ExitStatus call_command(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err) {
    if (args.size() == 1 && args.front() == "--list") {  // the list needs no image
        call_monitor::write_operation_list(out);
        return command_line::ExitStatus::Success;
    }
    if (const std::string problem = image_argument_problem(args, "opterm-emu call", " OP ...");
        !problem.empty()) {
        return command_line::fail(err, "opterm-emu call", problem,
                                  command_line::ExitStatus::BadArguments);
    }
    std::string error;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::optional<gdb_server::ListenAddress> gdb_address;
    if (!take_gdb_options(rest, gdb_address, error)) {
        return command_line::fail(err, "opterm-emu call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    const bool fast_forward = take_fast_forward_option(rest);
    std::optional<std::string> coverage_path;
    if (!take_coverage_option(rest, coverage_path, error)) {
        return command_line::fail(err, "opterm-emu call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    StateOptions states;
    if (!board_state::take_call_state_options(rest, states, error)) {
        return command_line::fail(err, "opterm-emu call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    auto options = call_monitor::parse_call(rest, error);
    if (!options) {
        return command_line::fail(err, "opterm-emu call", error,
                                  command_line::ExitStatus::BadArguments);
    }
    if (const command_line::ExitStatus unread =
            call_monitor::load_call_script(*options, std::cin, error);
        unread != command_line::ExitStatus::Success) {
        return command_line::fail(err, "opterm-emu call", error, unread);
    }
    if (options->list) {
        call_monitor::write_operation_list(out);
        return command_line::ExitStatus::Success;
    }
    command_line::CommandPaths image_path;
    image_path.read("the image", args.front());
    add_coverage_path(coverage_path, image_path);
    add_state_paths(states, image_path);
    if (const command_line::ExitStatus refused =
            call_monitor::check_call_outputs(*options, "opterm-emu", std::move(image_path), err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    const command_line::StopOnSignals stop_on_signals;
    const auto image = elf::load_elf(args.front(), error);
    if (!image) {
        return command_line::fail(err, "opterm-emu call", "cannot load the image: " + error,
                                  command_line::ExitStatus::Failed);
    }
    auto board = std::make_unique<sim::Board>();
    const auto emulator = emulator::Emulator::create(*board, *image, error);
    if (!emulator) {
        return command_line::fail(err, "opterm-emu call", "cannot load the image: " + error,
                                  command_line::ExitStatus::Failed);
    }
    emulator->set_fast_forward(fast_forward);
    if (const std::string missing = missing_function(*emulator, *options); !missing.empty()) {
        return command_line::fail(err, "opterm-emu call", "the image has no function " + missing,
                                  command_line::ExitStatus::BadArguments);
    }
    std::shared_ptr<board_setup::UartInput> uart_input;
    if (const command_line::ExitStatus refused =
            call_monitor::open_call_input(*options, "opterm-emu", err, uart_input);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    if (const command_line::ExitStatus refused = board_setup::attach_memory_images(
            *board, call_monitor::memory_image_files(*options), "opterm-emu", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    CoverageRecording coverage;
    if (const command_line::ExitStatus refused =
            coverage.prepare(coverage_path, args.front(), "opterm-emu call", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    if (const command_line::ExitStatus refused = coverage.start(*emulator, err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    std::unique_ptr<gdb_server::Listener> listener;
    std::optional<GdbWait> gdb_wait;
    if (gdb_address) {
        listener = gdb_server::Listener::open(*gdb_address, error);
        if (!listener) {
            return command_line::fail(err, "opterm-emu call", "--gdb: " + error,
                                      command_line::ExitStatus::Failed);
        }
        gdb_wait.emplace(GdbWait{*listener, gdb_address->host, args.front()});
    }
    // Before anything watches the board, as a reset would be.
    if (const command_line::ExitStatus refused =
            load_state_option(states, *emulator, *board, "opterm-emu call", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    ImageRunner runner(*board, *emulator, gdb_wait ? &*gdb_wait : nullptr, err,
                       states.load.has_value());
    board_state::ImageProcessorState processor(*emulator);
    const command_line::ExitStatus status = board_state::save_after_calls(
        stop_on_signals.after_signal(
            call_monitor::run_calls(*board, *options, runner, uart_input, "opterm-emu", out, err),
            err, "opterm-emu call"),
        states, processor, *board, "opterm-emu call", out, err);
    return coverage.finish(*emulator, *image, status, err);
}

}  // namespace opterm_emu
