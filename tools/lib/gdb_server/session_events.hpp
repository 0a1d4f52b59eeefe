// What a GDB session does to the image that a record of the run keeps (opterm-emu run --gdb
// --record): the writes that change the processor or the board (memory, one register, all
// registers, the monitor's processor reset), the halts and the end GDB gave the run. Each happens
// between two instructions; whoever records it adds the board's cycle and the count of executed
// instructions there, and a replay applies the writes at that very boundary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace gdb_server {

struct SessionEvent {
    enum class Kind : std::uint8_t {
        MemoryWrite,     // `place`: the address; `bytes` as GDB sent them (M, X)
        RegisterWrite,   // `place`: GDB's register number; `bytes` little-endian (P, a resume at
                         // an address for the PC)
        RegistersWrite,  // `bytes`: every register in the layout of `g` (G)
        Reset,           // monitor reset
        Halt,    // `why`: "breakpoint", "watchpoint", "step", "interrupt", "fault", "attach"
        Detach,  // `why`: "detach" (GDB detached), "gone" (GDB went away)
        Kill     // GDB killed the run: it ends here
    };
    Kind kind = Kind::Halt;
    std::uint32_t place = 0;
    std::vector<std::uint8_t> bytes;
    std::string why;
};

// Told each event as it happens; empty: the session is not recorded.
using SessionRecorder = std::function<void(const SessionEvent&)>;

// Whether `event` changes the image or the board when replayed (the writes and the reset).
bool changes_image(const SessionEvent& event);

// Does again what `event` did, as the session did it (a memory write that met a register it may
// not write stops there, as it did then). Events that change nothing do nothing.
void replay_session_event(const SessionEvent& event, emulator::Emulator& emulator,
                          sim::Board& board);

}  // namespace gdb_server
