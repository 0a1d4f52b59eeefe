// Reset entry on the chip: the run-time start-up. The processor has loaded the stack pointer from
// vector 0; this copies the initialised data into RAM, zeroes the rest, gives the floating-point
// unit full access and calls main, which never returns.
#include <cstdint>

#include "firmware/startup/startup.hpp"
#include "hal/mmio.hpp"
#include "hal/park.hpp"

// main itself may not be called from C++; this name binds to the same symbol.
int call_main() __asm__("main");

// Section bounds from the linker script.
extern "C" std::uint32_t __data_load__;
extern "C" std::uint32_t __data_start__;
extern "C" std::uint32_t __data_end__;
extern "C" std::uint32_t __bss_start__;
extern "C" std::uint32_t __bss_end__;

namespace {
constexpr std::uint32_t kCpacr = 0xE000ED88;         // coprocessor access control
constexpr std::uint32_t kCp10Cp11Full = 0xFu << 20;  // CP10 and CP11: full access
}  // namespace

void ResetISR() {
    const std::uint32_t* source = &__data_load__;
    for (std::uint32_t* word = &__data_start__; word < &__data_end__; ++word) {
        *word = *source++;
    }
    for (std::uint32_t* word = &__bss_start__; word < &__bss_end__; ++word) {
        *word = 0;
    }
    mmio::write32(kCpacr, mmio::read32(kCpacr) | kCp10Cp11Full);
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    call_main();
    hal::park_processor();
}
