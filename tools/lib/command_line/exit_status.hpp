// How every tool ends: the process exit statuses, and the one way a command fails, with one line
// on standard error and the status to end with.
#pragma once

#include <iosfwd>
#include <string_view>

namespace command_line {

enum class ExitStatus {
    Success = 0,
    // A file could not be read or written (an input, an image that is no image, an output), a
    // check of opterm-budget failed, or the tool itself met an unexpected error.
    Failed = 1,
    BadArguments = 2,
    // The firmware stopped: it parked the processor, made a fault, or the board lost its power.
    FirmwareStopped = 3,
    // Ctrl-C, SIGTERM or SIGHUP ended the command (128 + SIGINT, as a shell reports it).
    Interrupted = 130,
};

// The number the process ends with.
constexpr int exit_code(ExitStatus status) {
    return static_cast<int>(status);
}

// Writes "WHO: WHAT" as one line on `err` ("opterm-sim run: --png: out is a folder, not a file"):
// every error line of every tool.
void write_error(std::ostream& err, std::string_view who, std::string_view what);

// write_error, then returns `status`, for the caller to end with.
ExitStatus fail(std::ostream& err, std::string_view who, std::string_view what, ExitStatus status);

}  // namespace command_line
