#pragma once

// Writes rtc_sec as two decimal digits ("05", "27") at (4, 103), black on the grey background.
void show_seconds();

// Text of the seconds display: two characters and a zero.
extern unsigned char temp_char[5];
