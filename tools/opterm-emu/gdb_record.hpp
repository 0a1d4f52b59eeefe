// A GDB session in the record of a run (run --gdb --record) and its replay without GDB (run
// --replay): each thing GDB did becomes a debugger entry of the record at the board's cycle and
// the count of executed instructions, and the replay runs the image to each entry's place and
// does there what GDB did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_setup/outside_inputs.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/session_events.hpp"

namespace opterm_emu {

// What `recorder` keeps of the session's events while `emulator` runs on `board`.
gdb_server::SessionRecorder record_session(board_setup::InputRecorder& recorder,
                                           const emulator::Emulator& emulator,
                                           const sim::Board& board);

struct GdbReplayEnd {
    // Deadline: every entry was applied (the run goes on to its end); else how the run ended
    // before (Interrupted at a kill, Fault, a stop requested).
    emulator::RunEnd end = emulator::RunEnd::Deadline;
    // Set when the run did not pass an entry's place: the record is of another run.
    std::string error;
};

// Runs the image to each entry's place and applies it there. `finish_at`: the run's finish point,
// looked at on the way as the run that was recorded looked at it.
GdbReplayEnd replay_gdb_entries(emulator::Emulator& emulator, sim::Board& board,
                                const std::vector<board_setup::OutsideInput>& entries,
                                std::optional<std::uint32_t> finish_at);

}  // namespace opterm_emu
