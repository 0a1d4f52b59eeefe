// Exception entries and the vector table.
#pragma once

#include <cstdint>

using InterruptHandler = void (*)();

inline constexpr std::uint32_t kInitialStackPointer = 0x200017A0;
inline constexpr std::uint32_t kStackSize = 512;
inline constexpr unsigned kVectorCount = 155;

#include <array>
#include <cstddef>

// 155 words at flash address 0: the initial stack pointer, then the exception and interrupt entries
// from position 1 on (handlers[n - 1] is position n).
struct VectorTable {
    std::uintptr_t initial_stack_pointer;
    std::array<InterruptHandler, kVectorCount - 1> handlers;
};
extern const VectorTable g_pfnVectors;

[[noreturn]] void ResetISR();
[[noreturn]] void NmiSR();
[[noreturn]] void FaultISR();
[[noreturn]] void IntDefaultHandler();

#if !defined(OPTERM_TARGET)
// Host only: zeroes every firmware variable, as a reset does (tests call it between cases).
void zero_firmware_ram();
#endif
