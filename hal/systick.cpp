#include "hal/systick.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/systick.hpp"

using namespace hal::reg;

// The control register's read-modify-writes read its COUNT flag too, which clears it: code that
// polls the flag must not change the control bits in between.

void SysTickPeriodSet(std::uint32_t period) {
    if (period == 0 || period > SYSTICK_PERIOD_MAX) {
        return;
    }
    mmio::write32(SYSTICK_STRELOAD, period - 1);
}

std::uint32_t SysTickPeriodGet() {
    return (mmio::read32(SYSTICK_STRELOAD) & SYSTICK_COUNTER_MASK) + 1;
}

void SysTickEnable() {
    set_bits(SYSTICK_STCTRL, SYSTICK_STCTRL_CLK_SRC | SYSTICK_STCTRL_ENABLE);
}

void SysTickDisable() {
    clear_bits(SYSTICK_STCTRL, SYSTICK_STCTRL_ENABLE);
}

void SysTickIntEnable() {
    set_bits(SYSTICK_STCTRL, SYSTICK_STCTRL_INTEN);
}

void SysTickIntDisable() {
    clear_bits(SYSTICK_STCTRL, SYSTICK_STCTRL_INTEN);
}

std::uint32_t SysTickValueGet() {
    return mmio::read32(SYSTICK_STCURRENT) & SYSTICK_COUNTER_MASK;
}
