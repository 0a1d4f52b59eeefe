// The lines that close a run on the simulated board, whichever way the firmware ran (compiled for
// the host, or the image in the emulator): simulated and wall time, the display controller's
// counts, the clock chip's date and time, what stopped the run, bus accesses that found no model or
// an unclocked module, the UART bytes when some were sent, and where the outputs went.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "sim/board/board.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/run_options/run_options.hpp"

namespace run_outputs {

// How a run of the firmware ended, whichever runner ran it (each maps its own processor's result,
// sim::RunEnd of the host build or the emulator's, to this): its deadline, the firmware parking
// the processor in its fault handler, a fault the runner stopped at (an access the chip refuses,
// ...), Ctrl-C / SIGTERM, or the board losing power (--fault power-cut@S).
enum class RunEnd { Deadline, Parked, Fault, Interrupted, PowerLost };

// What stopped a run: how it ended, and a fault by its report's title.
struct RunStop {
    RunEnd end = RunEnd::Deadline;
    std::string fault_title;  // with Fault
};

// The stop a run that ended as interrupted had: the board losing power when it did (a power cut
// asks for the stop as Ctrl-C does), else `stop` as it is.
RunStop with_power_loss(const RunStop& stop, const sim::Board& board);

// The exit status of a run's stop: Success at its deadline, FirmwareStopped when the firmware
// stopped (parked, a fault, the board without power), Interrupted.
command_line::ExitStatus run_stop_status(const RunStop& stop);

// Which of a run's outputs are where the summary names them; one that could not be written (its
// error is on standard error) is named "... not written".
struct WrittenOutputs {
    bool png = true;
    bool trace = true;
};

void write_run_summary(std::ostream& out, const sim::Board& board, double wall_seconds,
                       const run_options::RunOptions& options, std::size_t uart_bytes_sent,
                       const RunStop& stop, const WrittenOutputs& written = {});

}  // namespace run_outputs
