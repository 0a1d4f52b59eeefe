// The one way a bench board reports a refusal: an exception of one kind with one line for the
// user. The Python module turns each kind into its own Python exception class.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

enum class ErrorKind {
    BadName,          // no operation, pin, fault, variable or memory of that name
    BadRange,         // a number outside what the call takes (a time, an address, an argument)
    Timeout,          // a condition not met within its time limit
    FirmwareStopped,  // the firmware faulted, parked the processor or lost power
    BoardInUse,       // a second host-built board while one is open
    File,             // a file that cannot be read or written
    NotInThisRunner,  // what only the other runner does (the image's coverage: emu alone)
};

class BenchError : public std::runtime_error {
  public:
    BenchError(ErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

  private:
    ErrorKind kind_;
};

[[noreturn]] inline void fail(ErrorKind kind, const std::string& message) {
    throw BenchError(kind, message);
}

// "unknown pin 'PX9'", with "; did you mean 'PD1'?" when a known name is one slip away.
[[noreturn]] void fail_unknown(std::string_view what, std::string_view name,
                               std::span<const std::string_view> known);

}  // namespace bench
