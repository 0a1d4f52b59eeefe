// The bytes that `run --uart-in` sends to UART0's receive line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Reads every byte of the file `source`, or of `standard_input` when `source` is "-", unchanged
// (binary). On failure returns nullopt and says why in `error`.
std::optional<std::vector<std::uint8_t>> read_uart_input(const std::string& source,
                                                         std::istream& standard_input,
                                                         std::string& error);

}  // namespace cli
