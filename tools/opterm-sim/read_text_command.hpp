// `opterm-sim read-text PNG [--region X,Y,W,H]`: the text a panel picture shows, read by exact
// match with the firmware's three fonts (tools/lib/panel_text), one line per run of text.
#pragma once

#include <iosfwd>

#include "tools/lib/command_line/command_table.hpp"

namespace opterm_sim {

command_line::ExitStatus read_text_command(const command_line::Args& args, std::ostream& out,
                                           std::ostream& err);

}  // namespace opterm_sim
