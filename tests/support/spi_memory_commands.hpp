// The SPI commands and status bits that the board's FRAM and serial flash share (the common
// 25-series set), for tests that talk to the memory models or watch the firmware talk to them.
#pragma once

#include <cstdint>

namespace test_support::spi_memory {

inline constexpr std::uint8_t kWren = 0x06;   // write enable
inline constexpr std::uint8_t kWrdi = 0x04;   // write disable
inline constexpr std::uint8_t kRdsr = 0x05;   // read status register
inline constexpr std::uint8_t kRead = 0x03;   // read from a 16-bit (FRAM) or 24-bit (flash) address
inline constexpr std::uint8_t kWrite = 0x02;  // FRAM write, flash page program

// Status register bits.
inline constexpr std::uint8_t kBusy = 0x01;  // flash: write in progress
inline constexpr std::uint8_t kWel = 0x02;   // write enable latch

}  // namespace test_support::spi_memory
