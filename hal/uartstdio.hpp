// A small console on a UART. Only its set-up exists so far: nothing is printed on it yet.
#pragma once

#include <cstdint>

// Sets UART `port_number` (0 = UART0) up as console at `baud`, 8 data bits, no parity, one stop
// bit, clocked from `source_clock_hz` (the UART's baud clock).
void UARTStdioConfig(std::uint32_t port_number, std::uint32_t baud, std::uint32_t source_clock_hz);
