// Byte-level drivers of the FRAM and the NOR flash on SSI1. Every byte on the bus is one full
// exchange: queue it, wait for the frame, take the byte clocked in, wait again.
#include "firmware/board/serial_memories.hpp"

#include <initializer_list>

#include "firmware/base/delays.hpp"
#include "firmware/base/firmware_ram.hpp"
#include "firmware/board/system_clock.hpp"
#include "hal/gpio.hpp"
#include "hal/platform.hpp"
#include "hal/ssi.hpp"
#include "hal/sysctl.hpp"

FIRMWARE_RAM std::uint32_t pui32DataRx[1];
FIRMWARE_RAM volatile std::uint16_t start_erase_timeout;
FIRMWARE_RAM volatile std::uint16_t count_erase_timeout;

namespace {

constexpr std::uint32_t kBitRate = 5000000;
constexpr std::uint32_t kFrameBits = 8;
constexpr std::uint32_t kSetUpPauseMs = 100;
constexpr std::uint8_t kSsiPins = GPIO_PIN_0 | GPIO_PIN_2 | GPIO_PIN_3;

constexpr std::uint8_t kLow = 0x00;
constexpr std::uint8_t kHigh = 0xFF;
constexpr std::uint8_t kDummy = 0x00;

// Command bytes shared by both chips.
constexpr std::uint8_t kWrite = 0x02;  // FRAM write, flash page program
constexpr std::uint8_t kRead = 0x03;
constexpr std::uint8_t kWriteDisable = 0x04;
constexpr std::uint8_t kReadStatus = 0x05;
constexpr std::uint8_t kWriteEnable = 0x06;
// Flash erases.
constexpr std::uint8_t kSectorErase = 0x20;
constexpr std::uint8_t kBlock32Erase = 0x52;
constexpr std::uint8_t kBlock64Erase = 0xD8;
constexpr std::uint8_t kChipErase = 0xC7;
constexpr std::uint8_t kChipEraseAlternative = 0x60;

constexpr std::uint8_t kFlashBusy = 0x01;

// Longest times a W25Q32-class data sheet allows (its maximum column), in microseconds: page
// program 3 ms, 4 KB sector erase 400 ms, 32 KB block 1.6 s, 64 KB block 2 s, chip erase 50 s.
constexpr std::uint32_t kLongestProgramUs = 3000;
constexpr std::uint32_t kLongestSectorEraseMs = 400;
constexpr std::uint32_t kLongestBlock32EraseMs = 1600;
constexpr std::uint32_t kLongestBlock64EraseMs = 2000;
constexpr std::uint32_t kLongestChipEraseMs = 50000;

// A busy flash is polled again after a pause, so that each poll takes at least the pause and a
// number of polls bounds the time waited from below: the waits end no earlier than the chip's
// longest operation time, and soon after it.
constexpr std::uint32_t kProgramPollPauseUs = 50;
constexpr std::uint32_t kErasePollPauseMs = 1;
constexpr std::uint32_t kProgramPollLimit = kLongestProgramUs / kProgramPollPauseUs + 1;

struct ChipSelect {
    std::uint32_t port;
    std::uint8_t pin;
};
constexpr ChipSelect kFram{GPIO_PORTD_BASE, GPIO_PIN_1};
constexpr ChipSelect kFlash{GPIO_PORTH_BASE, GPIO_PIN_4};

void deselect(ChipSelect chip) {
    GPIOPinWrite(chip.port, chip.pin, kHigh);
}

// Cycles the image's code spends on each byte besides its register accesses (the driver calls and
// the busy loop's calls): about 131 a byte on the chip at 16 MHz, where the host build charges 27
// for the accesses and the shifting alone. The host build charges the difference, so that both
// runners agree on how long a transfer lasts, and with it on how often the flash is polled while
// it is busy; on the chip the code simply spends them.
constexpr std::uint64_t kByteCodeCycles = 104;

void send(std::uint8_t byte) {
    hal::spend_cycles(kByteCodeCycles);
    SSIDataPut(SSI1_BASE, byte);
    while (SSIBusy(SSI1_BASE)) {
    }
    SSIDataGet(SSI1_BASE, &pui32DataRx[0]);
    while (SSIBusy(SSI1_BASE)) {
    }
}

// Cycles the image's code spends on a command besides its bytes: the calls that lead to it, its
// set-up and return, the poll loops' own turn (73 on the chip at 16 MHz), charged by the host build
// for the same reason as kByteCodeCycles.
constexpr std::uint64_t kCommandCodeCycles = 73;

// One command: chip select low, the bytes, chip select high.
void command(ChipSelect chip, std::initializer_list<std::uint8_t> bytes) {
    hal::spend_cycles(kCommandCodeCycles);
    GPIOPinWrite(chip.port, chip.pin, kLow);
    for (const std::uint8_t byte : bytes) {
        send(byte);
    }
    deselect(chip);
}

// The byte clocked in during the last frame, alone in pui32DataRx[0].
std::uint8_t received_byte() {
    pui32DataRx[0] &= 0xFFu;
    return static_cast<std::uint8_t>(pui32DataRx[0]);
}

constexpr std::uint8_t address_byte(std::uint32_t address, unsigned byte) {
    return static_cast<std::uint8_t>(address >> (8 * byte));
}

std::uint8_t read_flash_status() {
    command(kFlash, {kReadStatus, kDummy});
    return received_byte();
}

// How many polls an erase command may wait (each poll lasts at least kErasePollPauseMs); 0 for a
// byte that is no erase command.
constexpr std::uint32_t erase_poll_limit(std::uint8_t erase_command) {
    switch (erase_command) {
        case kSectorErase:
            return kLongestSectorEraseMs / kErasePollPauseMs + 1;
        case kBlock32Erase:
            return kLongestBlock32EraseMs / kErasePollPauseMs + 1;
        case kBlock64Erase:
            return kLongestBlock64EraseMs / kErasePollPauseMs + 1;
        case kChipErase:
        case kChipEraseAlternative:
            return kLongestChipEraseMs / kErasePollPauseMs + 1;
        default:
            return 0;
    }
}
static_assert(erase_poll_limit(kChipErase) <= 0xFFFF, "the poll count must fit its 16 bits");

void enable_and_wait(std::uint32_t peripheral) {
    SysCtlPeripheralEnable(peripheral);
    while (!SysCtlPeripheralReady(peripheral)) {
    }
}

// The set-up, one step per entry; Init_SSI1 makes each step twice.
using SetUpStep = void (*)();
constexpr SetUpStep kSetUpSteps[] = {
    [] { enable_and_wait(SYSCTL_PERIPH_SSI1); },
    [] { enable_and_wait(SYSCTL_PERIPH_GPIOD); },
    [] { enable_and_wait(SYSCTL_PERIPH_GPIOH); },
    [] { GPIOPinTypeGPIOOutput(kFram.port, kFram.pin); },
    [] { GPIOPinTypeGPIOOutput(kFlash.port, kFlash.pin); },
    [] { GPIOPinConfigure(GPIO_PD0_SSI1CLK); },
    [] { GPIOPinConfigure(GPIO_PD2_SSI1RX); },
    [] { GPIOPinConfigure(GPIO_PD3_SSI1TX); },
    [] { GPIOPinTypeSSI(GPIO_PORTD_BASE, kSsiPins); },
    [] {
        SSIConfigSetExpClk(SSI1_BASE, ui32SysClkFreq, SSI_FRF_MOTO_MODE_0, SSI_MODE_MASTER,
                           kBitRate, kFrameBits);
    },
    [] { SSIEnable(SSI1_BASE); },
    [] {
        while (SSIDataGetNonBlocking(SSI1_BASE, &pui32DataRx[0]) != 0) {
        }
    },
};

}  // namespace

void Init_SSI1() {
    for (const SetUpStep step : kSetUpSteps) {
        for (int time = 0; time < 2; ++time) {
            step();
            delay_ms(kSetUpPauseMs);
        }
    }
}

void write_memory_fram(std::uint32_t mem_address, std::uint8_t store_data) {
    deselect(kFlash);
    command(kFram, {kWriteEnable});
    command(kFram,
            {kWrite, address_byte(mem_address, 1), address_byte(mem_address, 0), store_data});
    command(kFram, {kWriteDisable});
}

std::uint8_t read_memory_fram(std::uint32_t mem_address) {
    deselect(kFlash);
    command(kFram, {kRead, address_byte(mem_address, 1), address_byte(mem_address, 0), kDummy});
    return received_byte();
}

void write_memory_winbond(std::uint32_t mem_address, std::uint8_t store_data) {
    deselect(kFram);
    command(kFlash, {kWriteEnable});
    command(kFlash, {kWrite, address_byte(mem_address, 2), address_byte(mem_address, 1),
                     address_byte(mem_address, 0), store_data});
    command(kFlash, {kWriteDisable});
    // The flash ignores every command but the status read until the program has finished.
    for (std::uint32_t poll = 0; poll < kProgramPollLimit; ++poll) {
        if ((read_flash_status() & kFlashBusy) == 0) {
            return;
        }
        delay_us(kProgramPollPauseUs);
    }
}

std::uint8_t read_memory_winbond(std::uint32_t mem_address) {
    deselect(kFram);
    command(kFlash, {kRead, address_byte(mem_address, 2), address_byte(mem_address, 1),
                     address_byte(mem_address, 0), kDummy});
    return received_byte();
}

std::uint8_t erase_memory_winbond(std::uint32_t mem_address, std::uint8_t store_data) {
    const std::uint32_t poll_limit = erase_poll_limit(store_data);
    if (poll_limit == 0) {
        return kEraseNotStarted;
    }
    std::uint8_t result = kEraseNotStarted;
    deselect(kFram);
    command(kFlash, {kWriteEnable});
    if (store_data == kChipErase || store_data == kChipEraseAlternative) {
        command(kFlash, {store_data});
    } else {
        command(kFlash, {store_data, address_byte(mem_address, 2), address_byte(mem_address, 1),
                         address_byte(mem_address, 0)});
    }
    std::uint32_t polls = 0;
    count_erase_timeout = 0;
    start_erase_timeout = 1;
    while (start_erase_timeout == 1) {
        if ((read_flash_status() & kFlashBusy) == 0) {
            start_erase_timeout = 0;
            count_erase_timeout = 0;
            result = kEraseFinished;
            break;
        }
        result = kEraseUnfinished;
        count_erase_timeout = static_cast<std::uint16_t>(++polls);
        if (polls >= poll_limit) {
            start_erase_timeout = 0;
            break;
        }
        delay_ms(kErasePollPauseMs);
    }
    return result;
}
