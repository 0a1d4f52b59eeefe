// System clock set-up and read-back, the busy wait's cost and the module clock gates, observed in
// the board's system-control model and virtual clock.
#include <cstdint>
#include <map>
#include <vector>

#include "hal/sysctl.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

using hal_test::HalTest;
using test_support::sysctl_reg::kRcc;
using test_support::sysctl_reg::kRcc2;
using test_support::sysctl_reg::kRcgcAdc;
using test_support::sysctl_reg::kRcgcGpio;
using test_support::sysctl_reg::kRcgcI2c;
using test_support::sysctl_reg::kRcgcSsi;
using test_support::sysctl_reg::kRcgcTimer;
using test_support::sysctl_reg::kRcgcUart;

constexpr std::uint32_t kRccReset = 0x078E3AD1;
constexpr std::uint32_t kRcc2Reset = 0x07C06810;
constexpr std::uint32_t kRccBypass = 1u << 11;
constexpr std::uint32_t kRccUseSysDiv = 1u << 22;
constexpr std::uint32_t kRcc2UseRcc2 = 1u << 31;

std::uint32_t oscsrc(std::uint32_t rcc) {
    return (rcc >> 4) & 0x3;
}
std::uint32_t xtal(std::uint32_t rcc) {
    return (rcc >> 6) & 0x1F;
}

using SysCtlTest = HalTest;

TEST_F(SysCtlTest, InternalOscillatorSetUpRunsAt16MHz) {
    SysCtlClockSet(0x07803810);

    EXPECT_EQ(board.sysctl.frequency(), 16000000u);
    EXPECT_EQ(SysCtlClockGet(), 16000000u);
    const std::uint32_t rcc = board.sysctl.rcc();
    EXPECT_NE(rcc & kRccBypass, 0u) << "PLL must stay out of the path";
    EXPECT_EQ(oscsrc(rcc), 1u) << "source must be PIOSC";
    EXPECT_EQ(rcc & kRccUseSysDiv, 0u) << "system divider must be off";
    EXPECT_EQ(board.sysctl.rcc2() & kRcc2UseRcc2, 0u) << "RCC2 must not override RCC";
    EXPECT_EQ(xtal(rcc), xtal(kRccReset)) << "a word naming no crystal keeps the crystal setting";
}

// Whatever the clock configuration was before, the firmware's set-up ends at 16 MHz from PIOSC.
TEST_F(SysCtlTest, InternalOscillatorSetUpFromAnyEarlierConfiguration) {
    struct Case {
        const char* name;
        std::uint32_t rcc;
        std::uint32_t rcc2;
    };
    const Case cases[] = {
        {"reset state", kRccReset, kRcc2Reset},
        {"RCC2 governing, low-frequency oscillator", kRccReset, 0x80000830},
        {"RCC2 governing through the PLL", kRccReset, 0x82000010},
        {"PIOSC divided by 4", 0x01C00810, kRcc2Reset},
        {"PLL in the path, divided by 5", 0x02400550, kRcc2Reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Board fresh;
        sim::Attach attached(fresh);
        fresh.sysctl.write(kRcc, c.rcc);
        fresh.sysctl.write(kRcc2, c.rcc2);

        SysCtlClockSet(0x07803810);

        EXPECT_EQ(fresh.sysctl.frequency(), 16000000u);
        EXPECT_EQ(SysCtlClockGet(), 16000000u);
    }
}

TEST_F(SysCtlTest, OscillatorConfigurationsGiveTheirFrequency) {
    struct Case {
        const char* name;
        std::uint32_t config;
        std::uint32_t hz;
    };
    const Case cases[] = {
        {"PIOSC, divider 1", 0x07803810, 16000000},
        {"PIOSC / 4, divider 1", 0x07803820, 4000000},
        {"low-frequency oscillator", 0x07803830, 30000},
        {"PIOSC, divider 4", 0x01C03810, 4000000},
        {"PIOSC, divider 16", 0x07C03810, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysCtlClockSet(c.config);
        EXPECT_EQ(board.sysctl.frequency(), c.hz);
        EXPECT_EQ(SysCtlClockGet(), c.hz);
    }
}

// The main oscillator, off at reset (MOSCDIS set), is powered before it is selected: the clock
// set-up clears MOSCDIS and keeps the 16 MHz crystal code (XTAL 0x15) it is given.
TEST_F(SysCtlTest, MainOscillatorIsPoweredWhenSelected) {
    ASSERT_EQ(board.sysctl.rcc() & 1u, 1u) << "MOSCDIS at reset";
    SysCtlClockSet(0x07802D40);  // main oscillator, 16 MHz crystal, PLL bypassed and off
    EXPECT_EQ(board.sysctl.rcc() & 1u, 0u);
    EXPECT_EQ(oscsrc(board.sysctl.rcc()), 0u);
    EXPECT_EQ(xtal(board.sysctl.rcc()), 0x15u);
    EXPECT_EQ(SysCtlClockGet(), 16000000u);
}

// The board's PLL never reports a lock: the clock must stay on the oscillator rather than switch to
// an unlocked PLL, and the reported frequency must be the one the chip then runs at.
TEST_F(SysCtlTest, PllThatNeverLocksIsNotSwitchedIn) {
    SysCtlClockSet(0x02400550);  // PLL from PIOSC (16 MHz crystal code), divider 5

    EXPECT_NE(board.sysctl.rcc() & kRccBypass, 0u);
    EXPECT_EQ(SysCtlClockGet(), board.sysctl.frequency());
    EXPECT_EQ(SysCtlClockGet(), 16000000u / 5);
}

TEST_F(SysCtlTest, ClockGetDecodesRccAndRcc2) {
    struct Case {
        const char* name;
        std::uint32_t rcc;
        std::uint32_t rcc2;
        std::uint32_t hz;
        bool board_models_it;  // the board's model covers this configuration too
    };
    const Case cases[] = {
        {"reset state: PIOSC undivided", kRccReset, kRcc2Reset, 16000000, true},
        {"PIOSC / 4", 0x00000820, 0, 4000000, true},
        {"low-frequency oscillator", 0x00000830, 0, 30000, true},
        {"PIOSC, divider 4", 0x01C00810, 0, 4000000, true},
        {"divider field without USESYSDIV", 0x01800810, 0, 16000000, true},
        {"main oscillator, 16 MHz crystal", 0x00000D40, 0, 16000000, false},
        {"main oscillator, 25 MHz crystal", 0x00000E80, 0, 25000000, false},
        {"PLL 200 MHz / 5", 0x02400550, 0, 40000000, true},
        {"PLL divides even without USESYSDIV", 0x02000550, 0, 40000000, true},
        {"RCC2: low-frequency oscillator", kRccReset, 0x80000830, 30000, true},
        {"RCC2: 32.768 kHz oscillator", kRccReset, 0x80000870, 32768, true},
        {"RCC2: reserved oscillator source 4", kRccReset, 0x80000840, 0, false},
        {"RCC2: PLL 200 MHz / 5", kRccReset, 0x82000010, 40000000, true},
        {"RCC2: PLL 400 MHz / 5 (DIV400)", kRccReset, 0xC1000010, 80000000, false},
        {"RCC2: PLL 400 MHz / 6 (DIV400, LSB)", kRccReset, 0xC1400010, 66666666, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.sysctl.write(kRcc, c.rcc);
        board.sysctl.write(kRcc2, c.rcc2);
        EXPECT_EQ(SysCtlClockGet(), c.hz);
        if (c.board_models_it) {
            EXPECT_EQ(board.sysctl.frequency(), c.hz);
        }
    }
}

TEST_F(SysCtlTest, DelaySpendsThreeCyclesPerCountAndTouchesNoRegister) {
    const std::uint32_t counts[] = {1, 2, 16, 1600, 16000, 1600000};
    for (std::uint32_t count : counts) {
        SCOPED_TRACE(count);
        const std::uint64_t before = board.clock.now();
        const std::uint64_t accesses_before = accesses();
        SysCtlDelay(count);
        EXPECT_EQ(board.clock.now() - before, 3ull * count);
        EXPECT_EQ(accesses(), accesses_before);
    }
}

// On the chip the loop decrements before it tests, so 0 wraps round to 2^32 passes.
TEST_F(SysCtlTest, DelayOfZeroCostsWhatTheChipSpends) {
    SysCtlDelay(0);
    EXPECT_EQ(board.clock.now(), 3ull << 32);
}

TEST_F(SysCtlTest, PeripheralEnableOpensTheModulesGateAndReadyFollows) {
    struct Case {
        const char* name;
        std::uint32_t peripheral;
        std::uint32_t rcgc;
        unsigned bit;
    };
    using namespace hal_test;
    const Case cases[] = {
        {"GPIO A", SYSCTL_PERIPH_GPIOA, kRcgcGpio, 0},
        {"GPIO B", SYSCTL_PERIPH_GPIOB, kRcgcGpio, 1},
        {"GPIO D", SYSCTL_PERIPH_GPIOD, kRcgcGpio, 3},
        {"GPIO E", SYSCTL_PERIPH_GPIOE, kRcgcGpio, 4},
        {"GPIO G", SYSCTL_PERIPH_GPIOG, kRcgcGpio, 6},
        {"GPIO H", SYSCTL_PERIPH_GPIOH, kRcgcGpio, 7},
        {"GPIO K", SYSCTL_PERIPH_GPIOK, kRcgcGpio, 9},
        {"UART0", SYSCTL_PERIPH_UART0, kRcgcUart, 0},
        {"I2C0", SYSCTL_PERIPH_I2C0, kRcgcI2c, 0},
        {"I2C2", SYSCTL_PERIPH_I2C2, kRcgcI2c, 2},
        {"SSI1", SYSCTL_PERIPH_SSI1, kRcgcSsi, 1},
        {"Timer 0", SYSCTL_PERIPH_TIMER0, kRcgcTimer, 0},
        {"Timer 1", SYSCTL_PERIPH_TIMER1, kRcgcTimer, 1},
        {"ADC0", SYSCTL_PERIPH_ADC0, kRcgcAdc, 0},
    };
    // Gates opened so far, per register: every enable must keep the others open.
    std::map<std::uint32_t, std::uint32_t> open;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SysCtlPeripheralReady(c.peripheral));

        SysCtlPeripheralEnable(c.peripheral);
        open[c.rcgc] |= 1u << c.bit;

        EXPECT_TRUE(board.sysctl.clock_enabled(c.rcgc, c.bit));
        EXPECT_TRUE(SysCtlPeripheralReady(c.peripheral));
        for (const auto& [rcgc, bits] : open) {
            EXPECT_EQ(board.sysctl.read(rcgc), bits) << "RCGC register 0x" << std::hex << rcgc;
        }
    }
}

// A peripheral number whose gate bit lies past a register's 32 bits names no module: neither call
// touches a register, and no module is reported ready.
TEST_F(SysCtlTest, PeripheralNumberWithoutAGateTouchesNoRegister) {
    const std::uint64_t before = accesses();
    SysCtlPeripheralEnable(0xF0000820);  // GPIO's gate register, bit 32
    EXPECT_FALSE(SysCtlPeripheralReady(0xF0000820));
    EXPECT_EQ(accesses(), before);
    EXPECT_EQ(board.sysctl.read(test_support::sysctl_reg::kRcgcGpio), 0u);
}

}  // namespace
