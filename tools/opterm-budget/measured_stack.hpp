// Stack high-water marks and operations' cycles measured in the emulator: each scenario runs the
// image on a fresh board from reset (SRAM painted) and reads how deep the paint was overwritten,
// and times the operations it calls and some that the image calls itself on the way
// (call_timer.hpp):
//
// - boot: reset to the main loop, then 2 s more of it, a repaint with the seconds among them (times
//   rtc_run, background_colour, show_seconds and one pass of the main loop);
// - presentation: reset, run to main, call start_up, then TFT_screen_display_func (all seventeen
//   screens, some 33 s of simulated time; times TFT_Init and each screen on the way);
// - memory operations: reset, run to main, call mcu_clock_init and Init_SSI1, then write, read
//   and erase the FRAM and the flash with a few arguments, the results checked so that every
//   operation is known to have taken its full path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/elf/elf_image.hpp"
#include "tools/opterm-budget/call_timer.hpp"

namespace opterm_budget {

struct StackMeasurement {
    std::string scenario;
    std::vector<std::string> called;    // operations called after the run to main; none: the boot
    std::uint32_t bytes = 0;            // high-water mark
    std::string failure;                // what went wrong in the run; empty when it went as planned
    std::vector<TimedOperation> timed;  // the first completed call of each operation timed
};

std::vector<StackMeasurement> measure_stack(const elf::ElfImage& image);

}  // namespace opterm_budget
