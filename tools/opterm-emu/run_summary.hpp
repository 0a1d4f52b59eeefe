// The lines that close a run on the simulated board, in the form opterm-sim prints them: simulated
// and wall time, the display controller's counts, the clock chip's date and time, a parked
// processor, bus accesses that found no model or an unclocked module, the UART bytes when some were
// sent, and where the outputs went.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "sim/board.hpp"
#include "tools/opterm-sim/options.hpp"

namespace emu {

void write_run_summary(std::ostream& out, const sim::Board& board, double wall_seconds,
                       const cli::RunOptions& options, std::size_t uart_bytes_sent);

}  // namespace emu
