// Interrupt controller operations: enabling a peripheral interrupt by its vector position, and the
// processor's interrupt mask.
#pragma once

#include <cstdint>

// Vector positions of the interrupts the firmware uses (interrupt controller input + 16).
inline constexpr std::uint32_t INT_UART0 = 21;
inline constexpr std::uint32_t INT_TIMER0A = 35;
inline constexpr std::uint32_t INT_TIMER1A = 37;

// Enables the peripheral interrupt at vector position `interrupt` (16..154); other positions are
// system exceptions, which this operation leaves alone.
void IntEnable(std::uint32_t interrupt);
// Opens and closes the processor's interrupt mask.
void IntMasterEnable();
void IntMasterDisable();
