#pragma once

#include <cstdint>

// Runs the processor at 16 MHz directly from the precision internal oscillator (divider 1, no PLL)
// and records the frequency in ui32SysClkFreq for the set-ups that derive bit rates from it.
void mcu_clock_init();

// The system clock in Hz, set once by mcu_clock_init.
extern std::uint32_t ui32SysClkFreq;
