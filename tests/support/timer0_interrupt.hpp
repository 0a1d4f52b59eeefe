// Timer 0A interrupting a hand-written test image (emu_test_image.hpp): its handler, which clears
// the time-out and counts its entries in a word of RAM, and the thread's set-up that starts it.
// Addresses from the data sheet: RCGCTIMER at 0x400FE604, GPTM Timer 0 at 0x40030000, its
// interrupt input 19, NVIC EN0 at 0xE000E100.
#pragma once

#include <cstdint>

#include "tests/support/emu_test_image.hpp"
#include "tests/support/register_offsets.hpp"

namespace emu_test {

inline constexpr std::uint32_t kTimer0 = 0x40030000;
inline constexpr unsigned kTimer0Input = 19;

// The handler at the current address, in Timer 0A's vector: clears the time-out and adds 1 to the
// word at `entries`. It uses r0 and r2, which the exception entry stacks.
inline void emit_timer0_handler(TestImage& image, std::uint32_t entries) {
    namespace timer_reg = test_support::timer_reg;
    const std::uint32_t handler = image.name("timer_handler");
    image.mov32(r2, kTimer0 + timer_reg::kIcr);
    image.movs(r0, 1);
    image.str(r0, r2);
    image.mov32(r2, entries);
    image.ldr(r0, r2);
    image.adds(r0, 1);
    image.str(r0, r2);
    image.bx(lr);
    image.set_vector(kTimer0Input + 16, handler);
}

// Thread code that clears the word at `entries` and starts Timer 0A, periodic or once, timing out
// `period` cycles after it starts, with its interrupt enabled. Leaves r0 and r2 at 0.
inline void emit_timer0_start(TestImage& image, std::uint32_t entries, std::uint32_t period,
                              bool one_shot = false) {
    namespace timer_reg = test_support::timer_reg;
    namespace sysctl_reg = test_support::sysctl_reg;
    constexpr std::uint32_t kEn0 = 0xE000E100;
    image.mov32(r2, entries);
    image.movs(r0, 0);
    image.str(r0, r2);
    image.mov32(r2, sysctl_reg::kBase + sysctl_reg::kRcgcTimer);
    image.movs(r0, 1);
    image.str(r0, r2);
    image.mov32(r2, kTimer0);
    image.movs(r0, one_shot ? 1 : 2);  // TAMR: one-shot or periodic
    image.str(r0, r2, timer_reg::kTamr);
    image.mov32(r0, period - 1);
    image.str(r0, r2, timer_reg::kTailr);
    image.movs(r0, 1);
    image.str(r0, r2, timer_reg::kImr);
    image.mov32(r0, 1u << kTimer0Input);
    image.mov32(r2, kEn0);
    image.str(r0, r2);
    image.mov32(r2, kTimer0);
    image.movs(r0, 1);
    image.str(r0, r2, timer_reg::kCtl);
    image.movs(r0, 0);
    image.movs(r2, 0);
}

}  // namespace emu_test
