// The I2C master model driven through its registers as the driver layer drives it, with scripted
// chips on its bus: what goes on the wire, the status bits, and how long the controller stays busy.
#include "sim/mcu/i2c_master.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/core/system_clock.hpp"
#include "tests/support/i2c_bus_text.hpp"
#include "tests/support/register_offsets.hpp"

namespace i2c_master_test {

// The system clock of the board: 16 MHz.
const sim::FixedSystemClock kSystemClock;

namespace i2c_reg = test_support::i2c_reg;

using test_support::bus_text;

// Master control and status bits, from the data sheet.
using test_support::i2c_reg::kMasterEnable;

constexpr std::uint32_t kBusy = 0x01;
constexpr std::uint32_t kError = 0x02;
constexpr std::uint32_t kAddressNack = 0x04;
constexpr std::uint32_t kDataNack = 0x08;
constexpr std::uint32_t kIdle = 0x20;
constexpr std::uint32_t kBusBusy = 0x40;

constexpr std::uint32_t kSingleSend = 0x07;
constexpr std::uint32_t kSingleReceive = 0x07;
constexpr std::uint32_t kBurstSendStart = 0x03;
constexpr std::uint32_t kBurstSendFinish = 0x05;
constexpr std::uint32_t kBurstReceiveStart = 0x0B;
constexpr std::uint32_t kBurstReceiveNext = 0x09;
constexpr std::uint32_t kBurstReceiveFinish = 0x05;
constexpr std::uint32_t kStopOnly = 0x04;
constexpr std::uint32_t kRunOnly = 0x01;

// A chip at a fixed address that keeps what it was sent and answers reads from a script. It does
// not acknowledge written bytes once `data_acks_left` is used up.
class ScriptedChip final : public sim::I2cDevice {
  public:
    explicit ScriptedChip(std::uint8_t address) : address_(address) {}

    bool start(std::uint8_t address_byte) override {
        ++starts;
        addressed_ = (address_byte >> 1) == address_;
        return addressed_;
    }
    bool write(std::uint8_t byte) override {
        EXPECT_TRUE(addressed_) << "a byte for a chip that was not addressed";
        received.push_back(byte);
        if (data_acks_left == 0) {
            return false;
        }
        --data_acks_left;
        return true;
    }
    std::uint8_t read(bool /*master_acks*/) override {
        EXPECT_TRUE(addressed_) << "a read from a chip that was not addressed";
        const std::uint8_t byte = replies.empty() ? 0x00 : replies.front();
        if (!replies.empty()) {
            replies.erase(replies.begin());
        }
        return byte;
    }
    void stop() override {
        ++stops;
        addressed_ = false;
    }

    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> replies;
    unsigned data_acks_left = 100;
    unsigned starts = 0;
    unsigned stops = 0;

  private:
    std::uint8_t address_;
    bool addressed_ = false;
};

constexpr std::uint8_t kChip = 0x50;
constexpr std::uint32_t kChipWrite = 0xA0;
constexpr std::uint32_t kChipRead = 0xA1;
constexpr std::uint32_t kNobodyWrite = 0x3E;  // address 0x1F
constexpr std::uint32_t kNobodyRead = 0x3F;

class I2cMasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        master.write(i2c_reg::kMcr, kMasterEnable);
        master.write(i2c_reg::kMtpr, 1);  // 400 kbit/s at 16 MHz
        master.attach(chip);
    }

    // Writes `command` to MCS and lets virtual time run until the controller is no longer busy.
    std::uint32_t run(std::uint32_t command) {
        master.write(i2c_reg::kMcs, command);
        return wait_until_idle();
    }
    std::uint32_t wait_until_idle() {
        for (int guard = 0; (master.read(i2c_reg::kMcs) & kBusy) != 0 && guard < 100000; ++guard) {
            clock.advance(1);
        }
        return master.read(i2c_reg::kMcs);
    }
    std::uint32_t send(std::uint32_t msa, std::uint8_t byte, std::uint32_t command) {
        master.write(i2c_reg::kMsa, msa);
        master.write(i2c_reg::kMdr, byte);
        return run(command);
    }

    sim::Clock clock;
    sim::I2cMaster master{clock, kSystemClock};
    ScriptedChip chip{kChip};
};

// SCL_PERIOD = 2 x (1 + TPR) x 10 system clocks: the same TPR gives half the bit rate at half the
// system clock; virtual time counts 16 MHz cycles.
TEST(I2cMasterClock, SclPeriodFollowsTheSystemClock) {
    struct Case {
        std::uint32_t system_hz;
        std::uint32_t tpr;
        std::uint64_t cycles;
    };
    const Case cases[] = {
        {16'000'000, 1, 40},    // 400 kHz: 2.5 us
        {16'000'000, 7, 160},   // 100 kHz: 10 us
        {8'000'000, 1, 80},     // 200 kHz: 5 us
        {80'000'000, 39, 160},  // 100 kHz: 10 us
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system_hz);
        // cppcheck-suppress unassignedVariable ; a class: its constructor sets it
        sim::Clock clock;
        const sim::FixedSystemClock system_clock{c.system_hz};
        sim::I2cMaster m{clock, system_clock};
        m.write(i2c_reg::kMtpr, c.tpr);
        EXPECT_EQ(m.scl_period_cycles(), c.cycles);
    }
}

TEST_F(I2cMasterTest, BurstSendKeepsTheBusUntilTheFinishingStop) {
    const std::uint32_t after_start = send(kChipWrite, 0x07, kBurstSendStart);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:07+");
    EXPECT_EQ(after_start, kBusBusy) << "no error, the bus is still held";

    master.write(i2c_reg::kMdr, 0x10);
    const std::uint32_t after_finish = run(kBurstSendFinish);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:07+ W:10+ P");
    EXPECT_EQ(after_finish, kIdle);
    EXPECT_EQ(chip.received, (std::vector<std::uint8_t>{0x07, 0x10}));
    EXPECT_EQ(chip.stops, 1u);
}

TEST_F(I2cMasterTest, ReadAfterARepeatedStartDeliversTheByteWhenTheTransferIsOver) {
    chip.replies = {0x5C};
    send(kChipWrite, 0x05, kBurstSendStart);
    master.write(i2c_reg::kMsa, kChipRead);
    master.write(i2c_reg::kMicr, 0x01);
    master.write(i2c_reg::kMcs, kSingleReceive);
    EXPECT_EQ(master.read(i2c_reg::kMdr), 0x05u)
        << "the data register keeps the sent byte while busy";
    EXPECT_EQ(master.read(i2c_reg::kMris) & 1u, 0u);

    const std::uint32_t status = wait_until_idle();
    EXPECT_EQ(status & (kError | kBusy), 0u);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:05+ Sr A:A1+ R:5C- P");
    EXPECT_EQ(master.read(i2c_reg::kMdr), 0x5Cu);
    EXPECT_EQ(master.read(i2c_reg::kMris) & 1u, 1u) << "completion raises the raw interrupt";
    EXPECT_EQ(chip.stops, 1u) << "no STOP before the repeated START";
}

TEST_F(I2cMasterTest, BurstReceiveAcknowledgesAllButTheLastByte) {
    chip.replies = {0x11, 0x22, 0x33};
    master.write(i2c_reg::kMsa, kChipRead);
    run(kBurstReceiveStart);
    EXPECT_EQ(master.read(i2c_reg::kMdr), 0x11u);
    run(kBurstReceiveNext);
    EXPECT_EQ(master.read(i2c_reg::kMdr), 0x22u);
    EXPECT_EQ(run(kBurstReceiveFinish), kIdle);
    EXPECT_EQ(master.read(i2c_reg::kMdr), 0x33u);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A1+ R:11+ R:22+ R:33- P");
}

TEST_F(I2cMasterTest, UnansweredAddressSetsTheErrorBitsAndStopsOnlyWhenAsked) {
    struct Case {
        const char* name;
        std::uint32_t msa;
        std::uint32_t command;
        const char* wire;
        std::uint32_t status;
    };
    const Case cases[] = {
        {"burst send start: the bus stays held", kNobodyWrite, kBurstSendStart, "S A:3E-",
         kError | kAddressNack | kBusBusy},
        {"single send: STOP, no data byte", kNobodyWrite, kSingleSend, "S A:3E- P",
         kError | kAddressNack | kIdle},
        {"single receive: STOP, nothing read", kNobodyRead, kSingleReceive, "S A:3F- P",
         kError | kAddressNack | kIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Clock case_clock;
        sim::I2cMaster m{case_clock, kSystemClock};
        ScriptedChip other{kChip};
        m.attach(other);
        m.write(i2c_reg::kMcr, kMasterEnable);
        m.write(i2c_reg::kMsa, c.msa);
        m.write(i2c_reg::kMdr, 0x5A);
        m.write(i2c_reg::kMcs, c.command);
        case_clock.advance(10000);
        EXPECT_EQ(bus_text(m.bus_log()), c.wire);
        EXPECT_EQ(m.read(i2c_reg::kMcs), c.status);
        EXPECT_EQ(m.read(i2c_reg::kMdr), 0x5Au) << "the data register is left as it was";
        EXPECT_TRUE(other.received.empty());
    }
}

TEST_F(I2cMasterTest, StopCommandReleasesABusHeldAfterAnError) {
    send(kNobodyWrite, 0x00, kBurstSendStart);
    EXPECT_EQ(run(kStopOnly), kIdle);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:3E- P");
}

TEST_F(I2cMasterTest, DataNotAcknowledgedSetsTheDataError) {
    chip.data_acks_left = 1;
    send(kChipWrite, 0x07, kBurstSendStart);
    master.write(i2c_reg::kMdr, 0x99);
    EXPECT_EQ(run(kRunOnly), kError | kDataNack | kBusBusy);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:07+ W:99-");
}

// Only the chip that acknowledged its address receives the bytes that follow.
TEST_F(I2cMasterTest, BytesGoToTheChipThatAnsweredItsAddress) {
    ScriptedChip neighbour{kChip + 1};
    master.attach(neighbour);
    send(0xA2, 0x42, kSingleSend);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A2+ W:42+ P");
    EXPECT_EQ(neighbour.received, std::vector<std::uint8_t>{0x42});
    EXPECT_TRUE(chip.received.empty());
    EXPECT_EQ(chip.starts, 1u) << "every chip sees the START";
    EXPECT_EQ(chip.stops, 1u) << "every chip sees the STOP";
}

// One SCL period is 2 x (1 + TPR) x 10 system clocks: 40 at TPR 1 (400 kbit/s at 16 MHz), 160 at
// TPR 7 (100 kbit/s). START and STOP take a period each, a byte with its acknowledge nine.
TEST_F(I2cMasterTest, BusyLastsTheTransferAtTheProgrammedBitRate) {
    struct Case {
        const char* name;
        std::uint32_t tpr;
        std::uint32_t msa;
        std::uint32_t command;
        std::uint64_t cycles;
    };
    const Case cases[] = {
        {"400 kbit/s, START + address + byte", 1, kChipWrite, kBurstSendStart, 19 * 40},
        {"100 kbit/s, START + address + byte", 7, kChipWrite, kBurstSendStart, 19 * 160},
        {"400 kbit/s, START + address + byte + STOP", 1, kChipRead, kSingleReceive, 20 * 40},
        {"400 kbit/s, unanswered address + STOP", 1, kNobodyWrite, kSingleSend, 11 * 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Clock case_clock;
        sim::I2cMaster m{case_clock, kSystemClock};
        ScriptedChip target{kChip};
        m.attach(target);
        m.write(i2c_reg::kMcr, kMasterEnable);
        m.write(i2c_reg::kMtpr, c.tpr);
        case_clock.advance(1000);
        m.write(i2c_reg::kMsa, c.msa);
        m.write(i2c_reg::kMcs, c.command);
        case_clock.advance(c.cycles - 1);
        EXPECT_EQ(m.read(i2c_reg::kMcs) & kBusy, kBusy) << "one cycle before the end";
        case_clock.advance(1);
        EXPECT_EQ(m.read(i2c_reg::kMcs) & kBusy, 0u) << "at the end";
        ASSERT_FALSE(m.bus_log().empty());
        EXPECT_EQ(m.bus_log().back().cycle, 1000 + c.cycles);
    }
}

TEST_F(I2cMasterTest, CommandsWithoutEffect) {
    struct Case {
        const char* name;
        bool enabled;
        std::uint32_t command;
    };
    const Case cases[] = {
        {"master function off", false, kSingleSend},
        {"RUN alone while idle", true, kRunOnly},
        {"STOP alone while idle", true, kStopOnly},
        {"START without RUN", true, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::I2cMaster m{clock, kSystemClock};
        ScriptedChip target{kChip};
        m.attach(target);
        m.write(i2c_reg::kMcr, c.enabled ? kMasterEnable : 0);
        m.write(i2c_reg::kMsa, kChipWrite);
        m.write(i2c_reg::kMcs, c.command);
        EXPECT_TRUE(m.bus_log().empty());
        EXPECT_EQ(m.read(i2c_reg::kMcs) & kBusy, 0u);
        EXPECT_EQ(m.ignored_commands(), 1u);
        EXPECT_EQ(target.starts, 0u);
    }
}

TEST_F(I2cMasterTest, CommandWhileBusyIsIgnored) {
    master.write(i2c_reg::kMsa, kChipWrite);
    master.write(i2c_reg::kMdr, 0x01);
    master.write(i2c_reg::kMcs, kSingleSend);
    master.write(i2c_reg::kMdr, 0x02);
    master.write(i2c_reg::kMcs, kSingleSend);
    clock.advance(10000);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:01+ P");
    EXPECT_EQ(master.ignored_commands(), 1u);
}

TEST_F(I2cMasterTest, StuckBusFaultKeepsTheControllerBusy) {
    master.set_stuck_busy(true);
    send(kChipWrite, 0x01, kSingleSend);  // gives up waiting after its guard
    EXPECT_EQ(master.read(i2c_reg::kMcs) & kBusy, kBusy);
    EXPECT_TRUE(master.bus_log().empty());
    master.set_stuck_busy(false);
    EXPECT_EQ(send(kChipWrite, 0x01, kSingleSend), kIdle);
    EXPECT_EQ(bus_text(master.bus_log()), "S A:A0+ W:01+ P");
}

}  // namespace i2c_master_test
