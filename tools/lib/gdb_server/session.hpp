// One GDB session over the emulated image: GDB finds the image held where the emulator stands
// (the reset entry for a fresh run) and drives it with the remote protocol's packets: registers
// (registers.hpp), memory (target_memory.hpp), breakpoints and watchpoints, step, continue,
// interrupt, detach, kill and monitor commands (monitor.hpp). Simulated time moves only while the
// image runs. A fault the emulator reports stops the image at the faulting instruction with a
// signal (SIGSEGV for a bad address or jump, SIGBUS for a register access the chip refuses, SIGILL
// for an instruction it cannot execute, SIGABRT for a fault handler entered), its report shown in
// GDB; continuing from there only reports it again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "sim/board/board.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/connection.hpp"
#include "tools/lib/gdb_server/session_events.hpp"

namespace gdb_server {

// How the run ends when nobody stops it (the runner's deadline and finish, see
// Emulator::run_until).
struct RunPlan {
    std::uint64_t deadline_cycle = 0;
    emulator::RunFinish finish;
    // Why GDB cannot run this image backwards ("" when it can: see reverse_history.hpp): a
    // replay must meet nothing from outside the board that it cannot meet again.
    std::string no_reverse;
};

struct SessionEnd {
    // Deadline: the run reached its end (GDB was told the program exited, or had detached);
    // Fault: the image stopped at a fault and GDB detached or killed it; Interrupted: a signal
    // (Ctrl-C) ended the run, or GDB killed it.
    emulator::RunEnd run_end;
    bool killed = false;  // GDB's kill request ended the run
};

// Serves `connection` until the run ends; `log` receives a line when GDB detaches or kills. With
// `listener`, a client that connects after GDB detached or went away (the run going on alone) is
// served in turn, the image held where the run stands; while one is served, others are refused.
// `record`, when not empty, is told what GDB does that a record of the run keeps
// (session_events.hpp).
SessionEnd serve(Connection& connection, emulator::Emulator& emulator, sim::Board& board,
                 const RunPlan& plan, std::ostream& log, Listener* listener = nullptr,
                 const SessionRecorder& record = {});

// GDB's hold on a command that runs the image in steps (opterm-emu call, screens): for as long as
// the object lives, every step of the emulator that a breakpoint, watchpoint, single step,
// interrupt or fault stops is held for GDB, and goes on once GDB continues it; the command's own
// ends of a step (a function returned, a point reached) are not shown to GDB. When GDB detaches
// or goes away the steps go on alone; when it kills the run, the command ends as on Ctrl-C (a stop
// request, sim/core/stop_request.hpp). GDB learns that the program exited when the object ends.
class Attachment {
  public:
    Attachment(std::unique_ptr<Connection> connection, emulator::Emulator& emulator,
               sim::Board& board, std::ostream& log);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Serves GDB, the image held where it stands, until GDB resumes it: false when the session
    // ended instead (GDB killed the run, or a stop was requested).
    bool hold();

  private:
    struct Held;
    emulator::Emulator& emulator_;
    std::unique_ptr<Held> held_;
};

}  // namespace gdb_server
