// Model of the ISL1208 real-time clock chip on an I2C bus, at address 0x6F.
//
// Registers 0x00..0x06 hold seconds, minutes, hours, day of month, month, two-digit year and day of
// week in packed BCD; 0x07 is the status register, 0x08..0x13 hold the interrupt, trim, alarm and
// user bytes (stored as written, with no effect). The chip keeps the time registers together with
// the virtual time at which they were exact, and counts whole simulated seconds from there: a read
// sees the registers advanced by the seconds elapsed since, with the calendar's carries (months of
// 28 to 31 days, every fourth year a leap year, year 99 followed by 00, day of week modulo 7).
//
// - Writes to 0x00..0x06 take effect only while the status register holds the write-enable bit
//   WRTC (0x10); otherwise the chip acknowledges them and ignores them.
// - Writing the seconds register restarts the sub-second phase: the next second is counted one
//   full second after that write. Writing any other time register keeps the phase.
// - Hour register bit 7 selects the 24-hour format (bits 5:0 the hour, 0..23); with it clear the
//   hour is 1..12 in bits 4:0 and bit 5 is set in the afternoon.
// - Transactions: a write sends the register number, then data bytes; a read returns the register
//   the number points at. The number advances after every data byte and wraps from 0x13 to 0x00.
//   The registers a read returns are latched when the read's address byte is acknowledged, so the
//   bytes of one read belong to the same second.
// - Status: only ARST, XTOSCB and WRTC (0xD0) are kept; the flag bits read 0.
// - Values outside the calendar (invalid BCD, a 31st of February) read back as written until the
//   chip next counts a second; the count then rolls them over into the next field.
//
// At power-up (a fresh board) the chip holds 2000-01-01 00:00:00 in 24-hour format, day of week 0,
// status 0x00 (time registers locked) and zeros elsewhere, and counts from that moment.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/core/clock.hpp"
#include "sim/core/i2c_device.hpp"
#include "sim/core/state_archive.hpp"

namespace sim {

namespace isl1208_reg {
inline constexpr std::uint8_t SC = 0x00;
inline constexpr std::uint8_t MN = 0x01;
inline constexpr std::uint8_t HR = 0x02;
inline constexpr std::uint8_t DT = 0x03;
inline constexpr std::uint8_t MO = 0x04;
inline constexpr std::uint8_t YR = 0x05;
inline constexpr std::uint8_t DW = 0x06;
inline constexpr std::uint8_t SR = 0x07;
inline constexpr std::uint8_t kRegisterCount = 0x14;

inline constexpr std::uint8_t SR_WRTC = 0x10;
inline constexpr std::uint8_t HR_MIL = 0x80;  // 24-hour format
inline constexpr std::uint8_t HR_PM = 0x20;   // afternoon, in 12-hour format
}  // namespace isl1208_reg

class Isl1208 final : public I2cDevice {
  public:
    static constexpr std::uint8_t kAddress = 0x6F;

    explicit Isl1208(const Clock& clock);

    bool start(std::uint8_t address_byte) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read(bool master_acks) override;
    void stop() override;

    // Fault: the chip is not fitted (or has no power) and acknowledges nothing.
    void set_present(bool present) { present_ = present; }

    void visit_state(StateArchive& archive) {
        archive.values(registers_, counted_at_, latched_, present_, addressed_, reading_,
                       pointer_expected_, pointer_);
    }

    // What a read of register `reg` would return now, without a bus transaction (0 beyond 0x13).
    std::uint8_t register_value(std::uint8_t reg) const;

    // The time and date the chip holds now, as plain numbers; hour 0..23 in either format.
    struct DateTime {
        unsigned year;  // 2000..2099
        unsigned month;
        unsigned day;
        unsigned hour;
        unsigned minute;
        unsigned second;
    };
    DateTime date_time() const;
    // The same as text, e.g. "2013-05-07 11:01:45".
    std::string date_time_text() const;

  private:
    using Registers = std::array<std::uint8_t, isl1208_reg::kRegisterCount>;

    // The registers with the time advanced to now, and the cycle of the last whole second counted.
    Registers current(std::uint64_t* counted_at) const;
    void catch_up();
    void store(std::uint8_t reg, std::uint8_t value);

    const Clock& clock_;
    Registers registers_{};
    std::uint64_t counted_at_;  // virtual time at which the time registers were exact
    Registers latched_{};       // what the current read returns
    bool present_ = true;
    bool addressed_ = false;
    bool reading_ = false;
    bool pointer_expected_ = false;  // the next written byte is a register number
    std::uint8_t pointer_ = 0;
};

}  // namespace sim
