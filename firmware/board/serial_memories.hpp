// The serial memories on SSI1: a FRAM with 16-bit addresses (chip select PD1) and a Winbond NOR
// flash with 24-bit addresses (chip select PH4), one data byte per call. Call mcu_clock_init and
// Init_SSI1 first, and use one operation at a time, never while the timers drive PD1 or PH4.
#pragma once

#include <cstdint>

// Results of erase_memory_winbond.
inline constexpr std::uint8_t kEraseFinished = 0x55;    // the flash reported the erase done
inline constexpr std::uint8_t kEraseUnfinished = 0xAA;  // still busy at the limit, or stopped
inline constexpr std::uint8_t kEraseNotStarted = 0x00;  // not an erase command, or stopped at once

// Element 0 receives every byte read back from the port; the reads leave just their byte in it.
extern std::uint32_t pui32DataRx[1];
// 1 while erase_memory_winbond waits for the flash. Another context may write 0 to end the wait.
extern volatile std::uint16_t start_erase_timeout;
// Status polls of the current erase so far; 0 once an erase finished.
extern volatile std::uint16_t count_erase_timeout;

// Powers SSI1 and GPIO ports D and H, makes PD1 and PH4 outputs, routes PD0/PD2/PD3 to SSI1 and
// sets it up as SPI mode 0 master with 8-bit frames, then empties its receive FIFO. Slow: each step
// is made twice with a 100 ms pause after each.
void Init_SSI1();

void write_memory_fram(std::uint32_t mem_address, std::uint8_t store_data);
std::uint8_t read_memory_fram(std::uint32_t mem_address);

// Programs one byte and returns once the flash reports the program finished (or after the longest
// program time the chip may take).
void write_memory_winbond(std::uint32_t mem_address, std::uint8_t store_data);
std::uint8_t read_memory_winbond(std::uint32_t mem_address);
// Erases with `store_data` as the erase command: 0x20 (4 KB sector), 0x52 (32 KB block), 0xD8
// (64 KB block) at mem_address, or 0xC7 / 0x60 (whole chip). Waits until the flash reports the end
// (kEraseFinished), at most the longest time that erase may take (kEraseUnfinished). Any other
// command byte sends nothing and returns kEraseNotStarted.
std::uint8_t erase_memory_winbond(std::uint32_t mem_address, std::uint8_t store_data);
