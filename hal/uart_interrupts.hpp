// Interrupt-driven UART reception: interrupt sources, their status and acknowledgement, and the
// blocking character read an interrupt handler uses.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t UART_INT_RX = 0x00000010;  // receive FIFO level

void UARTIntEnable(std::uint32_t base, std::uint32_t flags);
// The interrupt sources that are pending: only the enabled ones when `masked`, all otherwise.
std::uint32_t UARTIntStatus(std::uint32_t base, bool masked);
void UARTIntClear(std::uint32_t base, std::uint32_t flags);
// Waits until the receive FIFO holds a character, then returns it with its error bits (11:8).
std::int32_t UARTCharGet(std::uint32_t base);
