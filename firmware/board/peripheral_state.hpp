// Variables of the board peripherals that interrupt handlers share with the rest of the firmware.
#pragma once

#include <cstdint>

extern volatile std::uint32_t temp_var;         // toggle state of the timer 0 handler (PD1)
extern volatile std::uint32_t temp_var_timer1;  // toggle state of the timer 1 handler (PH4)
// Last byte received by the UART0 receive handler.
extern volatile std::uint8_t rx_data;
