// The commands of opterm-sim (see tools/lib/cli/command_table.hpp for their exit statuses).
#pragma once

#include <iosfwd>

#include "tools/lib/cli/command_table.hpp"

namespace cli {

int run_main(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace cli
