// The processor's system timer (SysTick) registers in the system control space, and their bits.
#pragma once

#include <cstdint>

namespace hal::reg {

inline constexpr std::uint32_t SYSTICK_STCTRL = 0xE000E010;
inline constexpr std::uint32_t SYSTICK_STRELOAD = 0xE000E014;
inline constexpr std::uint32_t SYSTICK_STCURRENT = 0xE000E018;

inline constexpr std::uint32_t SYSTICK_STCTRL_ENABLE = 1u << 0;
inline constexpr std::uint32_t SYSTICK_STCTRL_INTEN = 1u << 1;
inline constexpr std::uint32_t SYSTICK_STCTRL_CLK_SRC = 1u << 2;  // 1 = processor clock
inline constexpr std::uint32_t SYSTICK_STCTRL_COUNT = 1u << 16;   // read-only, a read clears it
// The counter and its reload value are 24 bits wide.
inline constexpr std::uint32_t SYSTICK_COUNTER_MASK = 0x00FFFFFF;

}  // namespace hal::reg
