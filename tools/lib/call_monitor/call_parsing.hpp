// The arguments of a `call` command, the same for opterm-sim and opterm-emu: the memory image
// files, the panel picture, and the operations by name with their numeric arguments, split at
// commas and checked against each operation's arity and parameter limits.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/command_table.hpp"
#include "tools/lib/operation_table/operation_description.hpp"
#include "tools/lib/tracing/trace_options.hpp"

namespace call_monitor {

struct OperationCall {
    const operation_table::FirmwareOperation* operation = nullptr;
    operation_table::OperationArguments arguments{};
    std::vector<std::string> argument_texts;  // as the user wrote them, for the echo
};

struct CallOptions {
    std::optional<std::string> fram_image;
    std::optional<std::string> flash_image;
    bool image_snapshot = false;    // run on copies of the images (the files only read)
    bool wait_for_images = false;   // wait for an image another run holds instead of refusing
    bool strict_registers = false;  // an access to a register the board does not model faults
    std::optional<std::string> png;
    int scale = 1;                   // the picture enlarged this many times
    std::optional<std::string> vcd;  // the trace of the board's wires over all the calls
    tracing::TraceChoice trace;
    std::vector<OperationCall> calls;
    bool list = false;      // --list: show the operations instead of calling any
    sim::FaultPlan faults;  // --fault NAME[@S] (docs/faults.md)
    // UART0's receive line fed from a file, or "-" for standard input, as for run.
    std::optional<std::string> uart_in;
    // --script FILE|-: the operations one per line, read by load_call_script.
    std::optional<std::string> script;
};

// The longest script taken: far beyond any session by hand, short of a stream without end.
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;

// A decimal or 0x-prefixed hexadecimal number of at most 32 bits, or nullopt.
std::optional<std::uint32_t> parse_call_number(const std::string& text);

// Parses the arguments after "call" (after the image for opterm-emu); on error returns nullopt and
// sets `error`. An unknown operation's error suggests the nearest known name. The operations of a
// --script are read afterwards, by load_call_script.
std::optional<CallOptions> parse_call(const command_line::Args& args, std::string& error);

// Reads the operations of options.script (a file, or `standard_input` for "-") into options.calls:
// one operation and its arguments per line (commas between several on a line allowed too), "#"
// beginning a comment to the end of its line, blank lines skipped. Success (and nothing done
// without a script), Failed when the file cannot be read, BadArguments for a line that is no call
// ("--script FILE:LINE: what") or a script without operations; `error` says why.
command_line::ExitStatus load_call_script(CallOptions& options, std::istream& standard_input,
                                          std::string& error);

}  // namespace call_monitor
