#include "hal/timer.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/timer.hpp"

using namespace hal::reg;

// The configuration word carries the CFG value in bits 31:24 (0 = full width, 32 bits) and each
// half's mode in bits 7:0 (timer A) and 15:8 (timer B); timer A's mode also serves the full-width
// timer.
void TimerConfigure(std::uint32_t base, std::uint32_t config) {
    clear_bits(base + GPTM_CTL, GPTM_CTL_TAEN | GPTM_CTL_TBEN);  // timers off while they change
    mmio::write32(base + GPTM_CFG, config >> 24);
    mmio::write32(base + GPTM_TAMR, config & 0xFFu);
    mmio::write32(base + GPTM_TBMR, (config >> 8) & 0xFFu);
}

void TimerLoadSet(std::uint32_t base, std::uint32_t timer, std::uint32_t value) {
    if ((timer & 0x00FFu) != 0) {
        mmio::write32(base + GPTM_TAILR, value);
    }
    if ((timer & 0xFF00u) != 0) {
        mmio::write32(base + GPTM_TBILR, value);
    }
}

void TimerEnable(std::uint32_t base, std::uint32_t timer) {
    std::uint32_t enable = 0;
    enable |= (timer & 0x00FFu) != 0 ? GPTM_CTL_TAEN : 0u;
    enable |= (timer & 0xFF00u) != 0 ? GPTM_CTL_TBEN : 0u;
    set_bits(base + GPTM_CTL, enable);
}

void TimerIntEnable(std::uint32_t base, std::uint32_t flags) {
    set_bits(base + GPTM_IMR, flags);
}

void TimerIntClear(std::uint32_t base, std::uint32_t flags) {
    mmio::write32(base + GPTM_ICR, flags);
}
