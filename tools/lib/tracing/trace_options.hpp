// The options that choose what a trace (--vcd FILE) records and when, the same for run, call and
// screens of both runners: --trace GROUPS (display, i2c2, i2c0, ssi1, uart0, timers, or pin names
// such as PE4, separated by commas; default all), --trace-from S and --trace-to S (simulated
// seconds from the board's power-up), and --gtkw FILE, a GTKWave save file that opens the trace
// with its wires in one group per bus.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sim/trace/trace_wires.hpp"
#include "sim/trace/vcd_writer.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/command_table.hpp"

namespace tracing {

struct TraceChoice {
    sim::WireSet wires = sim::kAllWires;
    std::optional<double> from;  // simulated seconds
    std::optional<double> to;
    bool given = false;               // --trace, --trace-from or --trace-to was given
    std::optional<std::string> gtkw;  // the GTKWave save file
};

// When args[i] is --trace, --trace-from, --trace-to or --gtkw, takes it and its value (moving `i`
// onto the value) and returns true; false with `error` set for a bad value. Returns true with
// `matched` false when args[i] is none of them.
bool take_trace_option(const command_line::Args& args, std::size_t& i, TraceChoice& choice,
                       bool& matched, std::string& error);

// After all options: "" when the choice can be used, else why not (the options need --vcd, the
// window must not be empty).
std::string trace_choice_problem(const TraceChoice& choice, const std::optional<std::string>& vcd);

// The trace's paths, for the check of every path of the command before the run: the trace and
// the save file.
void add_trace_paths(const std::optional<std::string>& vcd, const TraceChoice& choice,
                     command_line::CommandPaths& paths);

// "display,PE4" -> the wires; nullopt with `error` for an unknown name.
std::optional<sim::WireSet> parse_trace_groups(const std::string& text, std::string& error);

sim::TraceWindow trace_window(const TraceChoice& choice);

}  // namespace tracing
