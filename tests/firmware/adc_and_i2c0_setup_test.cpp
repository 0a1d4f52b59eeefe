// The ADC and I2C0 set-ups, observed in the board's models: sequencer 1 with inputs 3, 2, 1, 0 and
// no conversion started; I2C0 a 100 kbit/s master addressed to 0x1F, with no transfer.
#include <gtest/gtest.h>

#include <cstdint>

#include "firmware/board/peripheral_setup.hpp"
#include "firmware/board/system_clock.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace i2c_reg = test_support::i2c_reg;

namespace adc_reg = test_support::adc_reg;
namespace sysctl_reg = test_support::sysctl_reg;

using AdcAndI2c0Setup = FirmwareTest;

TEST_F(AdcAndI2c0Setup, AdcSequencer1HoldsInputs3210EnabledAndNotStarted) {
    mcu_clock_init();
    Init_ADC();

    EXPECT_TRUE(board.sysctl.clock_enabled(sysctl_reg::kRcgcAdc, 0));
    EXPECT_TRUE(board.sysctl.clock_enabled(sysctl_reg::kRcgcGpio, 4)) << "port E powered";
    EXPECT_EQ(board.adc0.read(adc_reg::kActss), 0x2u) << "sequencer 1 alone enabled";
    EXPECT_EQ(board.adc0.read(adc_reg::kEmux) & 0xF0, 0x00u) << "processor trigger";
    EXPECT_EQ(board.adc0.read(adc_reg::kSspri), 0x3200u)
        << "sequencer 1 at priority 0, the others as reset";
    // Steps 0..3 sample inputs 3, 2, 1, 0 (one nibble per step, step 0 lowest).
    EXPECT_EQ(board.adc0.read(adc_reg::kSsmux1), 0x0123u);
    for (unsigned step = 0; step < 4; ++step) {
        EXPECT_EQ(board.adc0.step_input(1, step), 3 - step);
    }
    // Only step 3 has control bits: interrupt flag and end of sequence.
    EXPECT_EQ(board.adc0.read(adc_reg::kSsctl1), 0x6000u);
    EXPECT_EQ(board.adc0.read(adc_reg::kIm), 0u) << "no ADC interrupt enabled";
    EXPECT_EQ(board.adc0.processor_triggers(1), 0u) << "no conversion started";
    EXPECT_EQ(board.port_e.amsel(), 0u) << "the pins are not switched to analog here";
    EXPECT_EQ(board.bus.counters().unclocked, 0u);
}

TEST_F(AdcAndI2c0Setup, I2c0IsA100kbitMasterAddressedTo0x1F) {
    mcu_clock_init();
    Init_I2C0();

    // SCL period = 2 x (1 + TPR) x (6 + 4) clocks: TPR 7 gives 160 clocks, 100 kHz at 16 MHz.
    EXPECT_EQ(board.i2c0.read(i2c_reg::kMtpr), 7u);
    EXPECT_EQ(board.i2c0.scl_period_cycles(), 160u);
    EXPECT_EQ(board.i2c0.read(i2c_reg::kMcr) & i2c_reg::kMasterEnable, i2c_reg::kMasterEnable)
        << "master enabled";
    EXPECT_EQ(board.i2c0.read(i2c_reg::kMclkocnt), 2u);
    EXPECT_EQ(board.i2c0.read(i2c_reg::kMsa), 0x3Eu) << "0x1F << 1, transmit";
    EXPECT_TRUE(board.i2c0.bus_log().empty()) << "no transfer follows";

    // PB2 clock, PB3 data: alternate function 3; only the data line open drain.
    EXPECT_EQ(board.port_b.afsel() & 0x0C, 0x0C);
    EXPECT_EQ(board.port_b.den() & 0x0C, 0x0C);
    EXPECT_EQ(board.port_b.pctl() & 0xFF00, 0x3300u);
    EXPECT_EQ(board.port_b.odr() & 0x0C, 0x08);
    EXPECT_EQ(board.bus.counters().unclocked, 0u);
}

}  // namespace
