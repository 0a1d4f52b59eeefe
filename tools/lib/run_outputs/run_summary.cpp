#include "tools/lib/run_outputs/run_summary.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_setup/register_checks.hpp"
#include "tools/lib/command_line/number_text.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace run_outputs {

namespace {

std::string stop_text(const RunStop& stop, const sim::Board& board) {
    switch (stop.end) {
        case RunEnd::Parked:
            return "the firmware parked the processor in its fault handler";
        case RunEnd::Fault:
            return "the run stopped at a fault: " + stop.fault_title;
        case RunEnd::Interrupted:
            return command_line::interrupted_text(board.clock.now());
        case RunEnd::PowerLost:
            return board_setup::power_lost_text(board.power_lost_at.value_or(board.clock.now()));
        case RunEnd::Deadline:
            break;
    }
    return "the run stopped at its deadline";
}

}  // namespace

RunStop with_power_loss(const RunStop& stop, const sim::Board& board) {
    if (stop.end == RunEnd::Interrupted && board.power_lost_at) {
        return {RunEnd::PowerLost, ""};
    }
    return stop;
}

command_line::ExitStatus run_stop_status(const RunStop& stop) {
    switch (stop.end) {
        case RunEnd::Deadline:
            return command_line::ExitStatus::Success;
        case RunEnd::Interrupted:
            return command_line::ExitStatus::Interrupted;
        case RunEnd::Parked:
        case RunEnd::Fault:
        case RunEnd::PowerLost:
            break;
    }
    return command_line::ExitStatus::FirmwareStopped;
}

void write_run_summary(std::ostream& out, const sim::Board& board, double wall_seconds,
                       const run_options::RunOptions& options, std::size_t uart_bytes_sent,
                       const RunStop& stop, const WrittenOutputs& written) {
    const auto& stats = board.display.stats();
    out << "simulated " << command_line::fixed(sim::Clock::seconds(board.clock.now()), 3)
        << " s in " << command_line::fixed(wall_seconds, 2) << " s wall: " << stats.register_writes
        << " controller register writes, " << stats.pixels_written << " pixels written, "
        << stats.violations.total() << " protocol violations; clock chip "
        << board.clock_chip.date_time_text() << "\n";
    out << stop_text(stop, board) << "\n";
    board_setup::write_fault_line(out, options.faults);
    board_setup::write_unmodelled_registers_line(out, board.bus);
    const auto& bus = board.bus.counters();
    if (bus.unmapped + bus.unclocked != 0) {
        out << "warning: " << bus.unmapped << " accesses to unmapped registers and "
            << bus.unclocked << " to modules with their clock off\n";
    }
    const bool noise = std::any_of(
        options.faults.begin(), options.faults.end(),
        [](const sim::PlannedFault& fault) { return fault.kind == sim::FaultKind::UartNoise; });
    if (noise) {
        const auto& uart = board.uart0.receive_counts();
        out << "UART0 with noise: " << uart.sent << " bytes sent, " << uart.arrived << " arrived, "
            << uart.stored << " received (" << uart.framing_errors << " with a framing error), "
            << uart.taken << " taken by the firmware, " << uart.overruns << " lost to a full FIFO, "
            << uart.lost_while_off << " lost with the receiver off\n";
    }
    if (options.uart_in) {
        const auto& uart = board.uart0.receive_counts();
        out << "UART0: " << uart_bytes_sent << " bytes sent at 9600 baud, " << uart.arrived
            << " arrived, " << uart.stored << " received, " << uart.taken
            << " taken by the firmware, " << uart.overruns << " lost to a full FIFO, "
            << uart.lost_while_off << " lost with the receiver off\n";
        if (!board.uart0.receiver_was_enabled()) {
            out << "UART0: the firmware never enabled reception\n";
        }
    }
    out << "panel picture: " << options.png << (written.png ? "" : " not written") << "\n";
    if (written.trace) {
        tracing::write_trace_lines(out, {options.vcd, options.trace});
    } else if (options.vcd) {
        out << "bus trace: " << *options.vcd << " not written\n";
    }
}

}  // namespace run_outputs
