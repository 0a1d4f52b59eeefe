// The options of `run`, the same for opterm-sim and opterm-emu: small, strict, and with messages
// that say what was wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/recording/recording_options.hpp"
#include "tools/lib/run_options/live_options.hpp"
#include "tools/lib/tracing/trace_options.hpp"

namespace run_options {

struct RunOptions {
    double seconds = 20.0;
    std::string png;  // empty: the runner's default, default_output(program, "panel.png")
    int scale = 1;    // the picture enlarged this many times
    std::optional<std::string> vcd;
    tracing::TraceChoice trace;  // what --vcd records, and when
    // Image files that keep the FRAM's and the flash's contents across runs.
    std::optional<std::string> fram_image;
    std::optional<std::string> flash_image;
    // --image-snapshot: the run uses copies of the images; the files are only read.
    bool image_snapshot = false;
    // --wait-for-images: an image another run holds is waited for instead of refused.
    bool wait_for_images = false;
    // --strict-registers: an access to a register the board does not model is a fault.
    bool strict_registers = false;
    // The source of UART0's receive line, read as the run goes: a file (a FIFO, a terminal, a
    // device), or "-" for standard input.
    std::optional<std::string> uart_in;
    // Show the progress line on standard error even when it is not a terminal.
    bool progress = false;
    // --frames DIR, --gif FILE, --fps N: the panel recorded as the run goes.
    recording::RecordingOptions recording;
    // --window, --hold, --speed X: the panel shown live, the run paced.
    LiveOptions live;
    // --fault NAME[@S]: the faults put on the board (docs/faults.md).
    sim::FaultPlan faults;
    // --record FILE: what reaches the board from outside, written with its cycles; --replay FILE:
    // given to the board again from such a record (tools/lib/board_setup/outside_inputs.hpp).
    std::optional<std::string> record;
    std::optional<std::string> replay;
};

// Parses the arguments after "run"; on error returns nullopt and sets `error`.
std::optional<RunOptions> parse_run(const std::vector<std::string>& args, std::string& error);

// Fills in the runner's default picture path (under out/sim/ or out/emu/ by `program`) and checks,
// before the run and changing nothing, every path of the run together with `paths` (the files the
// runner reads itself): each output can be written ("--png: why", "--vcd: why", ...) and no two
// paths meet (command_paths.hpp).
command_line::PathRefusal prepare_run_outputs(RunOptions& options, std::string_view program,
                                              command_line::CommandPaths paths = {});

// A strictly positive, finite number of seconds (at most one simulated day), or nullopt.
std::optional<double> parse_seconds(const std::string& text);

}  // namespace run_options
