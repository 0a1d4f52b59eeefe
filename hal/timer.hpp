// General-purpose timer operations (16/32-bit timers; in full-width mode timer A is the whole
// timer).
#pragma once

#include <cstdint>

inline constexpr std::uint32_t TIMER0_BASE = 0x40030000;
inline constexpr std::uint32_t TIMER1_BASE = 0x40031000;

inline constexpr std::uint32_t TIMER_CFG_PERIODIC = 0x00000022;  // full width, periodic
inline constexpr std::uint32_t TIMER_A = 0x000000FF;
inline constexpr std::uint32_t TIMER_TIMA_TIMEOUT = 0x00000001;

void TimerConfigure(std::uint32_t base, std::uint32_t config);
void TimerLoadSet(std::uint32_t base, std::uint32_t timer, std::uint32_t value);
void TimerEnable(std::uint32_t base, std::uint32_t timer);
void TimerIntEnable(std::uint32_t base, std::uint32_t flags);
void TimerIntClear(std::uint32_t base, std::uint32_t flags);
