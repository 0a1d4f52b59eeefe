#include "firmware/display/bus_cycles.hpp"

#include "firmware/base/delays.hpp"
#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bus_lines.hpp"
#include "hal/gpio.hpp"
#include "hal/platform.hpp"

FIRMWARE_RAM unsigned char add0;
FIRMWARE_RAM unsigned char add1;
FIRMWARE_RAM unsigned char add2;
FIRMWARE_RAM std::uint8_t red_data;
FIRMWARE_RAM std::uint8_t green_data;
FIRMWARE_RAM std::uint8_t blue_data;
FIRMWARE_RAM volatile std::uint8_t TFT_line_data;
FIRMWARE_RAM std::uint8_t vndp_status;
// volatile so that the pacing loops really count at every optimisation level.
FIRMWARE_RAM volatile std::uint16_t j;

using namespace bus_lines;

namespace {

// Cycles the pacing loops cost on the chip, as the image's code spends them on the Cortex-M4 (the
// emulator's cycle model counts the same): each increment of the volatile counter is nine
// instructions (two halfword loads and a store, a compare, two taken branches) costing 14 cycles,
// each outer pass 12 more. The host build charges them, so that both runners agree on how long the
// paced bus cycles last (the loop's entry and return, 13 cycles, are code the host charges nothing
// for, like the rest of the drawing code).
constexpr std::uint64_t kIncrementCycles = 14;
constexpr std::uint64_t kPassCycles = 12;

constexpr std::uint64_t pass_cycles(std::uint32_t inner) {
    return inner * kIncrementCycles + kPassCycles;
}

std::uint8_t byte_of(std::uint32_t value, unsigned index) {
    return static_cast<std::uint8_t>((value >> (8u * index)) & 0xFFu);
}

// The paced write cycle of register writes and the status read.
void strobe_byte_paced(std::uint8_t byte, std::uint16_t hold_after) {
    set(kControlPort, kWrite, kLow);
    data_write(byte);
    // Holds the strobe low with the byte already on the lines, so the data has settled when the
    // rising edge latches it.
    Delay_ms(1);
    set(kControlPort, kWrite, kHigh);
    Delay_ms(hold_after);
}

void pacing_loop(std::uint16_t count, std::uint16_t inner_limit) {
    for (std::uint16_t pass = 0;; ++pass) {
        j = 0;
        while (j <= inner_limit) {
            j = static_cast<std::uint16_t>(j + 1);
        }
        hal::spend_cycles(pass_cycles(inner_limit + 1u));
        // Testing after the work gives count + 1 passes, so a count of 0 still waits one. Testing
        // for equality before the increment also ends a count of 65535, which a 16-bit pass could
        // never exceed.
        if (pass == count) {
            break;
        }
    }
}

}  // namespace

void data_write(std::uint8_t data_write) {
    set(kDataPort, kData, data_write);
}

// The caller holds the read strobe low meanwhile. The pins must be inputs while sampled, or the
// result would be the level driven from this side; they end as outputs because the write cycles
// never set the direction themselves.
std::uint8_t data_read11() {
    GPIOPinTypeGPIOInput(kDataPort, kData);
    delay_ms(10);
    TFT_line_data = static_cast<std::uint8_t>(GPIOPinRead(kDataPort, kData));
    delay_ms(10);
    GPIOPinTypeGPIOOutput(kDataPort, kData);
    delay_ms(10);
    return TFT_line_data;
}

void keep_address_bytes(std::uint32_t start_address) {
    add0 = byte_of(start_address, 0);
    add1 = byte_of(start_address, 1);
    add2 = byte_of(start_address, 2);
}

void write_address(std::uint32_t start_address) {
    keep_address_bytes(start_address);
    send_address(start_address);
}

// Same byte order and same end state as write_address, but with Delay_ms1 pauses between the line
// changes.
void write_address_1(std::uint32_t start_address) {
    add0 = byte_of(start_address, 0);
    add1 = byte_of(start_address, 1);
    add2 = byte_of(start_address, 2);
    set(kControlPort, kRead, kHigh);
    set(kControlPort, kAddressData, kLow);
    Delay_ms1(1);
    set(kControlPort, kChipSelect, kLow);
    Delay_ms1(1);
    set(kControlPort, kWrite, kLow);
    data_write(add0);
    Delay_ms1(1);
    set(kControlPort, kWrite, kHigh);
    Delay_ms1(1);
    set(kControlPort, kWrite, kLow);
    data_write(add1);
    set(kControlPort, kWrite, kHigh);
    Delay_ms1(1);
    set(kControlPort, kWrite, kLow);
    data_write(add2);
    Delay_ms1(1);
    set(kControlPort, kWrite, kHigh);
    Delay_ms1(1);
    set(kControlPort, kAddressData, kHigh);
    Delay_ms1(1);
}

void TFT_Transfer_S1D13781(std::uint32_t reg_address, std::uint16_t data_c) {
    set(kControlPort, kRead, kHigh);
    set(kControlPort, kAddressData, kLow);
    Delay_ms(10);
    set(kControlPort, kChipSelect, kLow);
    Delay_ms(1);
    // Register 0x060852 with value 0x8400 goes out as 0x52, 0x08, 0x06, then 0x00, 0x84 in the
    // data phase.
    for (unsigned index = 0; index < 3; ++index) {
        strobe_byte_paced(byte_of(reg_address, index), 1);
    }
    set(kControlPort, kAddressData, kHigh);
    strobe_byte_paced(byte_of(data_c, 0), 2);
    strobe_byte_paced(byte_of(data_c, 1), 2);
    set(kControlPort, kAddressData, kLow);
    set(kControlPort, kChipSelect, kHigh);
}

void TFT_IMAGE_READ() {
    constexpr std::uint8_t kStatusRegister = 0x22;
    set(kControlPort, kRead, kHigh);
    set(kControlPort, kAddressData, kLow);
    set(kControlPort, kChipSelect, kLow);
    Delay_ms(1);
    strobe_byte_paced(kStatusRegister, 2);  // a one-byte address phase: the status register
    set(kControlPort, kAddressData, kHigh);
    // Release the data lines before the controller is asked to drive them, so the two never fight.
    GPIOPinTypeGPIOInput(kDataPort, kData);
    set(kControlPort, kRead, kLow);
    Delay_ms(1);
    vndp_status = data_read11();
    Delay_ms(1);
    set(kControlPort, kRead, kHigh);
}

// The count is not in milliseconds: a pass makes 101 increments, 713 cycles by pass_cycles, so
// Delay_ms(1) takes two passes, 1426 cycles or about 89 us at 16 MHz.
void Delay_ms(std::uint16_t count) {
    pacing_loop(count, 100);
}

// Six increments make a pass of 48 cycles, so Delay_ms1(1) takes 96 cycles, 6 us at 16 MHz.
void Delay_ms1(std::uint16_t count) {
    pacing_loop(count, 5);
}
