// UART operations.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t UART0_BASE = 0x4000C000;

inline constexpr std::uint32_t UART_CLOCK_SYSTEM = 0x00000000;
inline constexpr std::uint32_t UART_CLOCK_PIOSC = 0x00000005;
// Line control: 8 data bits, one stop bit, no parity.
inline constexpr std::uint32_t UART_CONFIG_WLEN_8 = 0x00000060;
inline constexpr std::uint32_t UART_CONFIG_STOP_ONE = 0x00000000;
inline constexpr std::uint32_t UART_CONFIG_PAR_NONE = 0x00000000;
inline constexpr std::uint32_t UART_INT_RT = 0x00000040;  // receive time-out

void UARTClockSourceSet(std::uint32_t base, std::uint32_t source);
// Sets baud rate and line format from the UART's clock, turns FIFOs on and enables the UART with
// its transmitter and receiver.
void UARTConfigSetExpClk(std::uint32_t base, std::uint32_t uart_clock_hz, std::uint32_t baud,
                         std::uint32_t config);
void UARTEnable(std::uint32_t base);
void UARTDisable(std::uint32_t base);
