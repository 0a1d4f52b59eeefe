// Byte, address, pixel, register and status cycles on the display controller's bus, and the two
// pacing loops that slow the register cycles down.
#pragma once

#include <cstdint>

#include "firmware/display/bus_lines.hpp"

extern unsigned char add0;  // bytes of the last address cycle: bits 0-7, 8-15, 16-23
extern unsigned char add1;
extern unsigned char add2;
extern std::uint8_t red_data;  // colour of the next pixel that write_data sends
extern std::uint8_t green_data;
extern std::uint8_t blue_data;
extern volatile std::uint8_t TFT_line_data;  // last byte read from the bus
extern std::uint8_t vndp_status;             // last status byte read
extern volatile std::uint16_t j;             // inner counter of the pacing loops

void data_write(std::uint8_t data_write);
std::uint8_t data_read11();
void write_address(std::uint32_t start_address);
void write_address_1(std::uint32_t start_address);
void TFT_Transfer_S1D13781(std::uint32_t reg_address, std::uint16_t data_c);
void TFT_IMAGE_READ();
void Delay_ms(std::uint16_t count);
void Delay_ms1(std::uint16_t count);

// One write cycle: strobe low, byte on the bus, strobe high (the controller latches on the rising
// edge). Inline, with port and mask known at compile time, so that each line change is a single
// store.
[[gnu::always_inline]] inline void write_strobe_byte(std::uint8_t byte) {
    using namespace bus_lines;
    set(kControlPort, kWrite, kLow);
    set(kDataPort, kData, byte);
    set(kControlPort, kWrite, kHigh);
}

// One pixel: three data strobes, blue, green, red.
[[gnu::always_inline]] inline void write_pixel(std::uint8_t blue, std::uint8_t green,
                                               std::uint8_t red) {
    write_strobe_byte(blue);
    write_strobe_byte(green);
    write_strobe_byte(red);
}

// Pixel write: the current colour as three data strobes, blue, green, red.
[[gnu::always_inline]] inline void write_data() {
    write_pixel(blue_data, green_data, red_data);
}

// The bus cycles of write_address without keeping its bytes in add0..add2: the drawing loops send
// one per row from registers and keep the last row's bytes once, when they finish
// (keep_address_bytes).
[[gnu::always_inline]] inline void send_address(std::uint32_t start_address) {
    using namespace bus_lines;
    set(kControlPort, kRead, kHigh);
    set(kControlPort, kAddressData, kLow);
    set(kControlPort, kChipSelect, kLow);
    write_strobe_byte(static_cast<std::uint8_t>(start_address & 0xFFu));
    write_strobe_byte(static_cast<std::uint8_t>((start_address >> 8) & 0xFFu));
    write_strobe_byte(static_cast<std::uint8_t>((start_address >> 16) & 0xFFu));
    set(kControlPort, kAddressData, kHigh);
}

// add0..add2 as write_address(start_address) leaves them.
void keep_address_bytes(std::uint32_t start_address);
