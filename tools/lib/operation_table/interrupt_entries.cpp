#include "tools/lib/operation_table/interrupt_entries.hpp"

#include <algorithm>
#include <iterator>

namespace operation_table {

namespace {

// UART0 at 0x4000C000: MIS at 0x040, RXMIS bit 4 (the receive FIFO reached its level) and RTMIS
// bit 6 (a character waits past the receive time-out); with either the FIFO holds a character.
constexpr std::uint32_t kUart0Mis = 0x4000C000u + 0x040u;
constexpr std::uint32_t kReceiveBits = (1u << 4) | (1u << 6);

constexpr InterruptEntry kEntries[] = {
    {"ISR_UART0", "UART0's receive interrupt", kUart0Mis, kReceiveBits, "UARTMIS",
     "after Init_UART0 the board enters it by itself when a byte from --uart-in arrives"},
};

}  // namespace

const InterruptEntry* interrupt_entry(std::string_view operation) {
    const auto* found =
        std::find_if(std::begin(kEntries), std::end(kEntries),
                     [operation](const InterruptEntry& e) { return e.handler == operation; });
    return found == std::end(kEntries) ? nullptr : found;
}

}  // namespace operation_table
