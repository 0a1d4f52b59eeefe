// UART registers (offsets from a module's base) and their bits.
#pragma once

#include <cstdint>

#include "hal/regs/field.hpp"

namespace hal::reg {

inline constexpr std::uint32_t UART_DR = 0x000;
inline constexpr std::uint32_t UART_FR = 0x018;
inline constexpr std::uint32_t UART_IBRD = 0x024;
inline constexpr std::uint32_t UART_FBRD = 0x028;
inline constexpr std::uint32_t UART_LCRH = 0x02C;
inline constexpr std::uint32_t UART_CTL = 0x030;
inline constexpr std::uint32_t UART_IM = 0x038;
inline constexpr std::uint32_t UART_RIS = 0x03C;
inline constexpr std::uint32_t UART_MIS = 0x040;
inline constexpr std::uint32_t UART_ICR = 0x044;
inline constexpr std::uint32_t UART_CC = 0xFC8;

// DR: the received character and, above it, its error bits FE, PE, BE, OE.
inline constexpr Field UART_DR_DATA_AND_ERRORS{0, 12};

inline constexpr std::uint32_t UART_FR_BUSY = 1u << 3;
inline constexpr std::uint32_t UART_FR_RXFE = 1u << 4;  // receive FIFO empty

inline constexpr Field UART_IBRD_DIVINT{0, 16};
inline constexpr Field UART_FBRD_DIVFRAC{0, 6};

inline constexpr std::uint32_t UART_LCRH_PEN = 1u << 1;
inline constexpr std::uint32_t UART_LCRH_EPS = 1u << 2;
inline constexpr std::uint32_t UART_LCRH_STP2 = 1u << 3;
inline constexpr std::uint32_t UART_LCRH_FEN = 1u << 4;
inline constexpr Field UART_LCRH_WLEN{5, 2};
inline constexpr std::uint32_t UART_LCRH_SPS = 1u << 7;

inline constexpr std::uint32_t UART_CTL_UARTEN = 1u << 0;
inline constexpr std::uint32_t UART_CTL_HSE = 1u << 5;
inline constexpr std::uint32_t UART_CTL_TXE = 1u << 8;
inline constexpr std::uint32_t UART_CTL_RXE = 1u << 9;

inline constexpr Field UART_CC_CS{0, 4};

// Baud clock = UART clock / 16 with HSE clear; the divisor has 6 fraction bits.
inline constexpr std::uint32_t UART_OVERSAMPLING = 16;
inline constexpr unsigned UART_FRACTION_BITS = 6;

}  // namespace hal::reg
