// The value that follows an option on a command line ("--png FILE"). A value is never itself an
// option: in "--vcd --png out.png" the trace has no file name, rather than a file named "--png".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/lib/command_line/command_table.hpp"

namespace command_line {

// What an option reader did with the option in front of it: not its option, taken with its value,
// or refused with a message.
enum class OptionTaken { NotMine, Taken, Refused };

// The numbers of the options, one written form per kind (docs/command-line.md):
// - a time or a rate (--seconds, --trace-from, --speed, --fault NAME@S) is decimal, digits with
//   an optional fraction: "20", "0.5", "07.250"; no sign, exponent, hexadecimal, spaces, "inf";
// - a count or a choice (--scale, --fps, a screen number) is decimal digits only.
// Leading zeros are allowed in both and never mean octal ("02" is 2). The addresses and data of
// `call` are the monitor's own: decimal or 0x hexadecimal (call_parsing.hpp).

// A decimal time from `lowest` to `highest` (both allowed), or nullopt.
std::optional<double> parse_number_within(const std::string& text, double lowest, double highest);

// A decimal count from `lowest` to `highest` (both allowed), or nullopt.
std::optional<long long> parse_count(std::string_view text, long long lowest, long long highest);

// The value after the option args[i], which must be there, not be empty and not start with "--";
// on success `i` moves onto the value. Otherwise false, with `error` saying that the option needs
// `what` ("a value", "a file name").

bool take_option_value(const Args& args, std::size_t& i, std::string_view what, std::string& value,
                       std::string& error);

}  // namespace command_line
