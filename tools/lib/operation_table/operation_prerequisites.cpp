#include "tools/lib/operation_table/operation_prerequisites.hpp"

#include <algorithm>
#include <iterator>

#include "firmware/app/callable_operations.hpp"

namespace operation_table {

namespace {

struct Prerequisite {
    std::string_view operation;
    std::string_view first;
};

// What each module's first user needs. The serial memories sit on SSI1 with their select lines on
// ports D and H, which Init_SSI1 opens; the timer handlers toggle PD1 and PH4. The clock chip is on
// I2C2 (rtc_init). The display bus is ports G, K and A (display_init); the controller answers as
// the drawing code expects only after TFT_Init, and start_up runs both.
constexpr std::string_view kNothing = "";
constexpr std::string_view kMemories = "Init_SSI1";
constexpr std::string_view kClockChip = "rtc_init";
constexpr std::string_view kDisplayBus = "display_init";
constexpr std::string_view kDrawing = "start_up";

constexpr Prerequisite kPrerequisites[] = {
    {"mcu_clock_init", kNothing},
    {"Init_SSI1", kNothing},
    {"Init_Timer0", "Init_SSI1 (its interrupt drives PD1)"},
    {"Init_Timer1", "Init_SSI1 (its interrupt drives PH4)"},
    {"Init_ADC", kNothing},
    {"Init_UART0", kNothing},
    {"Init_I2C0", kNothing},
    {"display_init", kNothing},
    {"rtc_init", kNothing},
    {"InitConsole", kNothing},
    {"TFT_Init", kDisplayBus},
    {"start_up", kNothing},
    {"ISR_UART0",
     "none: its interrupt enters it (Init_UART0 and --uart-in); refused if not pending"},
    {"ISR_Timer0", "Init_SSI1, Init_Timer0"},
    {"ISR_Timer1", "Init_SSI1, Init_Timer1"},
    {"write_memory_fram", kMemories},
    {"read_memory_fram", kMemories},
    {"write_memory_winbond", kMemories},
    {"read_memory_winbond", kMemories},
    {"erase_memory_winbond", kMemories},
    {"bcd2bin", kNothing},
    {"delay_ms", kNothing},
    {"delay_us", kNothing},
    {"Delay_ms", kNothing},
    {"Delay_ms1", kNothing},
    {"write_1208", kClockChip},
    {"read_1208", kClockChip},
    {"WriteRtcTime", kClockChip},
    {"WriteRtcDate", kClockChip},
    {"ReadRtcTime", kClockChip},
    {"rtc_run", kClockChip},
    {"data_write", kDisplayBus},
    {"data_read11", kDisplayBus},
    {"write_address", kDisplayBus},
    {"write_address_1", kDisplayBus},
    {"write_data", kDisplayBus},
    {"TFT_Transfer_S1D13781", kDisplayBus},
    {"TFT_IMAGE_READ", kDrawing},
    {"TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE", kDrawing},
    {"TFT_Display_Area_for_main_layer", kDrawing},
    {"TFT_SCREEN_CLEAR_FUNC", kDrawing},
    {"TFT_IMAGE_WRITE", kDrawing},
    {"background_colour", kDrawing},
    {"font_display", kDrawing},
    {"font_display_1", kDrawing},
    {"font_display_2", kDrawing},
    {"raised_box", kDrawing},
    {"sunken_box", kDrawing},
    {"raised_box_outer", kDrawing},
    {"sunken_box_outer", kDrawing},
    {"show_seconds", kDrawing},
    {"screen_1_display", kDrawing},
    {"screen_2_display", kDrawing},
    {"screen_3_display", kDrawing},
    {"screen_4_display", kDrawing},
    {"screen_5_display", kDrawing},
    {"screen_6_display", kDrawing},
    {"screen_7_display", kDrawing},
    {"screen_8_display", kDrawing},
    {"screen_9_display", kDrawing},
    {"screen_10_display", kDrawing},
    {"screen_11_display", kDrawing},
    {"screen_12_display", kDrawing},
    {"screen_13_display", kDrawing},
    {"screen_14_display", kDrawing},
    {"screen_15_display", kDrawing},
    {"screen_16_display", kDrawing},
    {"screen_17_display", kDrawing},
    {"TFT_screen_display_func", kDrawing},
    {"select_string_1", kDrawing},
    {"select_string_2", kDrawing},
    {"select_string_3", kDrawing},
    {"select_string_4", kDrawing},
    {"select_string_5", kDrawing},
    {"select_string_6", kDrawing},
    {"select_rows", kDrawing},
    {"select_total_mix", kDrawing},
    {"select_water", kDrawing},
    {"select_cement", kDrawing},
    {"select_gravel", kDrawing},
    {"select_sand", kDrawing},
    {"select_additive", kDrawing},
};

// Every callable operation has its entry: a new one in the list must say what it needs.
#define OPTERM_OPERATION_NAME(function) std::string_view{#function},
constexpr std::string_view kCallable[] = {OPTERM_CALLABLE_OPERATIONS(OPTERM_OPERATION_NAME)};
#undef OPTERM_OPERATION_NAME

constexpr bool every_operation_has_an_entry() {
    for (const std::string_view name : kCallable) {
        if (std::none_of(std::begin(kPrerequisites), std::end(kPrerequisites),
                         [name](const Prerequisite& p) { return p.operation == name; })) {
            return false;
        }
    }
    // cppcheck-suppress knownConditionTrueFalse ; a compile-time check of the tables
    return std::size(kCallable) == std::size(kPrerequisites);
}
static_assert(every_operation_has_an_entry(), "each callable operation says what it needs first");

}  // namespace

std::string_view operation_prerequisites(std::string_view name) {
    const auto* found = std::find_if(std::begin(kPrerequisites), std::end(kPrerequisites),
                                     [name](const Prerequisite& p) { return p.operation == name; });
    return found == std::end(kPrerequisites) ? std::string_view{} : found->first;
}

}  // namespace operation_table
