// Every variable of the firmware starts at zero at reset. On the chip the start-up code zeroes
// .bss; on the host the firmware's variables sit in a section of their own, so that the host's
// reset entry can zero them again before each run on a fresh simulated board, just as a reset of
// the chip would.
#pragma once

#if defined(OPTERM_TARGET)
#define FIRMWARE_RAM
#else
#define FIRMWARE_RAM __attribute__((section("firmware_ram")))
#endif
