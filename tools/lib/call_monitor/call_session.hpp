// The part of a `call` command that is the same however the firmware runs (compiled for the host,
// or the image in the emulator): the memory image files, the reset, one line per call with its
// result in hex and its simulated time in milliseconds and processor cycles, the stop at the first
// call that fails, and the outputs at the end. The way of running the firmware comes in as an
// OperationRunner.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "sim/board/board.hpp"
#include "tools/lib/board_setup/memory_images.hpp"
#include "tools/lib/board_setup/uart_input.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"

namespace call_monitor {

// Simulated time each call may take before it counts as hung; far beyond the longest operation
// that returns (a chip erase of the flash takes seconds, the screen presentation about a minute).
inline constexpr double kCallDeadlineSeconds = 120.0;

// "did not return within 120 s of simulated time"
std::string not_returned_text();

// A call as its line shows it: "OP(ARG, ...)" with the arguments as the user wrote them.
std::string call_text(const OperationCall& call);

// A number as the call lines show it: "0x" and at least two upper-case hex digits.
std::string hex_text(std::uint32_t value);

class OperationRunner {
  public:
    virtual ~OperationRunner() = default;

    // Brings the firmware to the state after a reset with the system clock set up. "" when done,
    // else what failed, as it follows "<tool> call: " on the error output.
    virtual std::string reset() = 0;
    // Runs one call to its end and leaves its result in `result` (0 for an operation without one).
    // "" when it returned, else why not, as it follows "<tool> call: OP(ARGS): ".
    virtual std::string call(const OperationCall& call, std::uint32_t& result) = 0;
    // Written after the line of a failure: what a reader needs beyond it (nothing by default).
    virtual void write_failure_details(std::ostream& /*err*/) const {}
};

// The memory image files that `options` names.
board_setup::MemoryImageFiles memory_image_files(const CallOptions& options);

// Before the run, changing nothing: Success when every path of the call (its options' and
// `paths`, the files the runner reads itself) can be used together (command_paths.hpp), else the
// status with one line "<tool> call: --png: ..." on `err`.
command_line::ExitStatus check_call_outputs(const CallOptions& options, std::string_view tool,
                                            command_line::CommandPaths paths, std::ostream& err);

// Before the images are attached, changing nothing: the source of --uart-in opened into `input`
// (left empty without one). Success, or Failed with "<tool> call: --uart-in: ..." on `err`.
command_line::ExitStatus open_call_input(const CallOptions& options, std::string_view tool,
                                         std::ostream& err,
                                         std::shared_ptr<board_setup::UartInput>& input);

// Resets the firmware, with UART0's receive line fed from `uart_input` when there is one, makes
// each call in turn and prints its line on `out`, then saves the memory images and writes the panel
// when asked. Exit status: Success, Failed when an input could not be read or an output written,
// FirmwareStopped when the reset or a call did not return, BadArguments when a call was refused
// (a handler that only its interrupt enters, called while that interrupt is not pending:
// interrupt_entries.hpp), Interrupted when a stop was requested (Ctrl-C; see stop_on_signals.hpp)
// (the outputs are written all the same).
command_line::ExitStatus run_calls(sim::Board& board, const CallOptions& options,
                                   OperationRunner& runner,
                                   const std::shared_ptr<board_setup::UartInput>& uart_input,
                                   std::string_view tool, std::ostream& out, std::ostream& err);

}  // namespace call_monitor
