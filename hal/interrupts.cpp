#include "hal/interrupts.hpp"

#include "hal/platform.hpp"
#include "hal/regs/nvic.hpp"

using namespace hal::reg;

// The enable registers set only the bits written as 1, so no read-modify-write is needed (and none
// could disturb another input).
void IntEnable(std::uint32_t interrupt) {
    if (interrupt < NVIC_FIRST_PERIPHERAL_POSITION || interrupt >= NVIC_POSITIONS) {
        return;
    }
    const std::uint32_t input = interrupt - NVIC_FIRST_PERIPHERAL_POSITION;
    mmio::write32(NVIC_EN0 + 4 * (input / NVIC_INPUTS_PER_REGISTER),
                  1u << (input % NVIC_INPUTS_PER_REGISTER));
}

void IntMasterEnable() {
    hal::unmask_interrupts();
}

void IntMasterDisable() {
    hal::mask_interrupts();
}
