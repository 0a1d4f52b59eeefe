// A GTKWave save file for a trace written by sim::VcdWriter: opened in GTKWave
// (`gtkwave FILE.gtkw`), it loads the trace and shows its wires in one group per bus, in the
// order and scopes the trace declares them, the display bus's data lines PG7..PG0 also as one byte
// in hexadecimal, the view spanning the dump from its first time stamp to its last.
#pragma once

#include <cstdint>
#include <string>

#include "sim/trace/trace_wires.hpp"

namespace tracing {

// The stretch of the dump the view opens on: from its first time stamp to its last (the same
// while the end is not known yet).
struct GtkwView {
    std::uint64_t start_ns = 0;
    std::uint64_t end_ns = 0;
};

// The save file's text for the trace at `vcd_path` of `wires` shown over `view`. GTKWave looks for
// the trace at the absolute path first, then beside the save file.
std::string gtkw_save_text(const std::string& vcd_path, const std::string& gtkw_path,
                           sim::WireSet wires, GtkwView view);

// Writes gtkw_save_text() to `gtkw_path`, creating missing parent folders; false with a message in
// `error` when it cannot be written.
bool write_gtkw_save_file(const std::string& gtkw_path, const std::string& vcd_path,
                          sim::WireSet wires, GtkwView view, std::string& error);

}  // namespace tracing
