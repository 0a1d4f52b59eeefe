// Variables owned by the main module.
#pragma once

#include <cstdint>

extern unsigned char rtc_sec;         // seconds last read from the clock chip, as a plain number
extern unsigned char temp_char[5];    // text of the seconds display: two characters and a zero
extern std::uint32_t ui32SysClkFreq;  // system clock in Hz, set once by mcu_clock_init
// Last byte received by the UART0 receive handler; volatile since the handler writes it.
extern volatile std::uint8_t rx_data;
