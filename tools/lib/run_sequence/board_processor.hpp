// The processor that runs the firmware on the simulated board, as the run sequence sees it: the
// firmware compiled for the host (opterm-sim) or the image in the emulator (opterm-emu). Everything
// around the run (outputs checked, memory images, trace, faults, recording, window, progress,
// summary) is the same for both and lives in run_sequence.hpp; only these steps differ.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_setup/outside_inputs.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/run_outputs/run_summary.hpp"

namespace run_sequence {

class BoardProcessor {
  public:
    virtual ~BoardProcessor() = default;

    // The files the processor reads besides the command's options (the image), for the check of
    // every path of the command before anything runs.
    virtual void add_paths(command_line::CommandPaths& /*paths*/) const {}

    // Once the outputs are checked and the window is open, before the board exists: what the
    // processor needs from outside the board (GDB's listening socket). Success, or the status with
    // one line on `err`.
    virtual command_line::ExitStatus open(std::ostream& /*err*/) {
        return command_line::ExitStatus::Success;
    }

    // Puts the firmware on the fresh board, before its memory images are attached. Success, or the
    // status with one line on `err`.
    virtual command_line::ExitStatus attach(sim::Board& board, std::ostream& err) = 0;

    // Once the memory images are attached and before anything watches the board (trace, UART
    // input, faults, recorder): where the run starts, a saved state put back on the board, say.
    // Success, or the status with one line on `err`.
    virtual command_line::ExitStatus start_from(sim::Board& /*board*/, std::ostream& /*err*/) {
        return command_line::ExitStatus::Success;
    }

    // With --record, before the run: where the processor notes what a debugger does (the
    // record's debugger entries); `recorder` outlives the run.
    virtual void record_into(board_setup::InputRecorder& /*recorder*/) {}

    // With --replay, before the board exists: the record's debugger entries, in order, to apply
    // at their places in the run. "" or why the processor cannot (one line).
    virtual std::string replay_debugger(std::vector<board_setup::OutsideInput> entries) {
        return entries.empty() ? "" : "its GDB entries are replayed by opterm-emu only";
    }

    // Whether the progress line may show (it would stand still while a debugger holds the run).
    virtual bool shows_progress() const { return true; }

    // Runs the firmware from its reset entry until `deadline_cycle`, ending on a finished frame,
    // and says how the run ended.
    virtual run_outputs::RunStop run(sim::Board& board, std::uint64_t deadline_cycle,
                                     std::ostream& err) = 0;

    // After the summary: the processor's own figures on `out`, and its fault report on `err` when
    // the run ended at a fault.
    virtual void write_closing(const sim::Board& board, std::ostream& out, std::ostream& err) = 0;
};

}  // namespace run_sequence
