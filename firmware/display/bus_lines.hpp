// The hand-driven 8-bit bus to the display controller: which GPIO pins carry which line.
#pragma once

#include <cstdint>

#include "hal/gpio.hpp"

namespace bus_lines {

inline constexpr std::uint32_t kDataPort = GPIO_PORTG_BASE;  // D0..D7 on PG0..PG7
inline constexpr std::uint8_t kData = 0xFF;

inline constexpr std::uint32_t kControlPort = GPIO_PORTK_BASE;
inline constexpr std::uint8_t kWrite = GPIO_PIN_0;        // write strobe, active low
inline constexpr std::uint8_t kRead = GPIO_PIN_1;         // read strobe, active low
inline constexpr std::uint8_t kAddressData = GPIO_PIN_2;  // low = address phase, high = data phase
inline constexpr std::uint8_t kChipSelect = GPIO_PIN_3;   // active low
inline constexpr std::uint8_t kAllControl = kWrite | kRead | kAddressData | kChipSelect;

inline constexpr std::uint32_t kResetPort = GPIO_PORTA_BASE;
inline constexpr std::uint8_t kReset = GPIO_PIN_6;  // controller reset, active low
inline constexpr std::uint8_t kSpare = GPIO_PIN_7;  // spare input, never read

inline constexpr std::uint8_t kLow = 0x00;
inline constexpr std::uint8_t kHigh = 0xFF;

inline void set(std::uint32_t port, std::uint8_t pins, std::uint8_t level) {
    GPIOPinWrite(port, pins, level);
}

}  // namespace bus_lines
