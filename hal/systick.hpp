// The processor's system timer (SysTick): a 24-bit counter that counts down at the processor clock,
// reloads its period and, with its interrupt enabled, pends the SysTick exception (vector position
// 15) each time it reaches 0. A system exception has no enable bit in the interrupt controller:
// SysTickIntEnable is all its handler needs (and an open interrupt mask).
#pragma once

#include <cstdint>

// The largest period: the counter's 24 bits.
inline constexpr std::uint32_t SYSTICK_PERIOD_MAX = 0x01000000;

// Sets the period in processor clocks, 1..SYSTICK_PERIOD_MAX (the reload value is one less); a
// period outside that range changes nothing. A running counter takes the new period at its next
// reload.
void SysTickPeriodSet(std::uint32_t period);
// The period in processor clocks.
std::uint32_t SysTickPeriodGet();
// Starts and stops the counter; it counts the processor clock and goes on from where it stopped.
void SysTickEnable();
void SysTickDisable();
// Whether reaching 0 pends the SysTick exception.
void SysTickIntEnable();
void SysTickIntDisable();
// The counter now: it counts from the period less one down to 0.
std::uint32_t SysTickValueGet();
