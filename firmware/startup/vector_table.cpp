// The vector table: position 0 holds the initial stack pointer, position n >= 16 the handler of the
// interrupt controller's input n - 16. Only the three peripheral interrupts that the board set-ups
// enable have handlers of their own; every other source parks the processor.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "firmware/board/interrupt_handlers.hpp"
#include "firmware/startup/startup.hpp"

namespace {

// Position of an entry and its handler; positions not listed hold IntDefaultHandler, and the
// reserved positions hold 0.
constexpr unsigned kReserved[] = {7,   8,   9,   10,  13,  57,  58,  68,  69,  80,  81, 82, 83,
                                  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98, 99, 100,
                                  101, 102, 103, 104, 105, 106, 107, 123, 124, 130, 131};

constexpr bool is_reserved(unsigned position) {
    return std::any_of(std::begin(kReserved), std::end(kReserved),
                       [position](unsigned reserved) { return reserved == position; });
}

constexpr InterruptHandler handler_at(unsigned position) {
    switch (position) {
        case 1:
            return ResetISR;
        case 2:
            return NmiSR;
        case 3:
            return FaultISR;
        case 21:
            return ISR_UART0;
        case 35:
            return ISR_Timer0;
        case 37:
            return ISR_Timer1;
        default:
            return is_reserved(position) ? nullptr : IntDefaultHandler;
    }
}

constexpr std::array<InterruptHandler, kVectorCount - 1> make_handlers() {
    std::array<InterruptHandler, kVectorCount - 1> handlers{};
    for (unsigned position = 1; position < kVectorCount; ++position) {
        handlers[position - 1] = handler_at(position);
    }
    return handlers;
}

}  // namespace

#if defined(OPTERM_TARGET)
// The top of the stack, placed by the linker script.
extern "C" const std::uint32_t __stack_top__[];

__attribute__((section(".isr_vector"), used)) constinit const VectorTable g_pfnVectors = {
    __stack_top__, make_handlers()};
#else
// On the simulated board the processor's stack is the host's: there is no stack top to load.
constinit const VectorTable g_pfnVectors = {nullptr, make_handlers()};
#endif
