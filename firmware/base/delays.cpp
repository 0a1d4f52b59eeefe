// SysCtlDelay spins three processor cycles per count, so a wait of t milliseconds is
// clock / 1000 * t / 3 counts. Both waits grow with their argument; an argument of 0 returns at
// once, because a count of 0 would spin 2^32 times.
#include "firmware/base/delays.hpp"

#include "hal/platform.hpp"
#include "hal/sysctl.hpp"

namespace {
constexpr std::uint32_t kCyclesPerCount = 3;

// Cycles each wait spends on the chip before it spins: reading the clock's configuration, a
// multiply and the divides, as the image's code costs them on the Cortex-M4 (the emulator's cycle
// model counts the same). The host build charges them (beyond the register reads it charges
// anyway), so that both runners agree on a wait's length; on the chip the code simply spends them.
constexpr std::uint64_t kDelayMsWorkCycles = 100;
constexpr std::uint64_t kDelayUsWorkCycles = 110;

void spin_counts(std::uint32_t counts) {
    if (counts != 0) {
        SysCtlDelay(counts);
    }
}
}  // namespace

void delay_ms(std::uint32_t time) {
    hal::spend_cycles(kDelayMsWorkCycles);
    const std::uint32_t cycles_per_ms = SysCtlClockGet() / 1000u;
    spin_counts(cycles_per_ms * time / kCyclesPerCount);
}

void delay_us(std::uint32_t time) {
    hal::spend_cycles(kDelayUsWorkCycles);
    const std::uint32_t cycles_per_ms = SysCtlClockGet() / 1000u;
    spin_counts(cycles_per_ms * (time / 1000u) / kCyclesPerCount +
                cycles_per_ms * (time % 1000u) / (1000u * kCyclesPerCount));
}
