// Interrupt controller registers in the processor's system control space.
#pragma once

#include <cstdint>

namespace hal::reg {

// EN0..EN4: writing 1 to bit b of ENn enables input 32 x n + b; zero bits change nothing.
inline constexpr std::uint32_t NVIC_EN0 = 0xE000E100;
inline constexpr std::uint32_t NVIC_INPUTS_PER_REGISTER = 32;

// Vector positions of the peripheral interrupts: input n sits at position n + 16.
inline constexpr std::uint32_t NVIC_FIRST_PERIPHERAL_POSITION = 16;
inline constexpr std::uint32_t NVIC_POSITIONS = 155;

}  // namespace hal::reg
