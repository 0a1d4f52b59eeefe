// GDB's `monitor` commands (qRcmd): `panel FILE.png` writes the panel as it stands, `time` tells
// the simulated time, `reset` resets the processor, `save FILE` and `load FILE` write and put back
// the whole state (tools/lib/board_state), `help` lists them.
#pragma once

#include <string>
#include <string_view>

#include "sim/board/board.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace gdb_server {

struct MonitorReply {
    std::string output;  // for GDB's console, each line ending in a newline
    bool ok = true;      // false: the command failed (unknown, or its file cannot be written)
    bool reset = false;  // the processor was reset
};

MonitorReply run_monitor_command(std::string_view command, emulator::Emulator& emulator,
                                 sim::Board& board);

}  // namespace gdb_server
