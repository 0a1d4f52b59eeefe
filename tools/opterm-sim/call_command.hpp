// `opterm-sim call`: a monitor for firmware engineers. It resets the simulated board, sets up the
// system clock, then calls firmware operations by name with numeric arguments and prints each
// result.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/opterm-sim/commands.hpp"
#include "tools/opterm-sim/firmware_operations.hpp"

namespace cli {

struct OperationCall {
    const FirmwareOperation* operation = nullptr;
    OperationArguments arguments{};
    std::vector<std::string> argument_texts;  // as the user wrote them, for the echo
};

struct CallOptions {
    std::optional<std::string> fram_image;
    std::optional<std::string> flash_image;
    std::optional<std::string> png;
    std::vector<OperationCall> calls;
};

// A decimal or 0x-prefixed hexadecimal number of at most 32 bits, or nullopt.
std::optional<std::uint32_t> parse_call_number(const std::string& text);

// Parses the arguments after "call"; on error returns nullopt and sets `error`.
std::optional<CallOptions> parse_call(const Args& args, std::string& error);

// Exit status: 0 done, 1 an image or the picture could not be written, 2 bad arguments (nothing
// run), 3 a call did not return within its time or parked the processor.
int call_command(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace cli
