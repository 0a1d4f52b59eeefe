#include "tools/opterm-sim/firmware_operations.hpp"

#include <algorithm>
#include <iterator>

#include "firmware/app/bcd.hpp"
#include "firmware/app/board_setup.hpp"
#include "firmware/app/delays.hpp"
#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/board/interrupt_handlers.hpp"
#include "firmware/board/peripheral_setup.hpp"
#include "firmware/board/serial_memories.hpp"
#include "firmware/board/system_clock.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/controller.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/text.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "firmware/screens/screen_1_mix.hpp"
#include "firmware/screens/screens.hpp"
#include "firmware/screens/widgets.hpp"

namespace cli {

namespace {

// The entry of a firmware function under its own name.
#define OPTERM_OPERATION(function) operation<&function>(#function)

// TFT_STRING_WRITE is left out: it draws the text behind the global `string` pointer, which no
// numeric argument can set. Operations that take pointers are left out for the same reason.
constexpr FirmwareOperation kOperations[] = {
    // Set-ups.
    OPTERM_OPERATION(mcu_clock_init),
    OPTERM_OPERATION(Init_SSI1),
    OPTERM_OPERATION(Init_Timer0),
    OPTERM_OPERATION(Init_Timer1),
    OPTERM_OPERATION(Init_ADC),
    OPTERM_OPERATION(Init_UART0),
    OPTERM_OPERATION(Init_I2C0),
    OPTERM_OPERATION(display_init),
    OPTERM_OPERATION(rtc_init),
    OPTERM_OPERATION(InitConsole),
    OPTERM_OPERATION(TFT_Init),
    OPTERM_OPERATION(start_up),
    // Interrupt handlers, called as the processor would call them.
    OPTERM_OPERATION(ISR_UART0),
    OPTERM_OPERATION(ISR_Timer0),
    OPTERM_OPERATION(ISR_Timer1),
    // Serial memories.
    OPTERM_OPERATION(write_memory_fram),
    OPTERM_OPERATION(read_memory_fram),
    OPTERM_OPERATION(write_memory_winbond),
    OPTERM_OPERATION(read_memory_winbond),
    OPTERM_OPERATION(erase_memory_winbond),
    // Numbers and waits.
    OPTERM_OPERATION(bcd2bin),
    OPTERM_OPERATION(delay_ms),
    OPTERM_OPERATION(delay_us),
    OPTERM_OPERATION(Delay_ms),
    OPTERM_OPERATION(Delay_ms1),
    // Clock chip.
    OPTERM_OPERATION(write_1208),
    OPTERM_OPERATION(read_1208),
    OPTERM_OPERATION(WriteRtcTime),
    OPTERM_OPERATION(WriteRtcDate),
    OPTERM_OPERATION(ReadRtcTime),
    OPTERM_OPERATION(rtc_run),
    // Display bus and controller.
    OPTERM_OPERATION(data_write),
    OPTERM_OPERATION(data_read11),
    OPTERM_OPERATION(write_address),
    OPTERM_OPERATION(write_address_1),
    OPTERM_OPERATION(write_data),
    OPTERM_OPERATION(TFT_Transfer_S1D13781),
    OPTERM_OPERATION(TFT_IMAGE_READ),
    OPTERM_OPERATION(TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE),
    OPTERM_OPERATION(TFT_Display_Area_for_main_layer),
    OPTERM_OPERATION(TFT_SCREEN_CLEAR_FUNC),
    // Drawing.
    OPTERM_OPERATION(TFT_IMAGE_WRITE),
    OPTERM_OPERATION(background_colour),
    OPTERM_OPERATION(font_display),
    OPTERM_OPERATION(font_display_1),
    OPTERM_OPERATION(font_display_2),
    OPTERM_OPERATION(raised_box),
    OPTERM_OPERATION(sunken_box),
    OPTERM_OPERATION(raised_box_outer),
    OPTERM_OPERATION(sunken_box_outer),
    OPTERM_OPERATION(show_seconds),
    // Screens.
    OPTERM_OPERATION(screen_1_display),
    OPTERM_OPERATION(screen_2_display),
    OPTERM_OPERATION(screen_3_display),
    OPTERM_OPERATION(screen_4_display),
    OPTERM_OPERATION(screen_5_display),
    OPTERM_OPERATION(screen_6_display),
    OPTERM_OPERATION(screen_7_display),
    OPTERM_OPERATION(screen_8_display),
    OPTERM_OPERATION(screen_9_display),
    OPTERM_OPERATION(screen_10_display),
    OPTERM_OPERATION(screen_11_display),
    OPTERM_OPERATION(screen_12_display),
    OPTERM_OPERATION(screen_13_display),
    OPTERM_OPERATION(screen_14_display),
    OPTERM_OPERATION(screen_15_display),
    OPTERM_OPERATION(screen_16_display),
    OPTERM_OPERATION(screen_17_display),
    OPTERM_OPERATION(TFT_screen_display_func),
    OPTERM_OPERATION(select_string_1),
    OPTERM_OPERATION(select_string_2),
    OPTERM_OPERATION(select_string_3),
    OPTERM_OPERATION(select_string_4),
    OPTERM_OPERATION(select_string_5),
    OPTERM_OPERATION(select_string_6),
    OPTERM_OPERATION(select_rows),
    OPTERM_OPERATION(select_total_mix),
    OPTERM_OPERATION(select_water),
    OPTERM_OPERATION(select_cement),
    OPTERM_OPERATION(select_gravel),
    OPTERM_OPERATION(select_sand),
    OPTERM_OPERATION(select_additive),
};

#undef OPTERM_OPERATION

constexpr bool names_unique() {
    for (std::size_t a = 0; a < std::size(kOperations); ++a) {
        for (std::size_t b = a + 1; b < std::size(kOperations); ++b) {
            if (kOperations[a].name == kOperations[b].name) {
                return false;
            }
        }
    }
    return true;
}
static_assert(names_unique(), "every operation appears once in the call table");

}  // namespace

std::span<const FirmwareOperation> firmware_operations() {
    return kOperations;
}

const FirmwareOperation* find_firmware_operation(std::string_view name) {
    const auto* found =
        std::find_if(std::begin(kOperations), std::end(kOperations),
                     [name](const FirmwareOperation& op) { return op.name == name; });
    return found == std::end(kOperations) ? nullptr : found;
}

}  // namespace cli
