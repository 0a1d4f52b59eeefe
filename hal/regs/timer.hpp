// General-purpose timer registers (offsets from a timer's base) and their bits.
#pragma once

#include <cstdint>

namespace hal::reg {

inline constexpr std::uint32_t GPTM_CFG = 0x000;
inline constexpr std::uint32_t GPTM_TAMR = 0x004;
inline constexpr std::uint32_t GPTM_TBMR = 0x008;
inline constexpr std::uint32_t GPTM_CTL = 0x00C;
inline constexpr std::uint32_t GPTM_IMR = 0x018;
inline constexpr std::uint32_t GPTM_RIS = 0x01C;
inline constexpr std::uint32_t GPTM_MIS = 0x020;
inline constexpr std::uint32_t GPTM_ICR = 0x024;
// In full-width mode this holds the whole 32-bit reload value, so TimerLoadSet needs only TIMER_A.
inline constexpr std::uint32_t GPTM_TAILR = 0x028;
inline constexpr std::uint32_t GPTM_TBILR = 0x02C;

// TimerConfigure clears both enables before it writes CFG, TAMR or TBMR.
inline constexpr std::uint32_t GPTM_CTL_TAEN = 1u << 0;
inline constexpr std::uint32_t GPTM_CTL_TBEN = 1u << 8;
// TIMER_CFG_PERIODIC puts 0x22 in TAMR, which includes this value.
inline constexpr std::uint32_t GPTM_TnMR_PERIODIC = 0x2;

}  // namespace hal::reg
