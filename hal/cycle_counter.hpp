// The processor's cycle counter (the data watchpoint and trace unit's CYCCNT): 32 bits counting
// every processor cycle once enabled, wrapping after 2^32 cycles (about 268 s at 16 MHz). Code
// times itself with two readings: `CycleCounterGet() - start` in 32-bit arithmetic is the cycles in
// between, across a wrap too.
#pragma once

#include <cstdint>

// Enables the trace features (DEMCR.TRCENA) and the counter (DWT_CTRL.CYCCNTENA); it goes on from
// its current value.
void CycleCounterEnable();
// The count now.
std::uint32_t CycleCounterGet();
