// Ctrl-C (SIGINT), SIGTERM and SIGHUP (a closed terminal, taken as SIGTERM) during a command that
// runs the firmware (run, call, screens, screen): the first one asks the run to stop at its next
// safe point (sim/core/stop_request.hpp), after which the command writes its outputs as after any
// other end (summary, picture, trace, memory images) and ends with ExitStatus::Interrupted. The
// handlers stay in place for the whole command, the writing of its outputs and a held window
// included: a signal that comes after the run lets the writing finish and ends the command with
// ExitStatus::Interrupted all the same (after_signal). The handler only sets flags. Each signal's
// default action is back in place once it has been taken, so that a second Ctrl-C ends the process
// at once, for a run that does not reach a safe point; every output stays whole even then (each is
// written beside its name and renamed into place, sim/core/replacement_file.hpp).
#pragma once

#include <csignal>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "tools/lib/command_line/exit_status.hpp"

namespace command_line {

class StopOnSignals {
  public:
    // Installs the handlers and clears an earlier request. A signal that the process was started
    // with ignored (a background job of a shell) stays ignored.
    StopOnSignals();
    // Puts the previous actions back and clears the request.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // The status the command ends with: `status`, unless the command would succeed and a signal
    // came after its run (while the outputs were written, or a window was held): then one line
    // "WHO: stopped by SIGINT after the run; its outputs are written" on `err` and Interrupted.
    ExitStatus after_signal(ExitStatus status, std::ostream& err, std::string_view who) const;

  private:
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
    struct sigaction previous_hang_up_ {};
};

// Asks the run to stop at its next safe point as a signal would, for a reason that the summary
// names instead of the signal's ("window closed"). `cause` must outlive the command.
void request_stop_because(const char* cause);

// "SIGINT", "SIGTERM" or "SIGHUP" after such a signal asked for the stop, the cause given to
// request_stop_because, else "stop requested".
std::string stop_cause();

// "interrupted at 7.412 s simulated (SIGINT)", for the board time `cycles`.
std::string interrupted_text(std::uint64_t cycles);

}  // namespace command_line
