#include "hal/uart_interrupts.hpp"

#include "hal/mmio.hpp"
#include "hal/regs/access.hpp"

namespace {
constexpr std::uint32_t UART_DR = 0x000;
constexpr std::uint32_t UART_FR = 0x018;
constexpr std::uint32_t UART_IM = 0x038;
constexpr std::uint32_t UART_RIS = 0x03C;
constexpr std::uint32_t UART_MIS = 0x040;
constexpr std::uint32_t UART_ICR = 0x044;
constexpr std::uint32_t UART_FR_RXFE = 1u << 4;  // receive FIFO empty
}  // namespace

void UARTIntEnable(std::uint32_t base, std::uint32_t flags) {
    hal::reg::set_bits(base + UART_IM, flags);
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
    return static_cast<std::int32_t>(mmio::read32(base + UART_DR) & 0xFFFu);
}
