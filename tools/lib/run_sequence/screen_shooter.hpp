// The runner that takes the screens' pictures, as the `screens` and `screen` sequences see it: the
// firmware compiled for the host (opterm-sim) or the image in the emulator (opterm-emu). The
// steps around it (pictures checked, window, recording, pictures and closing lines written) are the
// same for both and live in screens_run.hpp.
#pragma once

#include <iosfwd>
#include <vector>

#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/live_window/live_run.hpp"
#include "tools/lib/recording/frame_recorder.hpp"
#include "tools/lib/run_sequence/screen_pictures.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace run_sequence {

// What a run of the screens does beside taking them: each part absent when null or empty.
struct ShotRun {
    recording::Recording* recording = nullptr;  // the panel recorded as the run goes
    live_window::LiveRun* live = nullptr;       // shown in its window and paced
    tracing::TraceRequest trace;                // the board's wires traced over the whole run
    sim::FaultPlan faults;                      // put on the board before the run
    bool strict_registers = false;              // an unmodelled register's access is a fault
};

class ScreenShooter {
  public:
    virtual ~ScreenShooter() = default;

    // The files the shooter reads besides the command's options (the image), for the check of every
    // path of the command before anything runs.
    virtual void add_paths(command_line::CommandPaths& /*paths*/) const {}

    // Once the pictures are checked and the window is open, before the run: what the shooter
    // needs from outside the board (GDB's listening socket). Success, or the status with one line
    // on `err`.
    virtual command_line::ExitStatus open(std::ostream& /*err*/) {
        return command_line::ExitStatus::Success;
    }

    // Runs, on a fresh board, the start-up and then the presentation (`only` 0) or screen `only`
    // alone, and appends a shot per screen to `shots`. Success, or the status with its messages on
    // `err`.
    virtual command_line::ExitStatus take(int only, std::vector<ScreenShot>& shots,
                                          const ShotRun& run, std::ostream& err) = 0;

    // After the pictures and their lines, however the run ended: the runner's own figures.
    virtual void write_closing(std::ostream& /*out*/) {}
};

}  // namespace run_sequence
