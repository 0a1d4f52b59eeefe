// I2C master set-up and transfer registers, observed in the board's I2C2 register file.
#include <cstdint>

#include "hal/i2c.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

using hal_test::HalTest;
using test_support::sysctl_reg::kRcgcI2c;

namespace i2c_reg = test_support::i2c_reg;

class I2cTest : public HalTest {
  protected:
    void SetUp() override { open_gate(kRcgcI2c, 2); }
};

// SCL = clock / (20 x (1 + TPR)); the bus must never run faster than the mode allows.
TEST_F(I2cTest, InitSetsTheTimerPeriodForTheMode) {
    struct Case {
        const char* name;
        std::uint32_t clock_hz;
        bool fast;
        std::uint32_t tpr;
    };
    const Case cases[] = {
        {"16 MHz, 400 kbit/s", 16000000, true, 1},
        {"16 MHz, 100 kbit/s", 16000000, false, 7},
        {"80 MHz, 400 kbit/s", 80000000, true, 9},
        {"80 MHz, 100 kbit/s", 80000000, false, 39},
        {"12 MHz, 400 kbit/s: 300 kbit/s, as 600 would be too fast", 12000000, true, 1},
        {"1 MHz, 100 kbit/s: the fastest there is, 50 kbit/s", 1000000, false, 0},
        {"400 MHz, 100 kbit/s: the slowest TPR, never spilling into HS", 400000000, false, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        I2CMasterInitExpClk(I2C2_BASE, c.clock_hz, c.fast);
        EXPECT_EQ(board.i2c2.word(i2c_reg::kMtpr), c.tpr);
    }
}

TEST_F(I2cTest, InitEnablesTheMasterAndKeepsOtherControlBits) {
    constexpr std::uint32_t kGlitchFilter = 0x40;
    board.i2c2.write(i2c_reg::kMcr, kGlitchFilter);
    I2CMasterInitExpClk(I2C2_BASE, 16000000, true);
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMcr), kGlitchFilter | i2c_reg::kMasterEnable);
}

TEST_F(I2cTest, TimeoutSetsTheClockLowCount) {
    I2CMasterTimeoutSet(I2C2_BASE, 2);
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMclkocnt), 2u);
    I2CMasterTimeoutSet(I2C2_BASE, 0x1FF);  // beyond the 8-bit count: the longest time-out
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMclkocnt), 0xFFu);
}

TEST_F(I2cTest, SlaveAddressGoesAboveTheDirectionBit) {
    struct Case {
        std::uint8_t address;
        bool receive;
        std::uint32_t msa;
    };
    const Case cases[] = {
        {0x6F, false, 0xDE},  // the clock chip, write
        {0x6F, true, 0xDF},   // the clock chip, read
        {0x1F, false, 0x3E},
        {0x00, true, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.address} << " receive " << c.receive);
        I2CMasterSlaveAddrSet(I2C2_BASE, c.address, c.receive);
        EXPECT_EQ(board.i2c2.word(i2c_reg::kMsa), c.msa);
    }
}

TEST_F(I2cTest, DataAndCommandRegisters) {
    I2CMasterDataPut(I2C2_BASE, 0xA5);
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMdr), 0xA5u);

    board.i2c2.write(i2c_reg::kMdr, 0x1234);  // only DATA 7:0 is the received byte
    EXPECT_EQ(I2CMasterDataGet(I2C2_BASE), 0x34u);

    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_START);
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMcs), 0x03u);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_FINISH);
    EXPECT_EQ(board.i2c2.word(i2c_reg::kMcs), 0x05u);
}

// BUSY follows the controller's own transfer on the wire; the bus stays held after a burst start
// (no STOP), which is not the controller being busy.
TEST_F(I2cTest, BusyWhileTheTransferIsOnTheWire) {
    I2CMasterInitExpClk(I2C2_BASE, 16000000, true);
    I2CMasterSlaveAddrSet(I2C2_BASE, 0x6F, false);
    I2CMasterControl(I2C2_BASE, I2C_MASTER_CMD_BURST_SEND_START);
    EXPECT_TRUE(I2CMasterBusy(I2C2_BASE));
    board.clock.advance(19 * 40);  // START and two bytes at 400 kbit/s (40 cycles per bit)
    EXPECT_FALSE(I2CMasterBusy(I2C2_BASE)) << "bus held, controller free";
}

}  // namespace
