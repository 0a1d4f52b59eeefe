// Parks the processor for good: what a fault or an unexpected interrupt leaves it doing until the
// next reset. On the host the simulated board records that the processor parked and stops the run
// there.
#pragma once

namespace hal {

#if defined(OPTERM_TARGET)
[[noreturn]] inline void park_processor() {
    for (;;) {
        __asm__ volatile("" ::: "memory");
    }
}
#else
[[noreturn]] void park_processor();
#endif

}  // namespace hal
