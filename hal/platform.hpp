// The one seam between the firmware and what it runs on: every register access, every stretch of
// time spent without one, the processor's interrupt mask and parking the processor go through
// these hooks. On the chip they are the plain instructions, inline below; on the host they are
// declared here and implemented by the host backend (platform_host/), which hands them to the
// attached simulated board. Nothing else in hal/ or firmware/ knows which build it is in.
#pragma once

#include <cstdint>

#if defined(OPTERM_TARGET)

namespace mmio {

inline std::uint32_t read32(std::uint32_t address) {
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

inline void write32(std::uint32_t address, std::uint32_t value) {
    *reinterpret_cast<volatile std::uint32_t*>(address) = value;
}

}  // namespace mmio

namespace hal {

// The processor simply spends the cycles of the code that called it.
inline void spend_cycles(std::uint64_t /*cycles*/) {}

inline void mask_interrupts() {
    __asm__ volatile("cpsid i" ::: "memory");
}

inline void unmask_interrupts() {
    __asm__ volatile("cpsie i" ::: "memory");
}

// A fault or an unexpected interrupt leaves the processor here until the next reset.
[[noreturn]] inline void park_processor() {
    for (;;) {
        __asm__ volatile("" ::: "memory");
    }
}

}  // namespace hal

#else

namespace mmio {

// A word read from and a word written to a register of the simulated board.
std::uint32_t read32(std::uint32_t address);
void write32(std::uint32_t address, std::uint32_t value);

}  // namespace mmio

namespace hal {

// Time spent by code that touches no register (counting loops, SysCtlDelay): advances the
// simulated board's virtual clock by the cycles the same code costs on the chip.
void spend_cycles(std::uint64_t cycles);

// The processor's interrupt mask (PRIMASK, `cpsid i` / `cpsie i` on the chip). Opening it lets an
// interrupt that is already due be taken at once, as the processor takes it right after `cpsie i`.
void mask_interrupts();
void unmask_interrupts();

// Parks the processor for good: what a fault or an unexpected interrupt leaves it doing until the
// next reset. The simulated board records that the processor parked and the run stops there.
[[noreturn]] void park_processor();

}  // namespace hal

#endif
