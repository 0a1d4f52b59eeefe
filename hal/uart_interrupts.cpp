/*
 * Unmasks, reports and acknowledges UART interrupts, and polls characters out of the receive FIFO.
 */
#include "hal/uart_interrupts.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/uart.hpp"

using namespace hal::reg;

void UARTIntEnable(std::uint32_t base, std::uint32_t flags) {
    set_bits(base + UART_IM, flags);
}

std::uint32_t UARTIntStatus(std::uint32_t base, bool masked) {
    return mmio::read32(base + (masked ? UART_MIS : UART_RIS));
}

void UARTIntClear(std::uint32_t base, std::uint32_t flags) {
    mmio::write32(base + UART_ICR, flags);
}

std::int32_t UARTCharGet(std::uint32_t base) {
    while ((mmio::read32(base + UART_FR) & UART_FR_RXFE) != 0) {
    }
    // Reading DR pops the FIFO, so the character and its error bits must come from one read.
    return static_cast<std::int32_t>(UART_DR_DATA_AND_ERRORS.get(mmio::read32(base + UART_DR)));
}
