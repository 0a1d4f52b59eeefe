// Calibrated busy waits at the current system clock.
#pragma once

#include <cstdint>

// Waits about `time` milliseconds (1 .. 268 000 at 16 MHz); 0 returns at once.
void delay_ms(std::uint32_t time);
// Waits about `time` microseconds (1 .. 268 000 000 at 16 MHz); 0 returns at once.
void delay_us(std::uint32_t time);
