// System control block: run-mode clock configuration, raw interrupt status of the clock sources,
// and the per-module clock gates (RCGCx) with their ready flags (PRx).
#pragma once

#include <cstdint>

#include "hal/regs/field.hpp"

namespace hal::reg {

inline constexpr std::uint32_t SYSCTL_BASE = 0x400FE000;

inline constexpr std::uint32_t SYSCTL_RIS = 0x050;
inline constexpr std::uint32_t SYSCTL_MISC = 0x058;
inline constexpr std::uint32_t SYSCTL_RCC = 0x060;
inline constexpr std::uint32_t SYSCTL_RCC2 = 0x070;
// RCGCTIMER, RCGCGPIO, ... follow from 0x600 and PRTIMER, PRGPIO, ... from 0xA00, one word per
// module type at the same position in both blocks.
inline constexpr std::uint32_t SYSCTL_RCGC_BLOCK = 0x600;
inline constexpr std::uint32_t SYSCTL_PR_BLOCK = 0xA00;

// RIS / MISC: the PLL has locked; the main oscillator has powered up.
inline constexpr std::uint32_t SYSCTL_RIS_PLLLRIS = 1u << 6;
inline constexpr std::uint32_t SYSCTL_RIS_MOSCPUPRIS = 1u << 8;

// RCC
inline constexpr std::uint32_t SYSCTL_RCC_MOSCDIS = 1u << 0;
inline constexpr Field SYSCTL_RCC_OSCSRC{4, 2};
inline constexpr Field SYSCTL_RCC_XTAL{6, 5};
inline constexpr std::uint32_t SYSCTL_RCC_BYPASS = 1u << 11;
inline constexpr std::uint32_t SYSCTL_RCC_PWRDN = 1u << 13;
inline constexpr std::uint32_t SYSCTL_RCC_USESYSDIV = 1u << 22;
inline constexpr Field SYSCTL_RCC_SYSDIV{23, 4};

// RCC2: when USERCC2 is set its fields replace the matching RCC fields.
inline constexpr Field SYSCTL_RCC2_OSCSRC2{4, 3};
inline constexpr std::uint32_t SYSCTL_RCC2_BYPASS2 = 1u << 11;
inline constexpr std::uint32_t SYSCTL_RCC2_PWRDN2 = 1u << 13;
inline constexpr std::uint32_t SYSCTL_RCC2_SYSDIV2LSB = 1u << 22;
inline constexpr Field SYSCTL_RCC2_SYSDIV2{23, 6};
inline constexpr std::uint32_t SYSCTL_RCC2_DIV400 = 1u << 30;
inline constexpr std::uint32_t SYSCTL_RCC2_USERCC2 = 1u << 31;

// Oscillator source codes of OSCSRC / OSCSRC2.
inline constexpr std::uint32_t OSCSRC_MOSC = 0;
inline constexpr std::uint32_t OSCSRC_PIOSC = 1;
inline constexpr std::uint32_t OSCSRC_PIOSC_DIV4 = 2;
inline constexpr std::uint32_t OSCSRC_LFIOSC = 3;
inline constexpr std::uint32_t OSCSRC2_32768HZ = 7;  // hibernation oscillator, RCC2 only

}  // namespace hal::reg
