// The processor's interrupt mask (PRIMASK). On the chip `cpsid i` and `cpsie i` set and clear it;
// on the host the simulated board keeps the mask, and opening it lets an interrupt that is already
// due be taken at once, as the processor takes it right after `cpsie i`.
#pragma once

namespace hal {

#if defined(OPTERM_TARGET)
inline void mask_interrupts() {
    __asm__ volatile("cpsid i" ::: "memory");
}
inline void unmask_interrupts() {
    __asm__ volatile("cpsie i" ::: "memory");
}
#else
void mask_interrupts();
void unmask_interrupts();
#endif

}  // namespace hal
