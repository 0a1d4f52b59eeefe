// The operations a caller may invoke on their own after the start-up: every firmware function whose
// arguments and result are plain unsigned numbers. One list for two users: the image keeps each of
// them (the linker would otherwise drop what main does not reach, such as the screens), and the
// simulator's monitor calls them by name. X(function) is applied to each in turn.
#pragma once

#include "firmware/app/board_setup.hpp"
#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/base/bcd.hpp"
#include "firmware/base/delays.hpp"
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

// TFT_STRING_WRITE is left out: it draws the text behind the global `string` pointer, which no
// numeric argument can set. Operations that take pointers are left out for the same reason.
// clang-format off
#define OPTERM_CALLABLE_OPERATIONS(X) \
    /* Set-ups. */ \
    X(mcu_clock_init) \
    X(Init_SSI1) \
    X(Init_Timer0) \
    X(Init_Timer1) \
    X(Init_ADC) \
    X(Init_UART0) \
    X(Init_I2C0) \
    X(display_init) \
    X(rtc_init) \
    X(InitConsole) \
    X(TFT_Init) \
    X(start_up) \
    /* Interrupt handlers, called as the processor would call them. */ \
    X(ISR_UART0) \
    X(ISR_Timer0) \
    X(ISR_Timer1) \
    /* Serial memories. */ \
    X(write_memory_fram) \
    X(read_memory_fram) \
    X(write_memory_winbond) \
    X(read_memory_winbond) \
    X(erase_memory_winbond) \
    /* Numbers and waits. */ \
    X(bcd2bin) \
    X(delay_ms) \
    X(delay_us) \
    X(Delay_ms) \
    X(Delay_ms1) \
    /* Clock chip. */ \
    X(write_1208) \
    X(read_1208) \
    X(WriteRtcTime) \
    X(WriteRtcDate) \
    X(ReadRtcTime) \
    X(rtc_run) \
    /* Display bus and controller. */ \
    X(data_write) \
    X(data_read11) \
    X(write_address) \
    X(write_address_1) \
    X(write_data) \
    X(TFT_Transfer_S1D13781) \
    X(TFT_IMAGE_READ) \
    X(TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE) \
    X(TFT_Display_Area_for_main_layer) \
    X(TFT_SCREEN_CLEAR_FUNC) \
    /* Drawing. */ \
    X(TFT_IMAGE_WRITE) \
    X(background_colour) \
    X(font_display) \
    X(font_display_1) \
    X(font_display_2) \
    X(raised_box) \
    X(sunken_box) \
    X(raised_box_outer) \
    X(sunken_box_outer) \
    X(show_seconds) \
    /* Screens. */ \
    X(screen_1_display) \
    X(screen_2_display) \
    X(screen_3_display) \
    X(screen_4_display) \
    X(screen_5_display) \
    X(screen_6_display) \
    X(screen_7_display) \
    X(screen_8_display) \
    X(screen_9_display) \
    X(screen_10_display) \
    X(screen_11_display) \
    X(screen_12_display) \
    X(screen_13_display) \
    X(screen_14_display) \
    X(screen_15_display) \
    X(screen_16_display) \
    X(screen_17_display) \
    X(TFT_screen_display_func) \
    X(select_string_1) \
    X(select_string_2) \
    X(select_string_3) \
    X(select_string_4) \
    X(select_string_5) \
    X(select_string_6) \
    X(select_rows) \
    X(select_total_mix) \
    X(select_water) \
    X(select_cement) \
    X(select_gravel) \
    X(select_sand) \
    X(select_additive)
// clang-format on
