// Synchronous serial interface registers (offsets from a module's base) and their bits.
#pragma once

#include <cstdint>

#include "hal/regs/field.hpp"

namespace hal::reg {

inline constexpr std::uint32_t SSI_CR0 = 0x000;
inline constexpr std::uint32_t SSI_CR1 = 0x004;
inline constexpr std::uint32_t SSI_DR = 0x008;
inline constexpr std::uint32_t SSI_SR = 0x00C;
inline constexpr std::uint32_t SSI_CPSR = 0x010;
inline constexpr std::uint32_t SSI_IM = 0x014;
inline constexpr std::uint32_t SSI_RIS = 0x018;
inline constexpr std::uint32_t SSI_MIS = 0x01C;
inline constexpr std::uint32_t SSI_ICR = 0x020;
inline constexpr std::uint32_t SSI_DMACTL = 0x024;
inline constexpr std::uint32_t SSI_CC = 0xFC8;

inline constexpr Field SSI_CR0_DSS{0, 4};  // data size - 1 (3 = 4 bits .. 15 = 16 bits)
inline constexpr Field SSI_CR0_FRF{4, 2};  // 0 Freescale SPI, 1 TI synchronous, 2 MICROWIRE
inline constexpr std::uint32_t SSI_CR0_SPO = 1u << 6;  // clock idles high
inline constexpr std::uint32_t SSI_CR0_SPH = 1u << 7;  // data taken on the second clock edge
inline constexpr Field SSI_CR0_SCR{8, 8};              // serial clock rate

inline constexpr std::uint32_t SSI_CR1_LBM = 1u << 0;  // loopback
inline constexpr std::uint32_t SSI_CR1_SSE = 1u << 1;  // port enabled
inline constexpr std::uint32_t SSI_CR1_MS = 1u << 2;   // slave
inline constexpr std::uint32_t SSI_CR1_SOD = 1u << 3;  // slave output disabled

inline constexpr Field SSI_DR_DATA{0, 16};

inline constexpr std::uint32_t SSI_SR_TFE = 1u << 0;  // transmit FIFO empty
inline constexpr std::uint32_t SSI_SR_TNF = 1u << 1;  // transmit FIFO not full
inline constexpr std::uint32_t SSI_SR_RNE = 1u << 2;  // receive FIFO not empty
inline constexpr std::uint32_t SSI_SR_RFF = 1u << 3;  // receive FIFO full
inline constexpr std::uint32_t SSI_SR_BSY = 1u << 4;  // a frame on the wire or data queued

inline constexpr Field SSI_CPSR_CPSDVSR{0, 8};  // even prescaler, 2..254

inline constexpr std::uint32_t SSI_RIS_ROR = 1u << 0;  // receive overrun
inline constexpr std::uint32_t SSI_RIS_RT = 1u << 1;   // receive time-out
inline constexpr std::uint32_t SSI_RIS_RX = 1u << 2;   // receive FIFO half full or more
inline constexpr std::uint32_t SSI_RIS_TX = 1u << 3;   // transmit FIFO half empty or less

inline constexpr Field SSI_CC_CS{0, 4};  // baud clock: 0 system clock, 5 PIOSC

// Bit rate = clock / (CPSDVSR x (1 + SCR)).
inline constexpr std::uint32_t SSI_MIN_PRESCALER = 2;
inline constexpr std::uint32_t SSI_MAX_PRESCALER = 254;
inline constexpr std::uint32_t SSI_MAX_SCR = 255;
inline constexpr unsigned SSI_FIFO_DEPTH = 8;

}  // namespace hal::reg
