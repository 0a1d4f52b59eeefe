#include "firmware/rtc/clock_chip.hpp"

#include "firmware/base/bcd.hpp"
#include "firmware/base/firmware_ram.hpp"
#include "hal/i2c.hpp"

namespace {

constexpr std::uint8_t kChipAddress = 0x6F;

constexpr unsigned char kSeconds = 0x00;
constexpr unsigned char kMinutes = 0x01;
constexpr unsigned char kHours = 0x02;
constexpr unsigned char kDate = 0x03;
constexpr unsigned char kMonth = 0x04;
constexpr unsigned char kYear = 0x05;
constexpr unsigned char kStatus = 0x07;

constexpr unsigned char kWriteEnable = 0x10;  // status: time registers writable
constexpr unsigned char kWriteDisable = 0x00;
constexpr unsigned char kTwentyFourHour = 0x80;  // hour register: 24-hour format
constexpr unsigned char kSecondsDigits = 0x7F;   // bit 7 of the seconds register is not part of it

// The fixed setting, as register contents: date 07, month 05, year 13; hour 0x0B, minutes 01,
// seconds 32.
constexpr unsigned char kSetDate = 0x07;
constexpr unsigned char kSetMonth = 0x05;
constexpr unsigned char kSetYear = 0x13;
constexpr unsigned char kSetHour = 0x0B;
constexpr unsigned char kSetMinutes = 0x01;
constexpr unsigned char kSetSeconds = 0x32;

// Set once rtc_run has written the fixed date and time.
FIRMWARE_RAM bool clock_set;

// Polls until the master has finished the current step, or gives up after kI2cBusyPollLimit polls.
void wait_while_busy() {
    for (std::uint32_t polls = 0; polls < kI2cBusyPollLimit && I2CMasterBusy(I2C2_BASE); ++polls) {
    }
}

}  // namespace

FIRMWARE_RAM unsigned char rtc_sec;

// START, address for write, register number, value, STOP.
void write_1208(unsigned char addr, unsigned char data_write) {
    I2CMasterSlaveAddrSet(I2C2_BASE, kChipAddress, false);
    I2CMasterDataPut(I2C2_BASE, addr);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_START);
    wait_while_busy();
    I2CMasterDataPut(I2C2_BASE, data_write);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_FINISH);
    wait_while_busy();
}

// START, address for write, register number; repeated START (no STOP between), address for read,
// one byte not acknowledged, STOP.
unsigned char read_1208(unsigned char addr) {
    I2CMasterSlaveAddrSet(I2C2_BASE, kChipAddress, false);
    I2CMasterDataPut(I2C2_BASE, addr);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_START);
    wait_while_busy();
    I2CMasterSlaveAddrSet(I2C2_BASE, kChipAddress, true);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_SINGLE_RECEIVE);
    wait_while_busy();
    return static_cast<unsigned char>(I2CMasterDataGet(I2C2_BASE));
}

void WriteRtcTime(unsigned char hour, unsigned char min, unsigned char sec) {
    write_1208(kStatus, kWriteEnable);
    write_1208(kSeconds, sec);
    write_1208(kMinutes, min);
    write_1208(kHours, static_cast<unsigned char>(hour | kTwentyFourHour));
    write_1208(kStatus, kWriteDisable);
}

void WriteRtcDate(unsigned char date, unsigned char month, unsigned char year) {
    write_1208(kStatus, kWriteEnable);
    write_1208(kDate, date);
    write_1208(kMonth, month);
    write_1208(kYear, year);
    write_1208(kStatus, kWriteDisable);
}

// Every reading is kept as it is, 1 and 2 seconds included.
void ReadRtcTime() {
    write_1208(kStatus, kWriteDisable);
    const unsigned int seconds = read_1208(kSeconds) & kSecondsDigits;
    rtc_sec = static_cast<unsigned char>(bcd2bin(seconds));
}

void rtc_run() {
    if (!clock_set) {
        WriteRtcDate(kSetDate, kSetMonth, kSetYear);
        WriteRtcTime(kSetHour, kSetMinutes, kSetSeconds);
        clock_set = true;
    }
    ReadRtcTime();
}
