// The clock chip driver on the simulated board, observed from outside: the I2C master's record of
// the bus, the clock chip's registers, and rtc_sec.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "firmware/app/main_state.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/i2c_bus_text.hpp"

namespace {

using test_support::bus_text;
using I2cEvent = sim::I2cMaster::EventKind;
using RegisterWrite = std::pair<std::uint8_t, std::uint8_t>;  // register, value

constexpr std::uint64_t kSecond = sim::Clock::kHz;

// The (register, value) pairs of the complete write transactions to the clock chip in `log`:
// START, 0xDE acknowledged, register, value, STOP.
std::vector<RegisterWrite> register_writes(const std::vector<sim::I2cMaster::BusEvent>& log) {
    std::vector<RegisterWrite> writes;
    for (std::size_t i = 0; i + 4 < log.size(); ++i) {
        if (log[i].kind == I2cEvent::Start && log[i + 1].kind == I2cEvent::AddressByte &&
            log[i + 1].byte == 0xDE && log[i + 1].ack && log[i + 2].kind == I2cEvent::DataWrite &&
            log[i + 3].kind == I2cEvent::DataWrite && log[i + 4].kind == I2cEvent::Stop) {
            writes.emplace_back(log[i + 2].byte, log[i + 3].byte);
        }
    }
    return writes;
}

class ClockChipDriver : public FirmwareTest {
  protected:
    void SetUp() override {
        mcu_clock_init();
        rtc_init();
    }
    const std::vector<sim::I2cMaster::BusEvent>& log() const { return board.i2c2.bus_log(); }
};

TEST_F(ClockChipDriver, RegisterWriteIsOneTransactionWithAStop) {
    write_1208(0x07, 0x10);
    EXPECT_EQ(bus_text(log()), "S A:DE+ W:07+ W:10+ P");
    EXPECT_EQ(board.clock_chip.register_value(0x07), 0x10);
}

TEST_F(ClockChipDriver, RegisterReadUsesARepeatedStartAndNoStopBeforeIt) {
    write_1208(0x07, 0x10);
    write_1208(0x04, 0x12);  // December, into the chip
    board.i2c2.clear_bus_log();
    EXPECT_EQ(read_1208(0x04), 0x12);
    EXPECT_EQ(bus_text(log()), "S A:DE+ W:04+ Sr A:DF+ R:12- P");
}

TEST_F(ClockChipDriver, SettingTimeAndDateOpensAndClosesTheWriteLock) {
    struct Case {
        const char* name;
        void (*set)(unsigned char, unsigned char, unsigned char);
        unsigned char a, b, c;
        std::vector<RegisterWrite> writes;
    };
    const Case cases[] = {
        {"time 23:59:58: the hour with the 24-hour bit",
         WriteRtcTime,
         0x23,
         0x59,
         0x58,
         {{0x07, 0x10}, {0x00, 0x58}, {0x01, 0x59}, {0x02, 0xA3}, {0x07, 0x00}}},
        {"date 31.12.99",
         WriteRtcDate,
         0x31,
         0x12,
         0x99,
         {{0x07, 0x10}, {0x03, 0x31}, {0x04, 0x12}, {0x05, 0x99}, {0x07, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.i2c2.clear_bus_log();
        c.set(c.a, c.b, c.c);
        EXPECT_EQ(register_writes(log()), c.writes);
        EXPECT_EQ(log().size(), c.writes.size() * 5) << "nothing but these transactions";
        for (std::size_t i = 1; i + 1 < c.writes.size(); ++i) {
            EXPECT_EQ(board.clock_chip.register_value(c.writes[i].first), c.writes[i].second)
                << "register " << int{c.writes[i].first} << " taken by the chip";
        }
        EXPECT_EQ(board.clock_chip.register_value(0x07), 0x00) << "locked again";
    }
}

// A chip stand-in that answers at 0x6F with a fixed seconds reading, whatever bit 7 holds.
class SecondsReading final : public sim::I2cDevice {
  public:
    explicit SecondsReading(std::uint8_t reading) : reading_(reading) {}
    bool start(std::uint8_t address_byte) override { return (address_byte >> 1) == 0x6F; }
    bool write(std::uint8_t) override { return true; }
    std::uint8_t read(bool) override { return reading_; }
    void stop() override {}

  private:
    std::uint8_t reading_;
};

TEST_F(ClockChipDriver, SecondsReadingsBecomePlainNumbersWithBit7Ignored) {
    struct Case {
        std::uint8_t reading;
        unsigned char seconds;
    };
    const Case cases[] = {{0x59, 59}, {0x80, 0}, {0x00, 0}, {0x01, 1},
                          {0x02, 2},  {0x03, 3}, {0xD9, 59}};
    board.clock_chip.set_present(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reading 0x" << std::hex << int{c.reading});
        SecondsReading stand_in{c.reading};
        board.i2c2.attach(stand_in);
        board.i2c2.clear_bus_log();
        rtc_sec = 0xEE;
        ReadRtcTime();
        board.i2c2.detach(stand_in);
        EXPECT_EQ(rtc_sec, c.seconds);
        std::string expected = "S A:DE+ W:07+ W:00+ P S A:DE+ W:00+ Sr A:DF+ R:";
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", c.reading);
        EXPECT_EQ(bus_text(log()), expected + byte + "- P") << "status locked, then the seconds";
    }
}

// The first pass sets 2013-05-07 with the hour register 0x0B, 01 minutes and 32 seconds; later
// passes only read, so the seconds follow the chip as it runs in virtual time.
TEST_F(ClockChipDriver, RunSetsTheClockOnceAndThenReadsItRunning) {
    struct Pass {
        std::uint64_t seconds_before;
        unsigned char rtc_sec;
        bool sets_clock;
    };
    const Pass passes[] = {{0, 32, true}, {5, 37, false}, {30, 7, false}, {0, 7, false}};
    for (const Pass& p : passes) {
        SCOPED_TRACE(testing::Message() << "after " << p.seconds_before << " s more");
        board.clock.advance(p.seconds_before * kSecond);
        board.i2c2.clear_bus_log();
        rtc_run();
        EXPECT_EQ(rtc_sec, p.rtc_sec);
        std::size_t time_writes = 0;
        for (const auto& [reg, value] : register_writes(log())) {
            time_writes += reg <= 0x05 ? 1 : 0;
        }
        EXPECT_EQ(time_writes, p.sets_clock ? 6u : 0u);
    }
    EXPECT_EQ(board.clock_chip.date_time_text(), "2013-05-07 11:02:07");
}

// A missing chip or a hung bus must not stop the firmware: every busy poll has a bound.
TEST_F(ClockChipDriver, RunReturnsWithoutAChipAndOnAStuckBus) {
    struct Case {
        const char* name;
        bool chip_present;
        bool bus_stuck;
    };
    const Case cases[] = {{"no chip", false, false}, {"stuck bus", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.clock_chip.set_present(c.chip_present);
        board.i2c2.set_stuck_busy(c.bus_stuck);
        board.i2c2.clear_bus_log();
        const std::uint64_t deadline = board.clock.now() + 10 * kSecond;
        EXPECT_EQ(sim::run_until(board, deadline, rtc_run), sim::RunEnd::Returned);
        for (const auto& event : log()) {
            EXPECT_FALSE(event.kind == I2cEvent::AddressByte && event.ack) << "nobody answered";
        }
    }
    board.i2c2.set_stuck_busy(false);
    board.clock_chip.set_present(true);
}

}  // namespace
