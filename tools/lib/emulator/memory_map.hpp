// The TM4C123GH6PZ's address map as the emulator lays it out: flash and SRAM as memory, the
// peripheral aperture, the system control space and the data watchpoint and trace unit routed to
// the simulated board's bus.
#pragma once

#include <cstdint>

namespace emulator::memory {

inline constexpr std::uint32_t kFlashBase = 0x00000000;
inline constexpr std::uint32_t kFlashSize = 256 * 1024;
inline constexpr std::uint32_t kSramBase = 0x20000000;
inline constexpr std::uint32_t kSramSize = 32 * 1024;
inline constexpr std::uint32_t kPeripheralBase = 0x40000000;
inline constexpr std::uint32_t kPeripheralSize = 0x00100000;
inline constexpr std::uint32_t kSystemBase = 0xE000E000;  // NVIC, SysTick, SCB, FPU registers
inline constexpr std::uint32_t kSystemSize = 0x1000;
inline constexpr std::uint32_t kDwtBase = 0xE0001000;  // the cycle counter
inline constexpr std::uint32_t kDwtSize = 0x1000;

// Content of flash that the image does not fill: erased flash reads as all ones.
inline constexpr std::uint8_t kErasedFlashByte = 0xFF;
// Every SRAM word holds this at reset, so that the stack's high-water mark can be read afterwards
// and a variable that start-up forgot to zero shows up as a wrong picture, not as luck.
inline constexpr std::uint32_t kSramPaint = 0xA5A5A5A5;

constexpr bool in_flash(std::uint32_t address) {
    return address - kFlashBase < kFlashSize;
}
constexpr bool in_sram(std::uint32_t address) {
    return address - kSramBase < kSramSize;
}

}  // namespace emulator::memory
