// I2C master registers (offsets from a module's base) and their bits.
#pragma once

#include <cstdint>

#include "hal/regs/field.hpp"

namespace hal::reg {

inline constexpr std::uint32_t I2C_MSA = 0x000;
inline constexpr std::uint32_t I2C_MCS = 0x004;  // write: control, read: status
inline constexpr std::uint32_t I2C_MDR = 0x008;
inline constexpr std::uint32_t I2C_MTPR = 0x00C;
inline constexpr std::uint32_t I2C_MCR = 0x020;
inline constexpr std::uint32_t I2C_MCLKOCNT = 0x024;

inline constexpr std::uint32_t I2C_MSA_RS = 1u << 0;  // 1 = receive from the slave
inline constexpr Field I2C_MSA_SA{1, 7};
inline constexpr std::uint32_t I2C_MCS_BUSY = 1u << 0;  // status view
inline constexpr Field I2C_MDR_DATA{0, 8};
inline constexpr Field I2C_MTPR_TPR{0, 7};
inline constexpr std::uint32_t I2C_MCR_MFE = 1u << 4;
inline constexpr Field I2C_MCLKOCNT_CNTL{0, 8};

// SCL low and high phases in timer periods: one SCL period is 2 x (1 + TPR) x (6 + 4) system
// clocks.
inline constexpr std::uint32_t I2C_SCL_LP = 6;
inline constexpr std::uint32_t I2C_SCL_HP = 4;

}  // namespace hal::reg
