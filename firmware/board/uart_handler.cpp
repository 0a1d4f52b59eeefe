// UART0 receive handler: takes one character per interrupt; characters that remain in the receive
// FIFO wait for a later interrupt.
#include "firmware/board/interrupt_handlers.hpp"
#include "firmware/board/peripheral_state.hpp"
#include "hal/uart.hpp"
#include "hal/uart_interrupts.hpp"

void ISR_UART0() {
    const std::uint32_t status = UARTIntStatus(UART0_BASE, true);
    rx_data = static_cast<std::uint8_t>(UARTCharGet(UART0_BASE) & 0xFFu);
    UARTIntClear(UART0_BASE, status);
}
