// Reset entry on the chip: the run-time start-up. The processor has loaded the stack pointer from
// vector 0; this copies the initialised data into RAM, zeroes the rest, gives the floating-point
// unit full access and calls main, which never returns.
#include <cstdint>

#include "firmware/startup/startup.hpp"
#include "hal/platform.hpp"

// main itself may not be called from C++; this name binds to the same symbol.
int call_main() __asm__("main");

// Section bounds from the linker script.
extern "C" std::uint32_t __data_load__[];
extern "C" std::uint32_t __data_start__[];
extern "C" std::uint32_t __data_end__[];
extern "C" std::uint32_t __bss_start__[];
extern "C" std::uint32_t __bss_end__[];

namespace {
constexpr std::uint32_t kCpacr = 0xE000ED88;         // coprocessor access control
constexpr std::uint32_t kCp10Cp11Full = 0xFu << 20;  // CP10 and CP11: full access
}  // namespace

void ResetISR() {
    // The bounds are linker symbols: count the words between them as addresses.
    auto words_between = [](const std::uint32_t* first, const std::uint32_t* last) {
        return (reinterpret_cast<std::uintptr_t>(last) - reinterpret_cast<std::uintptr_t>(first)) /
               4u;
    };
    for (std::uintptr_t i = 0, n = words_between(__data_start__, __data_end__); i < n; ++i) {
        __data_start__[i] = __data_load__[i];
    }
    for (std::uintptr_t i = 0, n = words_between(__bss_start__, __bss_end__); i < n; ++i) {
        __bss_start__[i] = 0;
    }
    mmio::write32(kCpacr, mmio::read32(kCpacr) | kCp10Cp11Full);
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    call_main();
    hal::park_processor();
}
