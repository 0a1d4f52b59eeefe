// The interrupt handlers among the callable operations that only their interrupt may enter: called
// at any other time they would wait for what the interrupt promises (ISR_UART0 reads a received
// character, and waits until one comes). A call enters one only while its interrupt is pending, as
// the processor would; the other handlers run whenever called.
#pragma once

#include <cstdint>
#include <string_view>

namespace operation_table {

struct InterruptEntry {
    std::string_view handler;       // "ISR_UART0"
    std::string_view interrupt;     // "UART0's receive interrupt"
    std::uint32_t status_address;   // the masked interrupt status register that says it is pending
    std::uint32_t pending_bits;     // the bits of it that enter the handler
    std::string_view status_name;   // "UARTMIS"
    std::string_view how_to_raise;  // how a session has it entered
};

// The entry of `operation`, or nullptr when any time is right for it.
const InterruptEntry* interrupt_entry(std::string_view operation);

}  // namespace operation_table
