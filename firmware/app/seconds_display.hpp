#pragma once

// Writes rtc_sec as two decimal digits ("05", "27") at (4, 103), black on the grey background.
void show_seconds();
