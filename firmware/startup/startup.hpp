// Exception entries and the vector table.
#pragma once

#include <cstdint>

using InterruptHandler = void (*)();

inline constexpr unsigned kVectorCount = 155;

#include <array>
#include <cstddef>

// 155 words at flash address 0: the initial stack pointer, then the exception and interrupt entries
// from position 1 on (handlers[n - 1] is position n). The stack pointer is the linker script's
// __stack_top__, so the memory layout is written down in one place only.
struct VectorTable {
    const void* initial_stack_pointer;
    std::array<InterruptHandler, kVectorCount - 1> handlers;
};
extern const VectorTable g_pfnVectors;

// The entries keep plain C names, so that the linker script and the image checks name them as they
// are written here.
extern "C" {
[[noreturn]] void ResetISR();
[[noreturn]] void NmiSR();
[[noreturn]] void FaultISR();
[[noreturn]] void IntDefaultHandler();
}

#if !defined(OPTERM_TARGET)
// Host only: zeroes every firmware variable, as a reset does (tests call it between cases).
void zero_firmware_ram();
#endif
