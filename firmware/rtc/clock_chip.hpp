// Driver of the ISL1208 clock chip on I2C2: single-register write and read transactions, setting
// the time and the date, and reading the seconds into rtc_sec.
#pragma once

#include <cstdint>

// Arguments and results are register contents (packed BCD), not plain numbers.
void write_1208(unsigned char addr, unsigned char data_write);
unsigned char read_1208(unsigned char addr);
void WriteRtcTime(unsigned char hour, unsigned char min, unsigned char sec);
void WriteRtcDate(unsigned char date, unsigned char month, unsigned char year);
// Reads the seconds register and leaves the seconds in rtc_sec as a plain number (0..59).
void ReadRtcTime();
// One pass of the main loop: sets the fixed date and time on the first call only, then reads the
// seconds on every call, so that the chip keeps counting between passes.
void rtc_run();

// Upper bound of the busy polls of one bus step. The longest step (START, address and one byte at
// 400 kbit/s) is done after a few dozen polls; the bound is there so that a stuck bus costs a few
// milliseconds per step instead of hanging the firmware for ever.
inline constexpr std::uint32_t kI2cBusyPollLimit = 10000;

// Seconds last read from the clock chip by ReadRtcTime, as a plain number.
extern unsigned char rtc_sec;
