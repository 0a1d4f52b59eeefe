// The lines that close a run on the simulated board, whichever way the firmware ran (compiled for
// the host, or the image in the emulator): simulated and wall time, the display controller's
// counts, the clock chip's date and time, what stopped the run, bus accesses that found no model or
// an unclocked module, the UART bytes when some were sent, and where the outputs went.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "sim/board.hpp"
#include "tools/lib/cli/run_options.hpp"

namespace cli {

// What stopped a run: its deadline, the firmware parking the processor in its fault handler, a
// fault the runner stopped at (an access the chip refuses, ...), named by its report's title, or
// Ctrl-C / SIGTERM.
struct RunStop {
    enum class Kind { Deadline, Parked, Fault, Interrupted };
    Kind kind = Kind::Deadline;
    std::string fault_title;  // with Fault
};

void write_run_summary(std::ostream& out, const sim::Board& board, double wall_seconds,
                       const RunOptions& options, std::size_t uart_bytes_sent, const RunStop& stop);

}  // namespace cli
