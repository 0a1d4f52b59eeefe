/*
 * Brings the display controller up by walking a constant table of steps, then sets where the main
 * layer starts. TFT_Init runs the entries in order: register writes go straight to
 * TFT_Transfer_S1D13781, mode switches through the power-mode function, which adds a pause, and
 * waits to one of two delay routines. The control pins must already be outputs, since no step here
 * configures them.
 */
#include "firmware/display/controller.hpp"
#include <algorithm>
#include <iterator>

#include <array>

#include "firmware/base/delays.hpp"
#include "firmware/display/bus_cycles.hpp"

namespace {

// One step of the start-up sequence: a register write, a power-mode switch or a wait.
struct InitStep {
    enum class Kind : std::uint8_t { Write, PowerMode, WaitMs, PacingLoop } kind;
    // A register address for Write, a duration for WaitMs, a count for PacingLoop; 0 for
    // PowerMode, whose register is fixed.
    std::uint32_t address_or_count;
    std::uint16_t value;
};

constexpr InitStep write(std::uint32_t address, std::uint16_t value) {
    return {InitStep::Kind::Write, address, value};
}
constexpr InitStep power_mode(std::uint16_t mode) {
    return {InitStep::Kind::PowerMode, 0, mode};
}
constexpr InitStep wait_ms(std::uint32_t ms) {
    return {InitStep::Kind::WaitMs, ms, 0};
}
// A count of 10000 means 10001 passes of 713 cycles, 7,130,713 in all or about 0.45 s at 16 MHz.
constexpr InitStep pacing(std::uint16_t count) {
    return {InitStep::Kind::PacingLoop, count, 0};
}

// From reset to normal mode: the first registers are written in power-save mode 0 (0x060810 first
// with 0 and last with 1), long settling waits surround the switch to normal mode, then the panel
// and the main layer follow; 0x060822 is written twice, 0 early and 0x21 as the last register.
constexpr InitStep kInitSequence[] = {
    write(0x060806, 0x0100), wait_ms(1000),           wait_ms(1000),
    power_mode(0),           write(0x060810, 0x0000), write(0x060812, 0x000B),
    write(0x060814, 0x0020), write(0x060816, 0x0009), write(0x060810, 0x0001),
    pacing(10000),           pacing(10000),           power_mode(2),
    pacing(10000),           pacing(10000),           write(0x060820, 0x00AF),
    write(0x060822, 0x0000), write(0x060824, 0x0028), write(0x060826, 0x0058),
    write(0x060828, 0x00F0), write(0x06082A, 0x0016), write(0x06082C, 0x001E),
    write(0x06082E, 0x0014), write(0x060830, 0x0003), write(0x060832, 0x0004),
    write(0x060834, 0x0010), write(0x060840, 0x0008), write(0x060842, 0x0000),
    write(0x060844, 0x0000), write(0x060850, 0x0000), write(0x060852, 0x8400),
    write(0x060854, 0x0003), write(0x060860, 0x0001), write(0x060862, 0x0040),
    write(0x060864, 0x0000), write(0x060866, 0x0000), write(0x060868, 0x0000),
    write(0x0608D0, 0x0007), write(0x0608D2, 0x0007), write(0x0608D4, 0x0008),
    write(0x06080A, 0x7F1F), write(0x060822, 0x0021),
};

constexpr std::size_t count_register_writes() {
    return static_cast<std::size_t>(
        std::count_if(std::begin(kInitSequence), std::end(kInitSequence), [](const InitStep& step) {
            // A mode switch counts too, as it makes one register write: 33 writes and 2 switches
            // give 35. Adding or removing such a step means changing the assertion below.
            return step.kind == InitStep::Kind::Write || step.kind == InitStep::Kind::PowerMode;
        }));
}
static_assert(count_register_writes() == 35, "the start-up sequence writes 35 registers");

}  // namespace

void TFT_Init() {
    for (const auto& step : kInitSequence) {
        switch (step.kind) {
            case InitStep::Kind::Write:
                TFT_Transfer_S1D13781(step.address_or_count, step.value);
                break;
            case InitStep::Kind::PowerMode:
                TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE(step.value);
                break;
            case InitStep::Kind::WaitMs:
                delay_ms(step.address_or_count);
                break;
            case InitStep::Kind::PacingLoop:
                // The cast loses nothing, because pacing() only accepts a 16-bit count.
                Delay_ms(static_cast<std::uint16_t>(step.address_or_count));
                break;
        }
    }
    TFT_SCREEN_CLEAR_FUNC();
}

void TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE(unsigned int mode) {
    TFT_Transfer_S1D13781(kRegPowerMode, static_cast<std::uint16_t>(mode & 0xFFFFu));
    // Gives the mode change 101 passes, 72,013 cycles or about 4.5 ms at 16 MHz, before the next
    // register access.
    Delay_ms(100);
}

void TFT_Display_Area_for_main_layer(std::uint32_t main_layer_str_add) {
    vndp_status = 0xFF;
    TFT_IMAGE_READ();
    // The start address spans two 16-bit registers: 0x00038400 is written as 0x8400, then 0x0003.
    TFT_Transfer_S1D13781(kRegMainLayerStartLow,
                          static_cast<std::uint16_t>(main_layer_str_add & 0xFFFFu));
    TFT_Transfer_S1D13781(kRegMainLayerStartHigh,
                          static_cast<std::uint16_t>(main_layer_str_add >> 16));
}

// Writes no pixels: it points the main layer at display address 0, and whatever the display memory
// holds there is shown.
void TFT_SCREEN_CLEAR_FUNC() {
    TFT_Display_Area_for_main_layer(0);
}
