#pragma once

#include <iosfwd>

#include "tools/lib/cli/run_options.hpp"

namespace cli {

// Resets a simulated board, runs the firmware from its reset entry for the given simulated time,
// and writes the panel picture (and the bus trace, if asked). Returns the process exit status.
int run_command(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace cli
