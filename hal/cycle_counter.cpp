#include "hal/cycle_counter.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/dwt.hpp"

using namespace hal::reg;

// Whether the unit takes writes while TRCENA is clear is the implementation's choice: TRCENA goes
// first.
void CycleCounterEnable() {
    set_bits(DEBUG_DEMCR, DEBUG_DEMCR_TRCENA);
    set_bits(DWT_CTRL, DWT_CTRL_CYCCNTENA);
}

std::uint32_t CycleCounterGet() {
    return mmio::read32(DWT_CYCCNT);
}
