// GPIO pin modes, routing and the masked data register, observed in the board's port models.
#include <cstdint>
#include <optional>

#include "hal/gpio.hpp"
#include "hal/sysctl.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/bounded_run.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

using hal_test::HalTest;
using test_support::sysctl_reg::kRcgcGpio;

// Register offsets from a port's base address, used to set starting states directly in the port
// model, past the functions under test.
constexpr std::uint32_t kDir = 0x400;
constexpr std::uint32_t kAfsel = 0x420;
constexpr std::uint32_t kDr2r = 0x500;
constexpr std::uint32_t kDr8r = 0x508;
constexpr std::uint32_t kOdr = 0x50C;
constexpr std::uint32_t kPur = 0x510;
constexpr std::uint32_t kPdr = 0x514;
constexpr std::uint32_t kDen = 0x51C;
constexpr std::uint32_t kAmsel = 0x528;
constexpr std::uint32_t kPctl = 0x52C;
// The pin mask is carried in address bits 9 to 2, so all eight pins give 0xFF << 2 = 0x3FC.
constexpr std::uint32_t kAllPins = 0x3FC;  // data alias with every mask bit set

// Bit numbers in the GPIO clock gate register. Port K is 9 and not 10 because the chip's port
// letters leave out I.
constexpr unsigned kPortA = 0, kPortB = 1, kPortD = 3, kPortE = 4, kPortG = 6, kPortK = 9;

// Opens the gates of the ports used by these tests. A test that needs a port with its clock off
// must use HalTest instead.
class GpioTest : public HalTest {
  protected:
    void SetUp() override {
        for (unsigned port : {kPortA, kPortB, kPortD, kPortE, kPortG, kPortK}) {
            open_gate(kRcgcGpio, port);
        }
    }
};

TEST_F(GpioTest, PinWriteChangesOnlyTheMaskedPins) {
    struct Case {
        const char* name;
        std::uint8_t before;
        std::uint8_t mask;
        std::uint8_t value;
        std::uint8_t after;
    };
    // Pins in the mask take the value's bits and the others keep theirs: (0xFF & ~0x0F) | (0x05 &
    // 0x0F) = 0xF5. Value bits outside the mask are dropped, so 0xFF with mask 0x10 raises one pin
    // only.
    const Case cases[] = {
        {"low nibble from a data byte", 0xFF, 0x0F, 0x05, 0xF5},
        {"one pin high with 0xFF", 0x00, 0x10, 0xFF, 0x10},
        {"one pin low with 0", 0xFF, 0x80, 0x00, 0x7F},
        {"whole port", 0x3C, 0xFF, 0xA5, 0xA5},
        {"empty mask", 0x5A, 0x00, 0xFF, 0x5A},
    };
    sim::GpioPort& port = board.port_g;
    // The pins are made digital outputs, so that levels() shows what the data register drives.
    port.write(kDir, 0xFF);
    port.write(kDen, 0xFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through the alias for all pins, so the starting value does not depend on the case
        // before.
        port.write(kAllPins, c.before);
        GPIOPinWrite(GPIO_PORTG_BASE, c.mask, c.value);
        EXPECT_EQ(port.levels(), c.after);
    }
}

TEST_F(GpioTest, PinReadReturnsOnlyTheMaskedLevels) {
    board.port_g.write(kDen, 0xFF);
    board.port_g.drive_external(0xFF, 0xA5);

    EXPECT_EQ(GPIOPinRead(GPIO_PORTG_BASE, 0x0F), 0x05);
    // The levels stay at their own bit positions: the high nibble comes back as 0xA0, not as 0x0A.
    EXPECT_EQ(GPIOPinRead(GPIO_PORTG_BASE, 0xF0), 0xA0);
    EXPECT_EQ(GPIOPinRead(GPIO_PORTG_BASE, 0xFF), 0xA5);
}

// Each pin type, applied to PE4/PE5 from two opposite starting states: the masked pins end in the
// type's configuration (2 mA, no pulls, digital, not analog), the other pins keep theirs.
TEST_F(GpioTest, PinTypesSetTheirPadsAndLeaveOtherPins) {
    using PinType = void (*)(std::uint32_t, std::uint8_t);
    struct Case {
        const char* name;
        PinType apply;
        std::optional<bool> output;  // none: the peripheral decides the direction
        bool alternate;
        bool open_drain;
    };
    const Case cases[] = {
        {"GPIO output", GPIOPinTypeGPIOOutput, true, false, false},
        {"GPIO input", GPIOPinTypeGPIOInput, false, false, false},
        {"UART", GPIOPinTypeUART, std::nullopt, true, false},
        {"SSI", GPIOPinTypeSSI, std::nullopt, true, false},
        {"I2C data", GPIOPinTypeI2C, std::nullopt, true, true},
        {"I2C clock", GPIOPinTypeI2CSCL, std::nullopt, true, false},
    };
    // Pins 4 and 5, and the complement of that mask, so together the two masks check all eight
    // pins.
    constexpr std::uint8_t kPins = 0x30;
    constexpr std::uint8_t kOthers = 0xCF;
    for (const Case& c : cases) {
        // Starting from all zeros shows which bits a pin type sets, and from all ones which bits
        // it clears. With one start alone, a bit that already had the right value would hide a
        // missing write.
        for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", registers starting at " << int{start});
            sim::GpioPort& port = board.port_e;
            for (std::uint32_t reg : {kDir, kAfsel, kOdr, kPur, kPdr, kDen, kAmsel}) {
                port.write(reg, start);
            }
            // A pin has one drive strength at a time, so the masked pins must move from 8 mA to 2
            // mA while the others stay at 8 mA.
            port.write(kDr8r, 0xFF);  // 8 mA everywhere, which clears every DR2R bit

            c.apply(GPIO_PORTE_BASE, kPins);

            const auto masked = [&](std::uint8_t bits) { return bits & kPins; };
            const auto others = [&](std::uint8_t bits) { return bits & kOthers; };
            if (c.output.has_value()) {
                EXPECT_EQ(masked(port.dir()), *c.output ? kPins : 0);
            } else {
                // For UART, SSI and I2C the pin type must leave the direction bits as they were,
                // whichever start was used.
                EXPECT_EQ(masked(port.dir()), masked(start));
            }
            EXPECT_EQ(masked(port.afsel()), c.alternate ? kPins : 0);
            EXPECT_EQ(masked(port.odr()), c.open_drain ? kPins : 0);
            EXPECT_EQ(masked(port.den()), kPins);
            EXPECT_EQ(masked(port.drive_2ma()), kPins);
            EXPECT_EQ(masked(port.drive_8ma()), 0);
            EXPECT_EQ(masked(port.pur()), 0);
            EXPECT_EQ(masked(port.pdr()), 0);
            EXPECT_EQ(masked(port.amsel()), 0);

            EXPECT_EQ(others(port.dir()), others(start));
            EXPECT_EQ(others(port.afsel()), others(start));
            EXPECT_EQ(others(port.odr()), others(start));
            EXPECT_EQ(others(port.den()), others(start));
            EXPECT_EQ(others(port.pur()), others(start));
            // Compared with kOthers and not with start, since the drive register began at 0xFF in
            // both passes.
            EXPECT_EQ(others(port.drive_8ma()), kOthers);
        }
    }
}

TEST_F(GpioTest, PinConfigurePutsTheFunctionInThePinsPctlField) {
    struct Case {
        const char* name;
        std::uint32_t code;
        sim::GpioPort& port;
        unsigned pin;
        std::uint32_t function;
    };
    // A code holds the port index from bit 16, the field's shift from bit 8 and the function in
    // the low bits. The last one, 0x00091C05, is port 9, shift 0x1C = 28 (pin 7 times 4) and
    // function 5.
    const Case cases[] = {
        {"PA0 UART0 receive", GPIO_PA0_U0RX, board.port_a, 0, 1},
        {"PA1 UART0 transmit", GPIO_PA1_U0TX, board.port_a, 1, 1},
        {"PE4 I2C2 clock", GPIO_PE4_I2C2SCL, board.port_e, 4, 3},
        {"PE5 I2C2 data", GPIO_PE5_I2C2SDA, board.port_e, 5, 3},
        {"PB2 I2C0 clock", GPIO_PB2_I2C0SCL, board.port_b, 2, 3},
        {"PB3 I2C0 data", GPIO_PB3_I2C0SDA, board.port_b, 3, 3},
        {"PD0 SSI1 clock", GPIO_PD0_SSI1CLK, board.port_d, 0, 2},
        {"PD2 SSI1 receive", GPIO_PD2_SSI1RX, board.port_d, 2, 2},
        {"PD3 SSI1 transmit", GPIO_PD3_SSI1TX, board.port_d, 3, 2},
        {"PK7 function 5: port K only on its AHB address", 0x00091C05, board.port_k, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from all ones shows that the old field is cleared before the new function goes
        // in, and that the other fields stay. For PE4 with function 3 the result is 0xFFF3FFFF.
        c.port.write(kPctl, 0xFFFFFFFF);
        GPIOPinConfigure(c.code);
        const std::uint32_t field = 0xFu << (4 * c.pin);
        EXPECT_EQ(c.port.pctl(), (0xFFFFFFFF & ~field) | (c.function << (4 * c.pin)));
    }
    // The counter covers all the cases: none of the codes may lead to an address without a device
    // behind it.
    EXPECT_EQ(board.bus.counters().unmapped, 0u);
}

TEST_F(GpioTest, PinConfigureIgnoresCodesOutsideThePart) {
    const std::uint32_t codes[] = {
        0x000A0001,  // port index 10: there is no such port
        0x00002001,  // field shift 32: beyond GPIOPCTL
    };
    for (std::uint32_t code : codes) {
        SCOPED_TRACE(code);
        // Taken right before the call, so even a single read made for a rejected code would show.
        // A shift of 32 on a 32-bit value is also undefined in C++, so such a code has to be
        // refused before shifting.
        const std::uint64_t before = accesses();
        GPIOPinConfigure(code);
        EXPECT_EQ(accesses(), before);
    }
}

// The display bus set-up order: a port is used only after its clock gate is open. Before, the
// first access to the port faults and the run ends there, as on the chip.
TEST_F(HalTest, PinSetUpAfterEnableReachesAClockedPort) {
    // The same call is run twice, first with port K's gate closed and then with it open. This
    // works only on HalTest, because GpioTest's set-up would already have opened the gate.
    const auto set_up_pk0 = [] { GPIOPinTypeGPIOOutput(GPIO_PORTK_BASE, GPIO_PIN_0); };
    EXPECT_EQ(test_support::run_for_at_most(board, 1.0, set_up_pk0), sim::RunEnd::Fault);
    // Must be an ASSERT, as the fault record is dereferenced below.
    ASSERT_TRUE(board.bus_fault);
    EXPECT_EQ(board.bus_fault->kind, sim::BusFaultKind::Unclocked);
    // Clearing the low 12 bits leaves the register block's page, so the check does not depend on
    // which register the set-up touches first.
    EXPECT_EQ(board.bus_fault->address & ~0xFFFu, 0x40061000u) << "port K's AHB page";
    EXPECT_EQ(board.bus.counters().unclocked, 1u) << "the set-up went on past the fault";
    EXPECT_EQ(board.port_k.dir(), 0);

    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOK);
    // Waits until the port reports ready, since enabling its clock alone does not mean that its
    // registers can be used yet.
    while (!SysCtlPeripheralReady(SYSCTL_PERIPH_GPIOK)) {
    }
    EXPECT_EQ(test_support::run_for_at_most(board, 1.0, set_up_pk0), sim::RunEnd::Returned);
    // The counter still holds the one fault of the first run, so the second run added none.
    EXPECT_EQ(board.bus.counters().unclocked, 1u);
    EXPECT_EQ(board.port_k.driven(), GPIO_PIN_0);
}

}  // namespace
