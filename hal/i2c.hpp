// I2C master operations.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t I2C0_BASE = 0x40020000;
inline constexpr std::uint32_t I2C2_BASE = 0x40022000;

inline constexpr std::uint32_t I2C_MASTER_CMD_SINGLE_SEND = 0x00000007;
inline constexpr std::uint32_t I2C_MASTER_CMD_SINGLE_RECEIVE = 0x00000007;
inline constexpr std::uint32_t I2C_MASTER_CMD_BURST_SEND_START = 0x00000003;
inline constexpr std::uint32_t I2C_MASTER_CMD_BURST_SEND_FINISH = 0x00000005;

// Enables the master and sets SCL to 100 kbit/s (fast = false) or 400 kbit/s (fast = true).
void I2CMasterInitExpClk(std::uint32_t base, std::uint32_t source_clock_hz, bool fast);
void I2CMasterTimeoutSet(std::uint32_t base, std::uint32_t value);
void I2CMasterSlaveAddrSet(std::uint32_t base, std::uint8_t address, bool receive);
void I2CMasterDataPut(std::uint32_t base, std::uint8_t data);
std::uint32_t I2CMasterDataGet(std::uint32_t base);
void I2CMasterControl(std::uint32_t base, std::uint32_t command);
bool I2CMasterBusy(std::uint32_t base);
