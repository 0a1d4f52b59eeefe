#include "tools/lib/call_monitor/call_session.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <utility>

#include "sim/core/stop_request.hpp"
#include "sim/faults/fault_plan.hpp"
#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_setup/register_checks.hpp"
#include "tools/lib/board_setup/uart_input.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/operation_table/interrupt_entries.hpp"
#include "tools/lib/pictures/picture_scale.hpp"
#include "tools/lib/pictures/png_writer.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace call_monitor {

namespace {

std::string milliseconds(std::uint64_t cycles) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f ms", sim::Clock::seconds(cycles) * 1000.0);
    return text;
}

// Saves the memory images and writes the panel when asked, each whether or not the other failed;
// Success, or Failed when an output failed. `png_written` tells whether the panel is in its file.
command_line::ExitStatus finish(sim::Board& board, const CallOptions& options,
                                std::string_view tool, std::ostream& out, std::ostream& err,
                                bool& png_written) {
    command_line::ExitStatus status = command_line::ExitStatus::Success;
    if (const std::string unsaved = board.save_images(); !unsaved.empty()) {
        status = command_line::fail(err, tool, unsaved, command_line::ExitStatus::Failed);
    }
    std::string error;
    png_written =
        options.png && pictures::write_scaled_png(*options.png, sim::DisplayController::kWidth,
                                                  sim::DisplayController::kHeight,
                                                  board.display.panel_rgb(), options.scale, &error);
    if (options.png && !png_written) {
        status = command_line::fail(err, tool, "cannot write the panel picture: " + error,
                                    command_line::ExitStatus::Failed);
    }
    board_setup::write_snapshot_note(out, board);
    board_setup::write_unmodelled_registers_line(out, board.bus);
    return status;
}

// "" when `call` may run now, else why not: a handler that only its interrupt enters, while that
// interrupt is not pending.
std::string refusal_of(sim::Board& board, const OperationCall& call) {
    const operation_table::InterruptEntry* entry =
        operation_table::interrupt_entry(call.operation->name);
    if (entry == nullptr) {
        return "";
    }
    const std::optional<std::uint32_t> status = board.bus.peek(entry->status_address);
    if (status && (*status & entry->pending_bits) != 0) {
        return "";
    }
    char value[16] = "unreadable";
    if (status) {
        std::snprintf(value, sizeof value, "0x%08X", static_cast<unsigned>(*status));
    }
    return "refused: only " + std::string(entry->interrupt) + " enters " +
           std::string(entry->handler) + ", and it is not pending (" +
           std::string(entry->status_name) + " " + value + "); " + std::string(entry->how_to_raise);
}

void write_uart_line(std::ostream& out, const sim::Uart& uart) {
    const sim::Uart::ReceiveCounts& counts = uart.receive_counts();
    out << "UART0: " << counts.sent << " bytes sent at 9600 baud, " << counts.stored
        << " received, " << counts.taken << " taken by the firmware\n";
}

}  // namespace

std::string call_text(const OperationCall& call) {
    std::string text{call.operation->name};
    text += '(';
    for (std::size_t i = 0; i < call.argument_texts.size(); ++i) {
        text += (i == 0 ? "" : ", ") + call.argument_texts[i];
    }
    return text + ')';
}

std::string hex_text(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string not_returned_text() {
    char text[96];
    std::snprintf(text, sizeof text, "did not return within %.0f s of simulated time",
                  kCallDeadlineSeconds);
    return text;
}

board_setup::MemoryImageFiles memory_image_files(const CallOptions& options) {
    return {options.fram_image, options.flash_image, options.image_snapshot,
            options.wait_for_images};
}

command_line::ExitStatus check_call_outputs(const CallOptions& options, std::string_view tool,
                                            command_line::CommandPaths paths, std::ostream& err) {
    board_setup::add_image_paths(memory_image_files(options), paths);
    if (options.png) {
        paths.written("--png", *options.png);
    }
    tracing::add_trace_paths(options.vcd, options.trace, paths);
    // Standard input ("-") is no file of its own.
    if (options.uart_in && *options.uart_in != "-") {
        paths.read("--uart-in", *options.uart_in);
    }
    if (options.script && *options.script != "-") {
        paths.read("--script", *options.script);
    }
    if (const command_line::PathRefusal refused = paths.refusal()) {
        return command_line::fail(err, std::string(tool) + " call", refused.text, refused.status);
    }
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus open_call_input(const CallOptions& options, std::string_view tool,
                                         std::ostream& err,
                                         std::shared_ptr<board_setup::UartInput>& input) {
    if (!options.uart_in) {
        return command_line::ExitStatus::Success;
    }
    std::string error;
    input = board_setup::UartInput::open(*options.uart_in, STDIN_FILENO, error);
    if (!input) {
        return command_line::fail(err, std::string(tool) + " call", "--uart-in: " + error,
                                  command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus run_calls(sim::Board& board, const CallOptions& options,
                                   OperationRunner& runner,
                                   const std::shared_ptr<board_setup::UartInput>& uart_input,
                                   std::string_view tool, std::ostream& out, std::ostream& err) {
    // A stop requested while the firmware ran ends the call there; the outputs follow as usual. A
    // power cut asks for the stop too: the firmware stopped with the board.
    const auto failure_status = [&board] {
        return sim::stop_requested() && !board.power_lost_at
                   ? command_line::ExitStatus::Interrupted
                   : command_line::ExitStatus::FirmwareStopped;
    };
    const auto failure_text = [&board](const std::string& failed) {
        return board.power_lost_at ? board_setup::power_lost_text(*board.power_lost_at) : failed;
    };
    if (uart_input) {
        board_setup::stream_to_uart(board.uart0, uart_input);
    }
    std::unique_ptr<tracing::BoardTracing> trace;
    if (options.vcd) {
        std::string error;
        trace = tracing::BoardTracing::open(board, *options.vcd, options.trace, error);
        if (!trace) {
            return command_line::fail(err, tool, "cannot write the bus trace: " + error,
                                      command_line::ExitStatus::Failed);
        }
    }
    sim::arm_faults(board, options.faults);
    board.bus.set_strict_registers(options.strict_registers);
    command_line::ExitStatus status = command_line::ExitStatus::Success;
    if (const std::string failed = runner.reset(); !failed.empty()) {
        command_line::write_error(err, std::string(tool) + " call", failure_text(failed));
        runner.write_failure_details(err);
        status = failure_status();
    }
    for (std::size_t i = 0; status == command_line::ExitStatus::Success && i < options.calls.size();
         ++i) {
        const OperationCall& call = options.calls[i];
        const std::uint64_t start = board.clock.now();
        std::uint32_t result = 0;
        if (const std::string refused = refusal_of(board, call); !refused.empty()) {
            command_line::write_error(err, std::string(tool) + " call",
                                      call_text(call) + ": " + refused);
            status = command_line::ExitStatus::BadArguments;
            break;
        }
        // An operation that touches no register offers no safe point of its own.
        const std::string failed = sim::stop_requested()
                                       ? command_line::interrupted_text(start) + " before the call"
                                       : runner.call(call, result);
        if (!failed.empty()) {
            command_line::write_error(err, std::string(tool) + " call",
                                      call_text(call) + ": " + failure_text(failed));
            runner.write_failure_details(err);
            status = failure_status();
            break;
        }
        out << call_text(call);
        if (call.operation->result == operation_table::ResultKind::Number) {
            out << " = " << hex_text(result);
        }
        const std::uint64_t cycles = board.clock.now() - start;
        out << "  (" << milliseconds(cycles) << ", " << cycles << " cycles)\n";
    }
    // Each output is written whether or not another failed; the calls' own end, when it is not a
    // success, says more than an output that failed.
    std::string trace_error;
    command_line::ExitStatus outputs = command_line::ExitStatus::Success;
    const bool traced = !trace || trace->close(trace_error);
    if (!traced) {
        outputs = command_line::fail(err, tool, "cannot write the bus trace: " + trace_error,
                                     command_line::ExitStatus::Failed);
    }
    board_setup::write_fault_line(out, options.faults);
    if (uart_input) {
        write_uart_line(out, board.uart0);
        if (!uart_input->read_error().empty()) {
            command_line::write_error(err, std::string(tool) + " call",
                                      "--uart-in: " + uart_input->read_error());
        }
    }
    if (const auto cut = sim::power_cut_seconds(options.faults); cut && !board.power_lost_at) {
        out << "the power cut did not come: the calls ended at " << milliseconds(board.clock.now())
            << " simulated\n";
    }
    bool png_written = false;
    if (const command_line::ExitStatus saved = finish(board, options, tool, out, err, png_written);
        saved != command_line::ExitStatus::Success) {
        outputs = saved;
    }
    if (status == command_line::ExitStatus::Success && png_written) {
        out << "panel picture: " << *options.png << "\n";
    }
    if (traced) {
        tracing::write_trace_lines(out, {options.vcd, options.trace});
    }
    if (status == command_line::ExitStatus::Success) {
        status = outputs;
    }
    return status;
}

}  // namespace call_monitor
