// The processor's cycle counter: its global enable in the debug registers of the system control
// space (DEMCR) and the counter in the data watchpoint and trace unit (DWT).
#pragma once

#include <cstdint>

namespace hal::reg {

inline constexpr std::uint32_t DEBUG_DEMCR = 0xE000EDFC;
inline constexpr std::uint32_t DEBUG_DEMCR_TRCENA = 1u << 24;  // enables the DWT's features

inline constexpr std::uint32_t DWT_CTRL = 0xE0001000;
inline constexpr std::uint32_t DWT_CYCCNT = 0xE0001004;

inline constexpr std::uint32_t DWT_CTRL_CYCCNTENA = 1u << 0;

}  // namespace hal::reg
