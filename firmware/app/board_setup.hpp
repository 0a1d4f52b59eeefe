// Pin and module set-up of the display bus, the clock chip's I2C bus and the console UART.
#pragma once

void display_init();
void rtc_init();
void InitConsole();
