// Time spent by code that touches no register (counting loops, SysCtlDelay). On the chip the
// processor simply spends those cycles and the hook is nothing; on the host it advances the
// simulated board's virtual clock by the cycles the same code costs on the target.
#pragma once

#include <cstdint>

namespace hal {

#if defined(OPTERM_TARGET)
inline void spend_cycles(std::uint64_t /*cycles*/) {}
#else
void spend_cycles(std::uint64_t cycles);
#endif

}  // namespace hal
